#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/TaskFwd.h"
#include "core/IPhoneNumbersManager.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInterfaces.h"
#include "model/users/LocaleData.h"

namespace i18n::phonenumbers {
class PhoneNumberUtil;
}

namespace ql {

// The phone-number library made usable on the device: its data files are
// unpacked once per installation from the archive among the streaming
// assets into persistent storage, and what the phone screens need of the
// library is offered through IPhoneNumbersManager. Country names come from
// the configured LocaleData, not from the library.
//
// The library (Debian's libphonenumber) answers from the metadata compiled
// into it; the unpacked files, written at build time from that same
// metadata, are what tells that the phone-number data is installed.
//
// Threading: main thread, except that any thread may obtain the utility:
// the lock shared by all instances guards its creation and the final copy
// into the phone-number directory, so no reader sees a half-copied one.
class PhoneNumbersManager final : public Module<PhoneNumbersManager>, public IModule, public IPhoneNumbersManager {
public:
    using Interfaces = ModuleInterfaces<IPhoneNumbersManager>;

    static constexpr const char* PhoneNumbersDirectoryName = "phonenumbers";
    static constexpr const char* PhoneNumbersTemporaryDirectoryName = "phonenumbers-temp";
    static constexpr const char* PhoneNumbersLiteAssetName = "phonenumbers-lite.qlz";

    // Limits of the archive: more entries, or more bytes once unpacked,
    // refuse it before anything is written.
    static constexpr size_t MaxArchiveEntries = 64;
    static constexpr uint64_t MaxEntrySize = 16u * 1024 * 1024;
    static constexpr uint64_t MaxUnpackedSize = 32u * 1024 * 1024;

    // The engine's persistent data directory joined with "phonenumbers".
    static std::string PhoneNumbersDirectory();

    // Set by the app's configuration before loading.
    void SetLocaleData(std::shared_ptr<const LocaleData> localeData) { _localeData = std::move(localeData); }

    // Throws ArgumentException "Lite resources are not loaded" while the data
    // is not unpacked.
    const i18n::phonenumbers::PhoneNumberUtil& PhoneNumberUtil();
    // Whether the unpacked metadata file is there and not empty.
    static bool IsLiteLoaded();
    LocaleNames GetCountryNames(const std::string& countryCode) const;

    std::vector<PhoneNumberCountry> GetCountries() override;
    PhoneNumberCountry GetCountry(const std::string& regionCode) override;
    PhoneNumberCountry GetCountry(int countryCode) override;
    bool IsPhoneNumberValid(const std::string& phoneNumber, const PhoneNumberCountry& region) override;
    bool TryGetPhoneNumber(const std::string& value, std::optional<std::string>& phoneNumber,
                           PhoneNumberCountry& country) override;
    std::optional<std::string> GetCountryName(const std::string& region, const std::string& language) override;

    // Replaces target with a directory holding copies of the files directly
    // inside source; throws DirectoryNotFoundException without source.
    static void CopyOverrideDirectory(const std::string& source, const std::string& target);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override {}

    static base::Task<> LoadLiteResourcesAsync(std::shared_ptr<AsyncContext> ctx);
    static base::Task<> CopyLiteAsync(std::shared_ptr<AsyncContext> ctx, std::string source, std::string target);
    static void UnzipResourceAsync(const std::string& archive);

    // The countries in calling-code order, made once from the utility.
    const std::vector<PhoneNumberCountry>& Countries();
    // The name of the region in the language, with the device's language and
    // English as fallbacks; "" when none is known.
    std::string DisplayName(const std::string& region, const std::string& language) const;
    std::optional<std::string> NameIn(const LocaleNames& names, const std::string& language) const;

    static std::mutex _lock;
    const i18n::phonenumbers::PhoneNumberUtil* _phoneNumberUtil = nullptr;
    std::shared_ptr<const LocaleData> _localeData;
    // The countries in calling-code order, made once from the utility.
    std::optional<std::vector<PhoneNumberCountry>> _countries;
};

}  // namespace ql
