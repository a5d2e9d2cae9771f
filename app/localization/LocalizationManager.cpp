/*
 * Static front for the assigned localization database and the device's locale. LoadAsync picks a
 * language code from the settings or the device and loads the database with it; until then the
 * language getters answer null. The local language and country come from the device culture
 * instead, so they do not depend on the database or on the language chosen in the settings.
 */
#include "app/localization/LocalizationManager.h"

#include <algorithm>
#include <cctype>

#include "app/Settings.h"
#include "app/globalization/RegionInfo.h"
#include "app/localization/LocalePlugin.h"
#include "app/utils/CountryUtils.h"
#include "base/Task.h"

namespace ql {

namespace {

// A static inside a function is made on first use, so it is ready even for a caller running during
// static initialization.
std::shared_ptr<LocalizationDatabase>& AssignedDatabase() {
    static std::shared_ptr<LocalizationDatabase> database;
    return database;
}

std::string& ContentHost() {
    static std::string host;
    return host;
}

}  // namespace

void LocalizationManager::SetDatabase(std::shared_ptr<LocalizationDatabase> database) {
    AssignedDatabase() = std::move(database);
}

// Hides an assigned database until it is loaded; LoadAsync and Unload therefore use
// AssignedDatabase() directly.
LocalizationDatabase* LocalizationManager::Database() {
    return IsLoaded() ? AssignedDatabase().get() : nullptr;
}

std::shared_ptr<const ql::Language> LocalizationManager::DefaultLanguage() {
    auto* database = Database();
    return database != nullptr ? database->DefaultLanguage() : nullptr;
}

std::shared_ptr<const ql::Language> LocalizationManager::SystemLanguage() {
    auto* database = Database();
    return database != nullptr ? database->SystemLanguage() : nullptr;
}

std::shared_ptr<const ql::Language> LocalizationManager::Language() {
    auto* database = Database();
    return database != nullptr ? database->Language() : nullptr;
}

std::string LocalizationManager::LocalLanguageCode() {
    return GetCurrentCultureInfo()->TwoLetterISOLanguageName();
}

std::string LocalizationManager::LocalCountryCode() {
    std::string name = LocalePlugin::GetCultureName();
    // The last dash is used because a script may come before the region: "zh-Hant-TW" gives "TW".
    // A name without a dash is passed on whole, and a value that cannot be normalized gives an
    // empty string.
    size_t dash = name.rfind('-');
    std::string country = dash == std::string::npos ? name : name.substr(dash + 1);
    return CountryUtils::NormalizeCountryCode(country).value_or(std::string());
}

std::shared_ptr<const CultureInfo> LocalizationManager::GetCurrentCultureInfo() {
    auto culture = CultureInfo::GetCultureInfo(LocalePlugin::GetCultureName());
    // A device culture name that is not known falls back to the current culture.
    return culture ? culture : CultureInfo::CurrentCulture();
}

std::string LocalizationManager::GetCountryFlag(std::string_view countryCode) {
    std::string lower(countryCode);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The host is prepended as it stands, so it must bring its own trailing slash. The code "US"
    // ends the path with "profileflag-us.png".
    return ContentHost() + "images/other/flags/profileflag-" + lower + ".png";
}

void LocalizationManager::SetContentHost(std::string host) {
    ContentHost() = std::move(host);
}

bool LocalizationManager::TryGetCountryName(std::string_view countryCode, std::string& name) {
    // Cleared first, so a failed lookup never leaves the caller's old text behind.
    name.clear();
    if (countryCode.empty()) {
        return false;
    }
    std::string upper(countryCode);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Region names are compared in upper case, so "de" finds a culture such as "de-DE". The first
    // culture of the region decides the result, even if its display name is empty.
    for (const auto& culture : CultureInfo::GetSpecificCultures()) {
        if (culture->RegionName() == upper) {
            RegionInfo region(culture->Name());
            name = region.DisplayName();
            return !name.empty();
        }
    }
    return false;
}

// Does its work before returning, so the task is already complete and an exception from Load
// reaches the caller directly, not through the task.
base::Task<> LocalizationManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    if (auto& database = AssignedDatabase()) {
        std::optional<std::string> code = Settings::Language();
        if (!code || code->empty()) {
            // Asks the database itself, since this class's SystemLanguage() answers null before
            // loading.
            auto system = database->SystemLanguage();
            code = system ? system->Code() : std::string();
        }
        database->Load(*code);
    }
    // Runs without a database too, but is skipped when Load throws.
    Settings::SetInputLanguage(LocalePlugin::GetLanguage());
    return base::Task<>::CompletedTask();
}

// The database stays assigned, so a later LoadAsync can load it again.
void LocalizationManager::Unload() {
    if (auto& database = AssignedDatabase()) {
        database->Unload();
    }
}

}  // namespace ql
