/*
 * Pins shared constants, exact to the bit for floats, along with the avatar name sets and the data
 * path, which stays empty until Initialize copies it from the engine.
 */
#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "app/constants/Constants.h"
#include "engine/Application.h"
#include "engine/Engine.h"

namespace ql {
namespace {

TEST(ConstantsTests, FloatValuesAreThe32BitOnes) {
    EXPECT_EQ(std::bit_cast<uint32_t>(Constants::PixelToWorldUnits), 0x3BF15BEFu);
    // This value and the one for DistanceRange below lie one float step under 0.8f and 0.65f.
    // EXPECT_FLOAT_EQ would accept either neighbour, hence the exact comparison.
    EXPECT_EQ(Constants::DepthOffset_Dynamic_Range, 0.79999995f);
    EXPECT_NE(Constants::DepthOffset_Dynamic_Range, 0.8f);
    EXPECT_EQ(Constants::DepthOffset_Dynamic_DistanceRange, 0.6499999f);
    EXPECT_NE(Constants::DepthOffset_Dynamic_DistanceRange, 0.65f);
}

TEST(ConstantsTests, AvatarSetsAndRandomIdle) {
    EXPECT_EQ(Constants::AvatarMouthStates().size(), 7u);
    EXPECT_TRUE(Constants::AvatarMouthStates().contains("SurprisedMouth"));
    EXPECT_EQ(Constants::AvatarRandomIdleAnimationsSet().size(), 5u);
    std::map<std::string, int> seen;
    // With equal odds, the chance that 500 draws miss a given one of the five names is 0.8 to the
    // power of 500, practically zero.
    for (int i = 0; i < 500; ++i)
        ++seen[Constants::RandomAvatarIdleAnimation()];
    EXPECT_EQ(seen.size(), 5u) << "every idle animation comes up";
    for (const auto& [name, count] : seen)
        EXPECT_TRUE(Constants::AvatarRandomIdleAnimationsSet().contains(name));
}

TEST(ConstantsTests, PersistentDataPathIsSetByInitialize) {
    // The path is static, so it's cleared first in case an earlier test has set it.
    Constants::SetPersistentDataPath("");
    engine::Engine engine;
    EXPECT_EQ(Constants::PersistentDataPath(), "");
    Constants::Initialize();
    EXPECT_EQ(Constants::PersistentDataPath(), engine::Application::PersistentDataPath());
    EXPECT_FALSE(Constants::PersistentDataPath().empty());
}

}  // namespace
}  // namespace ql
