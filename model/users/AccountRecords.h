#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "net/HttpResponse.h"
#include "protocol/ServerMessage.h"

namespace fbs::user {
enum class Gender : int8_t;
}
namespace fbs::networking::http {
enum class AnyLoginType : uint8_t;
enum class CreateUserResponseCodeType : uint8_t;
enum class StarterRoomType : uint8_t;
enum class SendVerificationCodeStatus : uint8_t;
struct SendVerificationCodeResponse;
struct GetLocalUsersResponse;
struct CreateSeamlessUserResponse;
}  // namespace fbs::networking::http
namespace fbs::networking::socket::user {
struct EmailVerifiedEvent;
enum class AddRegistrationError : uint8_t;
enum class SendVerificationCodeStatus : uint8_t;
struct SendVerificationCodeResponse;
}  // namespace fbs::networking::socket::user

namespace ql {

class Outfit;
class RegistrationStatus;
class User;
class UserManager;

// The login kinds read against the signed-in account's registrations.
class LoginRegistration {
public:
    // The name the account is linked under for that kind (the provider's
    // account name, or the phone number); nullopt for kinds that are no
    // registration and for one that is not linked. Personal: for the
    // settings screen only, never for a log.
    static const std::optional<std::string>& RegistrationName(fbs::networking::http::AnyLoginType type,
                                                              const RegistrationStatus& status);
};

// What the registration screens collected for a new account (the inputs)
// and what the server made of it (the outputs, filled by CreateUserAsync
// whatever its answer). Holds no password; the session token is a
// credential and there is deliberately no text form.
struct NewUserInfo {
    std::shared_ptr<ql::Outfit> Outfit;
    std::string Name;
    std::string DisplayName;
    // As the screens format it; sent unchanged.
    std::string Birthday;
    fbs::user::Gender Gender{};
    fbs::networking::http::StarterRoomType RoomType{};
    std::optional<std::string> ReferralCode;

    std::shared_ptr<ql::User> User;
    std::optional<std::string> SessionToken;
    std::optional<std::string> DeviceId;
};

// What an account made without a name needs: the look and the birthday.
struct NewSeamlessUserInfo {
    std::shared_ptr<ql::Outfit> Outfit;
    std::string Birthday;

    static NewSeamlessUserInfo From(const NewUserInfo& info) { return {info.Outfit, info.Birthday}; }
};

// The account the server made without a name, its user through the cache.
// The token is a credential: there is no text form.
struct SeamlessUser {
    std::optional<std::string> SessionToken;
    std::optional<std::string> DeviceId;
    std::shared_ptr<ql::User> User;

    static SeamlessUser Read(const fbs::networking::http::CreateSeamlessUserResponse& response,
                             UserManager& users);
};

// One page of the accounts the server links to this device. The users are
// made on each call of LocalUsers, through the user manager's cache, so a
// second call finds the same objects again. Keeps the answer's body.
class GetLocalUsersResponse {
public:
    // No users and no more pages.
    GetLocalUsersResponse() = default;
    static GetLocalUsersResponse Empty() { return {}; }
    // `response` holds a verified envelope whose content is the table.
    GetLocalUsersResponse(HttpResponse response, std::shared_ptr<UserManager> users);

    std::vector<std::shared_ptr<User>> LocalUsers() const;
    bool HasMore() const { return _hasMore; }

private:
    const fbs::networking::http::GetLocalUsersResponse* Table() const;

    std::optional<HttpResponse> _response;
    std::shared_ptr<UserManager> _users;
    bool _hasMore = false;
};

// Whether a verification code was sent, and the UTC time before which no
// new one should be asked for.
class SendVerificationCodeResponse {
public:
    enum class Status : uint8_t { Sent = 0, InvalidPhoneNumber = 1, Throttled = 2 };

    explicit SendVerificationCodeResponse(const fbs::networking::http::SendVerificationCodeResponse& table);
    explicit SendVerificationCodeResponse(
        const fbs::networking::socket::user::SendVerificationCodeResponse& table);
    // No time means a new code may be asked for at once.
    explicit SendVerificationCodeResponse(Status status,
                                          std::optional<base::DateTime> nextRetry = std::nullopt);

    Status GetStatus() const { return _status; }
    const base::DateTime& NextRetry() const { return _nextRetry; }

private:
    Status _status;
    base::DateTime _nextRetry;
};

// A sign-in method the server would not attach. The message is for the
// user and never repeats the number or token that was sent.
class AddRegistrationException : public base::Exception {
public:
    explicit AddRegistrationException(fbs::networking::socket::user::AddRegistrationError error);
    fbs::networking::socket::user::AddRegistrationError Error() const { return _error; }

private:
    fbs::networking::socket::user::AddRegistrationError _error;
};

}  // namespace ql
