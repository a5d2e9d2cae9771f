/*
 * Translates a login kind into the names, style classes, registration values and analytics values
 * used elsewhere, through independent switches without shared state. The first four mappings cover
 * the same five kinds, the four social services and the phone number, and answer any other kind
 * with an empty result. The analytics mapping covers the remaining named kinds too and throws when
 * no case matches. A new kind therefore has to be considered in each switch.
 */
#include "app/utils/AnyLoginTypeExtensions.h"

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "protocol/User_generated.h"

namespace ql {

using http_login = fbs::networking::http::AnyLoginType;

// The brand names are fixed literals in every language; the phone number alone goes through
// Strings and is fetched anew on each call.
std::string AnyLoginTypeExtensions::ServiceName(AnyLoginType type) {
    switch (type) {
        case http_login::LoginFacebook:
            return "Facebook";
        case http_login::LoginSnapchat:
            return "Snapchat";
        case http_login::LoginApple:
            return "Apple";
        case http_login::LoginGoogle:
            return "Google";
        case http_login::LoginPhoneNumber:
            return Strings::phone_number.ToString();
        default:
            return {};
    }
}

// Returns string literals, so the pointer stays valid for the whole run and is never null; a kind
// without a class yields an empty string that can be passed on without a check.
const char* AnyLoginTypeExtensions::ServiceClass(AnyLoginType type) {
    switch (type) {
        case http_login::LoginFacebook:
            return "facebook";
        case http_login::LoginSnapchat:
            return "snapchat";
        case http_login::LoginApple:
            return "apple";
        case http_login::LoginGoogle:
            return "google";
        case http_login::LoginPhoneNumber:
            return "phone";
        default:
            return "";
    }
}

// Maps by name, case by case, so the numeric values of the two enums need not agree. Callers must
// test the optional, since a password or device login gives nullopt.
std::optional<fbs::user::AnyRegistrationType> AnyLoginTypeExtensions::ToAnyRegistrationType(
    AnyLoginType type) {
    using R = fbs::user::AnyRegistrationType;
    switch (type) {
        case http_login::LoginFacebook:
            return R::RegistrationFacebook;
        case http_login::LoginSnapchat:
            return R::RegistrationSnapchat;
        case http_login::LoginApple:
            return R::RegistrationApple;
        case http_login::LoginGoogle:
            return R::RegistrationGoogle;
        case http_login::LoginPhoneNumber:
            return R::RegistrationPhoneNumber;
        default:
            return std::nullopt;
    }
}

// Accepts the same kinds as ToAnyRegistrationType but answers in the other registration enum; the
// two switches have to stay in step, or a kind would have a value in one and none in the other.
std::optional<fbs::user::RegistrationType> AnyLoginTypeExtensions::ToRegistrationType(AnyLoginType type) {
    using R = fbs::user::RegistrationType;
    switch (type) {
        case http_login::LoginFacebook:
            return R::Facebook;
        case http_login::LoginSnapchat:
            return R::Snapchat;
        case http_login::LoginApple:
            return R::Apple;
        case http_login::LoginGoogle:
            return R::Google;
        case http_login::LoginPhoneNumber:
            return R::PhoneNumber;
        default:
            return std::nullopt;
    }
}

LoginMethod AnyLoginTypeExtensions::AnalyticsLoginMethod(AnyLoginType type) {
    switch (type) {
        // A login with no kind set is counted together with password logins instead of being
        // refused.
        case http_login::NONE:
        case http_login::LoginPassword:
            return LoginMethod::Password;
        case http_login::LoginDeviceId:
            return LoginMethod::DeviceId;
        case http_login::LoginFacebook:
            return LoginMethod::Facebook;
        case http_login::LoginSnapchat:
            return LoginMethod::Snapchat;
        case http_login::LoginApple:
            return LoginMethod::Apple;
        case http_login::LoginGoogle:
            return LoginMethod::Google;
        case http_login::LoginPhoneNumber:
            return LoginMethod::PhoneNumber;
    }
    // Reached by a value that has no case above; there is no default, so such a value is not
    // folded into another method.
    throw base::ArgumentOutOfRangeException(base::Parameter{"type"});
}

}  // namespace ql
