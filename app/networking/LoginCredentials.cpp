/*
 * Makes session and phone credentials and writes credentials as one FlatBuffers login table.
 * LoginType alone decides which table is written and which optional fields are read; the other
 * fields are ignored. The returned offset has a meaning only within the builder that was passed
 * in.
 */
#include "app/networking/LoginCredentials.h"

#include "base/Exceptions.h"

namespace ql {

namespace http = fbs::networking::http;

// Kind NONE has no case in Serialize, so passing these credentials there throws.
LoginCredentials LoginCredentials::Session(std::string userId, std::string sessionToken) {
    LoginCredentials credentials;
    credentials.LoginType = AnyLoginType::NONE;
    credentials.AccessToken = std::move(sessionToken);
    credentials.UserId = std::move(userId);
    return credentials;
}

LoginCredentials LoginCredentials::Phone(std::string phoneNumber, std::string verificationCode) {
    LoginCredentials credentials;
    credentials.LoginType = AnyLoginType::LoginPhoneNumber;
    credentials.AccessToken = std::move(phoneNumber);
    credentials.VerificationCode = std::move(verificationCode);
    return credentials;
}

flatbuffers::Offset<void> LoginCredentials::Serialize(flatbuffers::FlatBufferBuilder& builder,
                                                      const std::string& vendorId) const {
    const auto text = [&builder](const std::optional<std::string>& value) {
        return builder.CreateString(value.value_or(std::string()));
    };
    switch (LoginType) {
        case AnyLoginType::LoginPassword: {
            // FlatBuffers cannot create a string while a table is being built, so the strings come
            // first. Named locals also fix their order, which C++ leaves open for the arguments of
            // one call.
            const auto username = text(Username);
            const auto password = text(Password);
            return http::CreateLoginPassword(builder, username, password).Union();
        }
        case AnyLoginType::LoginDeviceId: {
            // The vendor id comes from the caller; the device id and user id come from the
            // credentials.
            const auto vendor = builder.CreateString(vendorId);
            const auto device = text(AccessToken);
            const auto user = text(UserId);
            return http::CreateLoginDeviceId(builder, vendor, device, user).Union();
        }
        case AnyLoginType::LoginFacebook:
            return http::CreateLoginFacebook(builder, text(AccessToken)).Union();
        case AnyLoginType::LoginSnapchat:
            return http::CreateLoginSnapchat(builder, text(AccessToken)).Union();
        case AnyLoginType::LoginApple:
            return http::CreateLoginApple(builder, text(AccessToken)).Union();
        case AnyLoginType::LoginGoogle:
            return http::CreateLoginGoogle(builder, text(AccessToken)).Union();
        case AnyLoginType::LoginPhoneNumber: {
            const auto phone = text(AccessToken);
            const auto code = text(VerificationCode);
            return http::CreateLoginPhoneNumber(builder, phone, code).Union();
        }
        default:
            break;
    }
    const char* name = http::EnumNameAnyLoginType(LoginType);
    // A kind without a name is shown by its number: an unnamed 200 gives "Cannot serialize a 200
    // login type".
    throw base::InvalidOperationException(
        std::string("Cannot serialize a ") +
        (name && *name ? name : std::to_string(static_cast<int>(LoginType))) + " login type");
}

}  // namespace ql
