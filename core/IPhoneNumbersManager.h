#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/PhoneNumberCountry.h"

namespace ql {

// What the phone-number screens use of the phone-number service: the
// countries with their calling codes, validation, splitting a typed number
// and localized country names. Main thread only.
class IPhoneNumbersManager {
public:
    virtual ~IPhoneNumbersManager() = default;

    virtual std::vector<PhoneNumberCountry> GetCountries() = 0;
    virtual PhoneNumberCountry GetCountry(const std::string& regionCode) = 0;
    virtual PhoneNumberCountry GetCountry(int countryCode) = 0;
    virtual bool IsPhoneNumberValid(const std::string& phoneNumber, const PhoneNumberCountry& region) = 0;
    // True when value holds a number in international form: phoneNumber is
    // then its national number and country its calling code's country.
    virtual bool TryGetPhoneNumber(const std::string& value, std::optional<std::string>& phoneNumber,
                                   PhoneNumberCountry& country) = 0;
    // None when no name of the region is known at all.
    virtual std::optional<std::string> GetCountryName(const std::string& region, const std::string& language) = 0;
};

}  // namespace ql
