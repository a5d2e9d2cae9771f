#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <flatbuffers/flatbuffers.h>

#include "app/networking/AnyLoginType.h"

namespace ql {

// How the user signs in. AccessToken is the provider's token for social
// sign-in, the device id for a device login, the phone number for a phone
// login and the session token for session credentials (kind NONE), which
// reconnect a session and are never sent as a login request. The values are
// secrets: nothing here logs them.
struct LoginCredentials {
    AnyLoginType LoginType = AnyLoginType::NONE;
    std::optional<std::string> Username;
    std::optional<std::string> Password;
    std::optional<std::string> AccessToken;
    std::optional<std::string> UserId;
    std::optional<std::string> VerificationCode;

    static LoginCredentials Session(std::string userId, std::string sessionToken);
    static LoginCredentials Phone(std::string phoneNumber, std::string verificationCode);

    // Writes the login table of this kind into the caller's builder and
    // returns its offset, to go into the login request with LoginType as the
    // union's tag. Strings are written in the table's field order; an absent
    // one is written empty. Any kind outside LoginPassword..LoginPhoneNumber
    // throws InvalidOperationException "Cannot serialize a {0} login type".
    flatbuffers::Offset<void> Serialize(flatbuffers::FlatBufferBuilder& builder,
                                        const std::string& vendorId) const;
};

}  // namespace ql
