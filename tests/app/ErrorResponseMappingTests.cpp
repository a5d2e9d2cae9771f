// Server error responses map to one exception each, the first rule in order
// of precedence deciding.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "app/networking/ErrorResponseMapping.h"
#include "app/networking/ForcedUpdateException.h"
#include "app/networking/LogoutException.h"
#include "app/networking/MaintenanceException.h"
#include "app/networking/PinAuthException.h"
#include "app/networking/Requires18PlusException.h"
#include "app/networking/RequiresAdminOverrideException.h"
#include "app/networking/ServerErrorException.h"
#include "app/networking/UserDeletedException.h"
#include "app/networking/UserSuspendedException.h"
#include "app/networking/VerifyAgeException.h"
#include "protocol/Networking_generated.h"
#include "protocol/Room_generated.h"
#include "protocol/User_generated.h"

namespace ql {
namespace {

using fbs::networking::SuspensionType;

// Flags for one server response, all off by default, so a case names just what it switches on.
// Designated initializers must follow the declaration order here, so reordering fields breaks the
// cases. VerifyAge, AdminOverride and Only18Plus have no effect unless Denied is set, because
// Written stores them inside the access-denied table.
struct Response {
    bool Logout = false;
    bool ForcedUpdate = false;
    bool Maintenance = false;
    bool PinAuthRequired = false;
    bool Suspended = false;
    bool AccountDeleted = false;
    bool Denied = false;
    bool VerifyAge = false;
    bool AdminOverride = false;
    bool Only18Plus = false;
};

// Serialises a Response into a FlatBuffer and owns the bytes. The reference from Get points into
// the builder's memory, so the Written object must stay alive for as long as that reference is
// used.
class Written {
public:
    explicit Written(const Response& r) {
        // FlatBuffers does not allow a string or table to be started while another table is being
        // built, so the message and the nested tables are finished before the root.
        const auto message = _builder.CreateString("Server says no");
        // A default offset is null, and a null offset leaves the field out. Without Suspended the
        // reader therefore finds no suspension table at all, which differs from a table with
        // default values. The denied offset works the same way.
        flatbuffers::Offset<fbs::networking::SuspensionError> suspension;
        if (r.Suspended) {
            suspension = fbs::networking::CreateSuspensionError(
                _builder, SuspensionType::TEMPORARY, _builder.CreateString("Spamming"), 3600,
                _builder.CreateString("https://verify.example/age"));
        }
        flatbuffers::Offset<fbs::networking::AccessDeniedError> denied;
        if (r.Denied)
            denied = fbs::networking::CreateAccessDeniedError(_builder, r.VerifyAge, r.AdminOverride,
                                                              r.Only18Plus);
        // The literal false fills the field between ForcedUpdate and Maintenance, for which
        // Response has no flag. The arguments are positional, so a change to the schema's field
        // order has to be followed here.
        _builder.Finish(fbs::networking::CreateErrorResponse(_builder, message, r.Logout, r.ForcedUpdate,
                                                             false, r.Maintenance, r.PinAuthRequired,
                                                             suspension, r.AccountDeleted, denied));
    }
    const fbs::networking::ErrorResponse& Get() const {
        return *flatbuffers::GetRoot<fbs::networking::ErrorResponse>(_builder.GetBufferPointer());
    }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

// Gives the dynamic type of the stored exception. Rethrowing is the way to reach the object behind
// an exception_ptr, and typeid on a reference to a polymorphic class reports the derived type, not
// std::exception. The pointer must not be null.
std::type_index TypeOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& caught) {
        return typeid(caught);
    }
}

// Returns the text as a std::string, so it is copied before the exception can be destroyed; what()
// merely points into that object.
std::string MessageOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& caught) {
        return caught.what();
    }
}

// Two request types for the admin override rule, which gives its own exception for a failed room
// connection and a plain server error for another request.
const std::type_index kConnectRoom = typeid(fbs::networking::socket::room::ConnectRoomRequest);
const std::type_index kOtherRequest = typeid(fbs::networking::socket::user::GetUserProfileRequest);

// The first eight rows switch on rules that compete, so the expected type shows which one wins.
// Read together they put logout before maintenance, then PIN, account deletion and access denied.
// Within access denied, age verification comes before 18+, and 18+ before the admin override. The
// remaining rows cover what the override depends on and the fallback to ServerErrorException.
TEST(ErrorResponseMappingTest, TheFirstRuleInOrderDecides) {
    struct Case {
        const char* What;
        Response Error;
        // The type of the request that failed, or nullopt when the response answers no request. It
        // decides the outcome in the admin override rows: with equal flags, kConnectRoom gives
        // RequiresAdminOverrideException, and both kOtherRequest and nullopt give
        // ServerErrorException.
        std::optional<std::type_index> Request;
        std::type_index Expected;
        // Empty for the PIN and account-deleted rows, as those exceptions do not carry the
        // server's text although the response contains it.
        std::string Message;
    };
    const Case cases[] = {
        {"forced update over logout",
         {.Logout = true, .ForcedUpdate = true},
         std::nullopt,
         typeid(ForcedUpdateException),
         "Server says no"},
        {"suspension over maintenance",
         {.Maintenance = true, .Suspended = true},
         std::nullopt,
         typeid(UserSuspendedException),
         "Server says no"},
        {"logout over maintenance",
         {.Logout = true, .Maintenance = true},
         std::nullopt,
         typeid(LogoutException),
         "Server says no"},
        {"maintenance over PIN",
         {.Maintenance = true, .PinAuthRequired = true},
         std::nullopt,
         typeid(MaintenanceException),
         "Server says no"},
        {"PIN over account deleted",
         {.PinAuthRequired = true, .AccountDeleted = true},
         std::nullopt,
         typeid(PinAuthException),
         ""},
        {"account deleted over access denied",
         {.AccountDeleted = true, .Denied = true, .VerifyAge = true},
         std::nullopt,
         typeid(UserDeletedException),
         ""},
        {"verify age over 18+",
         {.Denied = true, .VerifyAge = true, .Only18Plus = true},
         kConnectRoom,
         typeid(VerifyAgeException),
         "Server says no"},
        {"18+ over admin override",
         {.Denied = true, .AdminOverride = true, .Only18Plus = true},
         kConnectRoom,
         typeid(Requires18PlusException),
         "Server says no"},
        {"admin override for a room connection",
         {.Denied = true, .AdminOverride = true},
         kConnectRoom,
         typeid(RequiresAdminOverrideException),
         "Server says no"},
        {"admin override for another request",
         {.Denied = true, .AdminOverride = true},
         kOtherRequest,
         typeid(ServerErrorException),
         "Server says no"},
        {"admin override answering no request",
         {.Denied = true, .AdminOverride = true},
         std::nullopt,
         typeid(ServerErrorException),
         "Server says no"},
        {"access denied with no flag",
         {.Denied = true},
         kConnectRoom,
         typeid(ServerErrorException),
         "Server says no"},
        {"a bare message", {}, std::nullopt, typeid(ServerErrorException), "Server says no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Kept in a named variable so that the buffer behind Get() lasts through the checks of
        // this row.
        const Written error(c.Error);
        const auto mapped = ErrorResponseMapping::ErrorResponseToException(c.Request, error.Get());
        EXPECT_EQ(TypeOf(mapped), c.Expected);
        EXPECT_EQ(MessageOf(mapped), c.Message);
    }
}

TEST(ErrorResponseMappingTest, AServerErrorCarriesTheFailedRequestType) {
    const Written error({});
    // Runs once with a request type and once without, because the exception has to preserve an
    // absent type as nullopt too.
    for (const auto& request :
         {std::optional<std::type_index>(kOtherRequest), std::optional<std::type_index>()}) {
        try {
            ErrorResponseMapping::ThrowErrorResponse(request, error.Get());
            // Without this line a call that returned normally would let the test pass, since the
            // checks sit in the catch block. An exception of another type is not caught here and
            // fails the test through the framework.
            ADD_FAILURE() << "nothing thrown";
        } catch (const ServerErrorException& e) {
            EXPECT_EQ(e.RequestType(), request);
        }
    }
}

TEST(ErrorResponseMappingTest, ASuspensionCarriesItsFourFields) {
    // Maintenance is set as well, so the test also relies on suspension taking precedence;
    // otherwise a MaintenanceException would escape the catch.
    const Written error({.Maintenance = true, .Suspended = true});
    try {
        ErrorResponseMapping::ThrowErrorResponse(std::nullopt, error.Get());
        ADD_FAILURE() << "nothing thrown";
    } catch (const UserSuspendedException& e) {
        EXPECT_EQ(e.Message(), "Server says no");
        EXPECT_EQ(e.Type(), SuspensionType::TEMPORARY);
        EXPECT_EQ(e.Reason(), "Spamming");
        EXPECT_EQ(e.EndsIn(), 3600u);
        EXPECT_EQ(e.VerifyAgeUrl(), "https://verify.example/age");
    }
    // Constructed without a separate server message, the exception uses its reason as the message,
    // so "Fraud" is expected from both.
    const UserSuspendedException direct(SuspensionType::PERMANENT, "Fraud", 0, "");
    EXPECT_EQ(direct.Message(), "Fraud");
    EXPECT_EQ(direct.Type(), SuspensionType::PERMANENT);
}

TEST(ErrorResponseMappingTest, ExceptionsWithoutAMessage) {
    EXPECT_EQ(LogoutException().Message(), "");
    // Compared with a default base exception and not with a literal, so the test holds whatever
    // the base class chooses as its default text.
    EXPECT_EQ(MaintenanceException().Message(), base::Exception().Message());
    EXPECT_EQ(MaintenanceException("Back at six").Message(), "Back at six");
}

}  // namespace
}  // namespace ql
