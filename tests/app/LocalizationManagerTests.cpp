/*
 * Checks how the localization manager picks, loads and drops a language, and the device, keyboard
 * and country lookups beside it. A manager test first puts its inputs in place (system language,
 * stored code, LocalePlugin culture, database), then binds a manager, and then reads the result
 * through static LocalizationManager functions and string handles. Those inputs are process-wide,
 * so tests lean on the fixture's TearDown to reset them. The country code test at the end needs
 * neither engine nor manager and is a plain TEST.
 */
#include <gtest/gtest.h>

#include "app/localization/BuiltInLocalization.h"
#include "app/localization/Strings.h"
#include "app/utils/CountryUtils.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "engine/PlayerPrefs.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

using engine::SystemLanguage;

class LocalizationManagerTest : public test::LocalizationTest {};

TEST_F(LocalizationManagerTest, LoadsTheStoredLanguage) {
    // The device language differs from the stored one, so "pt-br" below can only have come from
    // the stored code.
    engine::SetSystemLanguage(SystemLanguage::Polish);
    LoadManager(BuiltInLocalization::CreateDatabase(), "pt-br");
    EXPECT_TRUE(LocalizationManager::IsLoaded());
    EXPECT_EQ(LocalizationManager::Language()->Code(), "pt-br");
    EXPECT_EQ(Strings::cancel.ToString(), "Cancelar");
}

TEST_F(LocalizationManagerTest, WithoutAStoredLanguageTheDeviceDecides) {
    struct Case {
        SystemLanguage device;
        std::optional<std::string> stored;
        const char* expected;
    };
    // An empty stored code counts as none, so Arabic with "" gives "ar". Japanese has no table
    // here and ends at the default "en". The last row shows that an unmatched stored code does not
    // fall back to the device: the result is "en", not "pl".
    const Case cases[] = {
        {SystemLanguage::Polish, std::nullopt, "pl"},
        {SystemLanguage::Arabic, "", "ar"},
        {SystemLanguage::Japanese, std::nullopt, "en"},
        // A stored code that no table has gives the default language.
        {SystemLanguage::Polish, "de", "en"},
    };
    for (const auto& c : cases) {
        engine::SetSystemLanguage(c.device);
        LoadManager(BuiltInLocalization::CreateDatabase(), c.stored);
        EXPECT_EQ(LocalizationManager::Language()->Code(), c.expected);
        // Each round binds its own manager, so the previous one is unbound before the next load;
        // TearDown unbinds only the one that Instance() returns at the end.
        UnloadManager();
    }
}

TEST_F(LocalizationManagerTest, DatabaseIsPresentOnlyWhileLoaded) {
    LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
    EXPECT_EQ(LocalizationManager::Database(), nullptr);
    EXPECT_EQ(LocalizationManager::Language(), nullptr);
    // Bound by hand instead of through BindManager, because the test needs the pointer to compare
    // with Instance() and to unbind it midway.
    auto manager = engine::ScriptableObject::CreateInstance<LocalizationManager>();
    ASSERT_TRUE(manager->BindAsync(nullptr).IsCompletedSuccessfully());
    EXPECT_EQ(LocalizationManager::Instance(), manager);
    ASSERT_NE(LocalizationManager::Database(), nullptr);
    EXPECT_TRUE(LocalizationManager::Database()->IsLoaded());
    manager->Unbind();
    EXPECT_FALSE(LocalizationManager::IsLoaded());
    EXPECT_EQ(LocalizationManager::Database(), nullptr);
    EXPECT_EQ(Strings::report.ToString(), "");
}

TEST_F(LocalizationManagerTest, StoresTheKeyboardLanguageEvenWithoutADatabase) {
    LocalePlugin::Configure("pl-PL", "uk");
    // BindManager would throw if the load step failed, so this line also shows that binding
    // succeeds with no database set.
    BindManager();
    EXPECT_EQ(Settings::InputLanguage(), "uk");
    EXPECT_EQ(LocalizationManager::Database(), nullptr);
}

TEST_F(LocalizationManagerTest, LanguageSettingsLiveUnderTheirStoreKeys) {
    EXPECT_EQ(Settings::Language(), std::nullopt);
    Settings::SetLanguage("pl");
    EXPECT_EQ(engine::PlayerPrefs::GetString("Quillmar.Language"), "pl");
    EXPECT_EQ(Settings::Language(), "pl");
    Settings::SetLanguage(std::nullopt);
    // The fallback "unset" would come back if the key were missing; getting "" shows that clearing
    // the language stores an empty string.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Quillmar.Language", "unset"), "");

    LocalePlugin::Configure("pt-BR", "pt");
    BindManager();
    EXPECT_EQ(engine::PlayerPrefs::GetString("Quillmar.InputLanguage"), "pt");
}

TEST_F(LocalizationManagerTest, AFailedLoadFailsTheLoadStepAndLeavesNoLanguage) {
    auto index = StringIndex::Create({"k"});
    auto en = test::MakeTable("strings-en", SystemLanguage::English, {{"k", {"k"}}});
    auto mb = test::MakeTable("strings-mb", SystemLanguage::Unknown, {{"k", {"k"}}});
    LocalizationManager::SetDatabase(std::make_shared<LocalizationDatabase>(
        index, en, std::vector<std::shared_ptr<const StringTable>>{mb}, nullptr));
    Settings::SetLanguage("en");
    auto manager = engine::ScriptableObject::CreateInstance<LocalizationManager>();
    // The failure arrives in the returned task, not as an exception from the call, and Result()
    // rethrows it. BindManager calls Result() at once, so it could not be used to look at the
    // faulted task.
    base::Task<> bind = manager->BindAsync(nullptr);
    ASSERT_TRUE(bind.IsFaulted());
    EXPECT_THROW(bind.Result(), base::InvalidOperationException);
    // The module counts as bound, as every module with a failed load step
    // does, but its database has no language and formats nothing.
    ASSERT_NE(LocalizationManager::Database(), nullptr);
    EXPECT_FALSE(LocalizationManager::Database()->IsLoaded());
    EXPECT_EQ(LocalizationManager::Language(), nullptr);
    // Index 0 is the key "k", which both tables have, so the empty text comes from the missing
    // language and not from a bad index.
    EXPECT_EQ(LocalizedString(0).ToString(), "");
}

TEST_F(LocalizationManagerTest, DeviceLanguageAndCountry) {
    struct Case {
        const char* culture;
        const char* language;
        const char* country;
    };
    // The country is the region part even when a script stands between, as in "sr-Latn-RS". A
    // culture without a region still yields one: "de" gives "DE".
    const Case cases[] = {
        {"pl-PL", "pl", "PL"},
        {"sr-Latn-RS", "sr", "RS"},
        {"pt-BR", "pt", "BR"},
        {"de", "de", "DE"},
    };
    for (const auto& c : cases) {
        LocalePlugin::Configure(c.culture, std::nullopt);
        EXPECT_EQ(LocalizationManager::LocalLanguageCode(), c.language) << c.culture;
        EXPECT_EQ(LocalizationManager::LocalCountryCode(), c.country) << c.culture;
    }
    // A culture the platform does not know gives the process culture.
    CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo("de-AT"));
    LocalePlugin::Configure("qq-QQ", std::nullopt);
    EXPECT_EQ(LocalizationManager::GetCurrentCultureInfo()->Name(), "de-AT");
    EXPECT_EQ(LocalizationManager::LocalLanguageCode(), "de");
}

TEST_F(LocalizationManagerTest, CountryFlagsAndNames) {
    LocalizationManager::SetContentHost("https://cdn.example/");
    EXPECT_EQ(LocalizationManager::GetCountryFlag("US"),
              "https://cdn.example/images/other/flags/profileflag-us.png");
    // TearDown does not reset the content host, so the test has to clear it itself.
    LocalizationManager::SetContentHost("");

    // The old text proves that a failed lookup clears the output instead of leaving it untouched.
    std::string name = "stale";
    EXPECT_FALSE(LocalizationManager::TryGetCountryName("", name));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(LocalizationManager::TryGetCountryName("de", name));
    EXPECT_EQ(name, "Germany");
    EXPECT_TRUE(LocalizationManager::TryGetCountryName("BR", name));
    EXPECT_EQ(name, "Brazil");
    EXPECT_FALSE(LocalizationManager::TryGetCountryName("ZZ", name));
}

TEST(CountryUtils, NormalizesTwoAndThreeLetterCodes) {
    struct Case {
        const char* code;
        std::optional<std::string> expected;
    };
    // "é" takes two bytes in UTF-8, so a check of length alone would accept it as a two-letter
    // code. "zzz" has the right shape but matches no country.
    const Case cases[] = {
        {"us", "US"},       {"PL", "PL"},         {"deu", "DE"},          {"BRA", "BR"},
        {"gbr", "GB"},      {"u1", std::nullopt}, {"abcd", std::nullopt}, {"zzz", std::nullopt},
        {"", std::nullopt}, {"é", std::nullopt},  {"a", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountryUtils::NormalizeCountryCode(c.code), c.expected) << c.code;
    }
}

}  // namespace
}  // namespace ql
