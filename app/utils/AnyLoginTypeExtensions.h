#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/networking/AnyLoginType.h"
#include "platform/analytics/LoginMethod.h"

namespace fbs::user {
enum class AnyRegistrationType : uint8_t;
enum class RegistrationType : uint8_t;
}  // namespace fbs::user

namespace ql {

// What each way of signing in is called and which registration it stands
// for. Only the social services and the phone number are registrations;
// a password or device login is none. Pure; any thread (ServiceName reads
// the current language).
class AnyLoginTypeExtensions {
public:
    // The service's name as the settings screens show it: the provider's
    // brand, the localized "phone number", empty for the others.
    static std::string ServiceName(AnyLoginType type);
    // The theme's style class of the service's icon and button; empty for
    // a kind that has none.
    static const char* ServiceClass(AnyLoginType type);
    // The registration member that attaches this kind to an account.
    static std::optional<fbs::user::AnyRegistrationType> ToAnyRegistrationType(AnyLoginType type);
    // The registration kind that detaches it again.
    static std::optional<fbs::user::RegistrationType> ToRegistrationType(AnyLoginType type);
    // Kinds the protocol may add later count as password logins, but a
    // value past the union is a fault: ArgumentOutOfRangeException ("type").
    static LoginMethod AnalyticsLoginMethod(AnyLoginType type);
};

}  // namespace ql
