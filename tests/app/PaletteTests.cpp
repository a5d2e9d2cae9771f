/*
 * Reads palette colours in dark and light mode and compares them with literal values. The mode is
 * global state held by AppearanceManager, so the fixture resets it around each test. Colours are
 * held as function pointers and called again after a switch, which shows that mode-dependent ones
 * are looked up on each read while constant ones stay put.
 */
#include <gtest/gtest.h>

#include "app/device/AndroidBridge.h"
#include "app/device/DeviceUtility.h"
#include "app/palettes/Accents.h"
#include "app/palettes/AppearanceManager.h"
#include "app/palettes/Basic.h"
#include "app/palettes/Missions.h"
#include "app/palettes/ProfileBackground.h"
#include "app/palettes/Rarities.h"
#include "app/palettes/Tertiary.h"
#include "app/palettes/Verevera.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"

namespace ql {
namespace {

using engine::Color;

class PaletteTests : public ::testing::Test {
protected:
    // Resetting on both sides keeps a mode left by another test out of this one, and this one's
    // mode out of the next.
    void SetUp() override { AppearanceManager::ResetForTests(); }
    void TearDown() override { AppearanceManager::ResetForTests(); }
    // Goes through the stored preference, as a start of the program would. The preference has to
    // be written before Load, which picks the mode from it.
    void LoadAs(const char* appearance) {
        engine::PlayerPrefs::SetString("Quillmar.Appearance", appearance);
        AppearanceManager::Load(nullptr);
    }
    // As a fixture member it exists before SetUp runs and is destroyed only after TearDown.
    engine::Engine engine;
};

TEST_F(PaletteTests, LightValuesBeforeLoad) {
    // In light mode the name describes the opposite: White reads as black, and Eel as white.
    EXPECT_EQ(Basic::White(), Color(0, 0, 0, 1));
    EXPECT_EQ(Verevera::Eel(), Color(1, 1, 1, 1));
    EXPECT_EQ(Accents::Primary(), Color(0.522f, 0.38f, 1, 1));
}

TEST_F(PaletteTests, ModeDependentColoursFollowTheFlagOnEveryRead) {
    struct Case {
        // A function pointer and not a colour, so each comparison makes a fresh read under the
        // current mode.
        Color (*read)();
        Color dark;
        Color light;
    };
    // The two modes need not share an alpha. Blueberry25 has 0.25 in dark mode and 1 in light
    // mode, whereas Blackfish70 has 0.68 in both.
    const Case cases[] = {
        {&Accents::Primary25, {0.318f, 1, 0.647f, 0.25f}, {0.522f, 0.38f, 1, 0.25f}},
        {&Basic::White, {1, 1, 1, 1}, {0, 0, 0, 1}},
        {&Verevera::Whitefish, {0.937f, 0.929f, 1, 1}, {0.0235f, 0.0235f, 0.0275f, 1}},
        {&Verevera::Eelfish, {0.106f, 0.098f, 0.122f, 1}, {0.957f, 0.961f, 0.969f, 1}},
        {&Verevera::Blackfish70, {0.00392f, 0.00392f, 0.0157f, 0.68f}, {0.973f, 0.973f, 0.973f, 0.68f}},
        {&Verevera::Blackfish15, {0.00392f, 0.00392f, 0.0157f, 0.2f}, {0.973f, 0.973f, 0.973f, 0.2f}},
        {&Tertiary::Blueberry25, {0.0392f, 0.604f, 0.922f, 0.25f}, {0.761f, 0.914f, 0.996f, 1}},
        {&Rarities::LightText, {0.8f, 0.792f, 0.863f, 1}, {0.106f, 0.0941f, 0.165f, 0.5f}},
        {&Rarities::Rare, {0, 0.545f, 0.91f, 1}, {0.318f, 0.608f, 0.847f, 1}},
        {&palettes::ProfileBackground::Default, {0.196f, 0.196f, 0.212f, 1}, {0.973f, 0.973f, 0.98f, 1}},
    };
    LoadAs("Dark");
    for (const Case& c : cases)
        EXPECT_EQ(c.read(), c.dark);
    // Switches without loading again, so the second loop passes only if the colours follow the
    // live flag.
    AppearanceManager::SetAppearance(Appearance::Light);
    for (const Case& c : cases)
        EXPECT_EQ(c.read(), c.light);
}

TEST_F(PaletteTests, ConstantsIgnoreTheMode) {
    Color (*const constants[])() = {&Accents::Secondary75,        &Basic::Destructive25,
                                    &Tertiary::Banana25,          &Rarities::DarkText,
                                    &Missions::MacaroniAndCheese, &palettes::ProfileBackground::PastelPink};
    LoadAs("Dark");
    // The dark readings serve as the expected values, so this test pins no literals, only equality
    // between the modes.
    Color dark[std::size(constants)];
    for (std::size_t i = 0; i < std::size(constants); ++i)
        dark[i] = constants[i]();
    AppearanceManager::SetAppearance(Appearance::Light);
    for (std::size_t i = 0; i < std::size(constants); ++i)
        EXPECT_EQ(constants[i](), dark[i]) << i;
}

// A plain TEST needs a suite name of its own, since GoogleTest refuses to mix it with TEST_F in
// one suite.
TEST(PaletteValues, AlphaDoesNotAlwaysMatchTheName) {
    EXPECT_FLOAT_EQ(Basic::Destructive25().a, 0.15f);
    EXPECT_FLOAT_EQ(Verevera::Dark::Blackfish20.a, Verevera::Dark::Blackfish15.a);
    EXPECT_EQ(Tertiary::Banana25(), Color(0.949f, 0.918f, 0.0941f, 0.25f));
    // Banana25 is not simply Banana with a lower alpha, as its green channel differs too.
    EXPECT_NE(Tertiary::Banana25().g, Tertiary::Banana().g);
    const Color lightText = Rarities::Light::LightText;
    EXPECT_EQ(lightText, Color(Rarities::DarkText().r, Rarities::DarkText().g, Rarities::DarkText().b, 0.5f));
}

}  // namespace
}  // namespace ql
