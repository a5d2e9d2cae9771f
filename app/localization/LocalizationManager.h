#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/globalization/CultureInfo.h"
#include "app/localization/Language.h"
#include "app/localization/LocalizationDatabase.h"

namespace ql {

// Owns the app's localization database and loads it for the user's language
// at start-up: the stored language when there is one, else the language
// matching the device. The language is chosen once per start; switching goes
// through a restart (unload, then load again). Also answers the device-side
// questions of localized screens (device language and country, country names
// and flags).
//
// Main thread only. The application root assigns the database with
// SetDatabase before the modules load; Database() is null until Load and
// after Unload. Load and Unload are the module's load and unload steps.
class LocalizationManager {
public:
    static void SetDatabase(std::shared_ptr<LocalizationDatabase> database);
    // The database while the manager is loaded, else null.
    static LocalizationDatabase* Database();
    static bool IsLoaded();

    static std::shared_ptr<const ql::Language> DefaultLanguage();
    static std::shared_ptr<const ql::Language> SystemLanguage();
    static std::shared_ptr<const ql::Language> Language();

    // The two-letter language code of the device culture.
    static std::string LocalLanguageCode();
    // The device culture's country, normalised; empty when it has none.
    static std::string LocalCountryCode();
    // The culture for the device culture name; the process's culture when the
    // platform does not know that name.
    static std::shared_ptr<const CultureInfo> GetCurrentCultureInfo();

    // The address of a country's flag image on the content host.
    static std::string GetCountryFlag(std::string_view countryCode);
    // The content host that flag addresses start with (configuration).
    static void SetContentHost(std::string host);

    // The English name of the region with that two-letter code.
    static bool TryGetCountryName(std::string_view countryCode, std::string& name);

    // Loads the database for the stored language (else the device's), then
    // stores the keyboard input language. Errors of the database's load
    // propagate and leave the manager unloaded.
    void Load();
    // Unloads the database, when one is assigned.
    void Unload();
};

}  // namespace ql
