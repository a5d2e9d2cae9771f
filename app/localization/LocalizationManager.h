#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/globalization/CultureInfo.h"
#include "app/localization/Language.h"
#include "app/localization/LocalizationDatabase.h"
#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace ql {

// Owns the app's localization database and loads it for the user's language
// at start-up: the stored language when there is one, else the language
// matching the device. The language is chosen once per start; switching goes
// through a restart (unload, then load again). Also answers the device-side
// questions of localized screens (device language and country, country names
// and flags).
//
// A module: the loader binds it once at start-up and unbinds it on quit and
// restart. Main thread only. The application root assigns the database with
// SetDatabase before the modules load; Database() is null until the module
// is bound and after it is unbound.
class LocalizationManager final : public Module<LocalizationManager>, public IModule {
public:
    static void SetDatabase(std::shared_ptr<LocalizationDatabase> database);
    // The database while the manager is loaded, else null.
    static LocalizationDatabase* Database();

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

private:
    // Loads the database for the stored language (else the device's), then
    // stores the keyboard input language; completes at once. Errors of the
    // database's load fail the step.
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    // Unloads the database, when one is assigned.
    void Unload() override;
};

}  // namespace ql
