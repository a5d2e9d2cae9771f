/*
 * Builds networking exceptions and checks the message, inner failure and extra data that callers
 * can read from them. A table of factories covers the messages, where a wrapping exception may
 * take its text from the failure inside it. The other tests follow exception pointers through the
 * wrappers and confirm that the original object, its exact type and its socket diagnostics
 * survive.
 */
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/ConnectionNotFoundException.h"
#include "app/networking/DeviceNotFoundException.h"
#include "app/networking/GalleryMediaSaverException.h"
#include "app/networking/InvalidPasswordException.h"
#include "app/networking/InvalidTokenException.h"
#include "app/networking/LoginException.h"
#include "app/networking/LostConnectionException.h"
#include "app/networking/MissingDescriptorException.h"
#include "app/networking/PhoneNumberInvalidCodeException.h"
#include "app/networking/PhoneNumberNotConnectedException.h"
#include "app/networking/PinAuthException.h"
#include "app/networking/Requires18PlusException.h"
#include "app/networking/RequiresAdminOverrideException.h"
#include "app/networking/SocialAccountNotConnectedException.h"
#include "app/networking/UserDeletedException.h"
#include "app/networking/VerifyAgeException.h"
#include "protocol/Networking_generated.h"

namespace ql {
namespace {

// One row of the message table: a label for failure output, a factory, and the text expected from
// the exception it makes.
struct Case {
    const char* name;
    // A factory rather than a finished exception, so construction happens inside the loop, under
    // the trace that names the row.
    std::function<std::exception_ptr()> make;
    std::string message;
};

// Wraps the construction of E in a factory. The arguments are captured by value, so the result may
// outlive the call to Make.
template <class E, class... A>
std::function<std::exception_ptr()> Make(A... args) {
    // E is built as a temporary of its own type, and make_exception_ptr stores exactly that static
    // type. Passing it through a base reference would slice it.
    return [=] { return std::make_exception_ptr(E(args...)); };
}

// The returned reference points into the builder's own buffer. The builder must therefore outlive
// it and must not be cleared or written to while the response is in use.
const fbs::networking::ErrorResponse& DeniedResponse(flatbuffers::FlatBufferBuilder& fbb) {
    // FlatBuffers does not allow a string to be created while a table is under construction, so
    // the string comes first and the table stores its offset.
    const auto message = fbb.CreateString("Come back when you are older");
    // Finish writes the root offset that GetRoot reads, so the buffer cannot be read back before
    // this call.
    fbb.Finish(fbs::networking::CreateErrorResponse(fbb, message));
    return *flatbuffers::GetRoot<fbs::networking::ErrorResponse>(fbb.GetBufferPointer());
}

TEST(NetworkingExceptions, MessagesOfEachType) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto& denied = DeniedResponse(fbb);
    SocketDiagnostics diagnostics;
    diagnostics.CloseCode = 1006;
    // The lambdas that capture by reference use diagnostics and denied from this scope. They are
    // called only in the loop below, while both still exist.
    const std::vector<Case> cases = {
        {"ConnectionErrorException()", Make<ConnectionErrorException>(), "ERR_UNKNOWN"},
        {"ConnectionErrorException(code)",
         [&] { return std::make_exception_ptr(ConnectionErrorException("ERR_DISCONNECTED", diagnostics)); },
         "ERR_DISCONNECTED"},
        {"ConnectionErrorException(no failure)",
         [&] { return std::make_exception_ptr(ConnectionErrorException(std::exception_ptr(), diagnostics)); },
         "ERR_UNKNOWN"},
        {"ConnectionErrorException(failure without message)",
         [&] {
             // The inner exception has an empty message, so the wrapper falls back to the same
             // ERR_UNKNOWN that it uses for a null pointer.
             return std::make_exception_ptr(
                 ConnectionErrorException(std::make_exception_ptr(PinAuthException()), diagnostics));
         },
         "ERR_UNKNOWN"},
        {"ConnectionErrorException(failure)",
         [&] {
             // The inner message replaces the fallback here, and absent diagnostics do not affect
             // the text.
             return std::make_exception_ptr(ConnectionErrorException(
                 std::make_exception_ptr(base::IOException("socket closed")), std::nullopt));
         },
         "socket closed"},
        {"ConnectionNotFoundException",
         [&] { return std::make_exception_ptr(ConnectionNotFoundException(diagnostics)); }, ""},
        {"LostConnectionException",
         [] {
             // The text passes through two layers: the keep-alive code becomes the message of the
             // connection failure, and the outer exception repeats it.
             return std::make_exception_ptr(LostConnectionException(std::make_exception_ptr(
                 ConnectionErrorException(ConnectionErrorException::KeepAliveTimeout, std::nullopt))));
         },
         "ERR_KEEPALIVE_TIMEOUT"},
        {"LoginException", Make<LoginException>(), ""},
        {"InvalidPasswordException", Make<InvalidPasswordException>(), "Invalid username or password"},
        {"InvalidTokenException", Make<InvalidTokenException>(),
         "Exception of type 'InvalidTokenException' was thrown."},
        {"DeviceNotFoundException", Make<DeviceNotFoundException>(),
         "Exception of type 'DeviceNotFoundException' was thrown."},
        {"PhoneNumberInvalidCodeException", Make<PhoneNumberInvalidCodeException>(),
         "Invalid verification code"},
        {"PhoneNumberNotConnectedException", Make<PhoneNumberNotConnectedException>(),
         "Phone number not connected to Quillmar account"},
        {"SocialAccountNotConnectedException",
         Make<SocialAccountNotConnectedException>(AnyLoginType::LoginGoogle), ""},
        {"PinAuthException", Make<PinAuthException>(), ""},
        {"UserDeletedException", Make<UserDeletedException>(), ""},
        {"Requires18PlusException", [&] { return std::make_exception_ptr(Requires18PlusException(denied)); },
         "Come back when you are older"},
        {"VerifyAgeException", [&] { return std::make_exception_ptr(VerifyAgeException(denied)); },
         "Come back when you are older"},
        {"RequiresAdminOverrideException",
         [&] { return std::make_exception_ptr(RequiresAdminOverrideException(denied)); },
         "Come back when you are older"},
        {"MissingDescriptorException", Make<MissingDescriptorException>(std::string("hat-1")),
         "Missing descriptor for item hat-1"},
        {"GalleryMediaSaverException", Make<GalleryMediaSaverException>(std::string("no room"), true),
         "no room"},
    };
    for (const Case& c : cases) {
        // Adds the row's label to any failure in this iteration, as the line number is the same
        // for the whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base::ExceptionMessage(c.make()), c.message);
    }
}

TEST(NetworkingExceptions, ConnectionFailuresCarryDiagnosticsAndInnerFailures) {
    SocketDiagnostics diagnostics;
    diagnostics.IsNetworkReachable = true;
    diagnostics.CloseCode = 4000;

    // A null inner failure is accepted and stays null, while the diagnostics are kept
    // independently of it.
    const ConnectionErrorException bare(std::exception_ptr(), diagnostics);
    EXPECT_EQ(bare.InnerException(), nullptr);
    ASSERT_TRUE(bare.SocketDiagnostics().has_value());
    EXPECT_EQ(bare.SocketDiagnostics()->CloseCode, 4000);
    // Default construction leaves the diagnostics absent instead of supplying an empty set, so a
    // reader must test for a value first.
    EXPECT_FALSE(ConnectionErrorException().SocketDiagnostics().has_value());

    const auto cause = std::make_exception_ptr(base::IOException("reset"));
    const ConnectionErrorException wrapped(cause, std::nullopt);
    // Two exception pointers compare equal only if they refer to the same exception object, so
    // this shows the cause was stored and not rebuilt.
    EXPECT_EQ(wrapped.InnerException(), cause);

    const auto lost = std::make_exception_ptr(ConnectionNotFoundException(diagnostics));
    const LostConnectionException around(lost);
    EXPECT_EQ(around.InnerException(), lost);
    try {
        // Rethrowing is the way to look inside an exception pointer. If the object did not derive
        // from ConnectionException, it would pass the handler and fail the test.
        std::rethrow_exception(around.InnerException());
    } catch (const ConnectionException& e) {
        // The reference keeps the dynamic type, so typeid reports the derived class although the
        // handler names the base.
        EXPECT_EQ(typeid(e), typeid(ConnectionNotFoundException));
        EXPECT_TRUE(e.SocketDiagnostics()->IsNetworkReachable);
    }

    const auto login = LoginException(cause);
    EXPECT_EQ(login.InnerException(), cause);
}

TEST(NetworkingExceptions, DataOfTheirOwn) {
    // Several identifiers are joined with a comma and a space into one field, and the message is
    // built from the joined text.
    const MissingDescriptorException several(std::vector<std::string>{"a", "b"});
    EXPECT_EQ(several.DescriptorId, "a, b");
    // rfind with position 0 can match only at the start, which makes this a prefix test. It leaves
    // room for what() to hold more than Message(), which is compared in full next.
    EXPECT_EQ(std::string(several.what()).rfind("Missing descriptor for item ", 0), 0u);
    EXPECT_EQ(several.Message(), "Missing descriptor for item a, b");

    SocialAccountNotConnectedException social(AnyLoginType::LoginApple);
    EXPECT_EQ(social.LoginType, AnyLoginType::LoginApple);
    // The login type is a plain writable field, so it can change after the exception has been
    // built.
    social.LoginType = AnyLoginType::LoginSnapchat;
    EXPECT_EQ(social.LoginType, AnyLoginType::LoginSnapchat);

    // The table above passes true but reads only the message, so the flag itself is checked here.
    EXPECT_FALSE(GalleryMediaSaverException("x", false).PermissionDenied);
}

}  // namespace
}  // namespace ql
