// What the main server writes, built with the generated code: HTTP replies,
// socket reactions and the system service's contents. No Beast here.
#include "tests/support/MainServer.h"

#include <flatbuffers/flatbuffers.h>

#include "protocol/Http_generated.h"
#include "protocol/Models_generated.h"
#include "protocol/Networking_generated.h"
#include "protocol/System_generated.h"

namespace ql::test {

namespace fhttp = fbs::networking::http;
namespace system = fbs::networking::socket::system;

namespace {

// Copies the bytes out, so the result outlives the builder. The builder must already be finished,
// because FlatBuffers asserts on GetBufferPointer before Finish.
std::vector<std::uint8_t> Bytes(const flatbuffers::FlatBufferBuilder& builder) {
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// Writes the table into the caller's builder without finishing it, so a caller can wrap it in an
// envelope or make it the root. The returned offset means something only in that same builder.
// Strings and sub-tables are made first, as FlatBuffers forbids creating them while another table
// is open.
flatbuffers::Offset<fbs::networking::ErrorResponse> WriteError(flatbuffers::FlatBufferBuilder& builder,
                                                               const MainServer::ErrorFields& fields) {
    // Stays a null offset when no suspension is set, and a null offset leaves the field out of the
    // table. The client then sees no suspension at all, not one filled with zeros.
    flatbuffers::Offset<fbs::networking::SuspensionError> suspension;
    if (fields.suspension) {
        const auto reason = builder.CreateString(fields.suspension->reason);
        const auto url = builder.CreateString(fields.suspension->verifyAgeUrl);
        // The cast checks nothing, so a number the enum does not name is written as given.
        suspension = fbs::networking::CreateSuspensionError(
            builder, static_cast<fbs::networking::SuspensionType>(fields.suspension->type), reason,
            fields.suspension->endsIn, url);
    }
    flatbuffers::Offset<fbs::networking::AccessDeniedError> denied;
    // Presence counts apart from the flags: an accessDenied with all three flags false still
    // writes a table, while an unset one writes none.
    if (fields.accessDenied)
        denied = fbs::networking::CreateAccessDeniedError(builder, fields.accessDenied->verifyAgeRequired,
                                                          fields.accessDenied->requiresAdminOverride,
                                                          fields.accessDenied->requires18Plus);
    // Written even when empty, so the reader finds an empty string and not a missing field.
    const auto message = builder.CreateString(fields.message);
    // Arguments are positional. The literal false between forcedUpdate and maintenance fills a
    // field that ErrorFields does not offer, so a test cannot set it; removing it would shift the
    // flags after it.
    return fbs::networking::CreateErrorResponse(builder, message, fields.logout, fields.forcedUpdate, false,
                                                fields.maintenance, fields.pinAuthRequired, suspension,
                                                fields.accountDeleted, denied);
}

// A separately finished buffer with an empty table of T at its root.
template <class Builder>
std::vector<std::uint8_t> EmptyTable() {
    // No field is added between opening and finishing the table, so each one reads as absent or
    // default. The buffer has a root of its own, which is what lets it be embedded as nested bytes
    // later.
    flatbuffers::FlatBufferBuilder builder;
    Builder table(builder);
    builder.Finish(table.Finish());
    return Bytes(builder);
}

}  // namespace

// ---- Replies ------------------------------------------------------------

MainServer::Reply MainServer::Reply::FlatBuffer(std::vector<std::uint8_t> bytes) {
    // Kind and status keep their defaults (Answer, 200). The bytes are not verified, so a
    // malformed body can be scripted as well.
    Reply reply;
    reply.body = std::move(bytes);
    return reply;
}

MainServer::Reply MainServer::Reply::ErrorResponse(const std::string& message) {
    ErrorFields fields;
    fields.message = message;
    return ErrorResponse(fields);
}

MainServer::Reply MainServer::Reply::ErrorResponse(const ErrorFields& fields) {
    flatbuffers::FlatBufferBuilder builder;
    const auto error = WriteError(builder, fields);
    // The union is stored as a tag plus an untyped offset. The compiler cannot check that the two
    // agree, so they must be changed together.
    builder.Finish(fhttp::CreateHTTPResponse(builder, fhttp::HTTPResponseContent::networking_ErrorResponse,
                                             error.Union()));
    return FlatBuffer(Bytes(builder));
}

MainServer::Reply MainServer::Reply::Login(std::uint8_t responseCode, const std::string& userId,
                                           const std::string& token, const std::string& deviceId) {
    flatbuffers::FlatBufferBuilder builder;
    flatbuffers::Offset<fbs::user::User> user;
    // An empty id leaves the whole user table out, not just its id. With "7" the table carries id
    // "7" and username "user-7".
    if (!userId.empty()) {
        const auto id = builder.CreateString(userId);
        const auto name = builder.CreateString("user-" + userId);
        user = fbs::user::CreateUser(builder, id, name, 0, fbs::user::Privilege::Normal);
    }
    // A null offset omits the field, whereas CreateString("") would send a token that is present
    // but empty.
    const auto tokenOffset =
        token.empty() ? flatbuffers::Offset<flatbuffers::String>() : builder.CreateString(token);
    const auto deviceOffset =
        deviceId.empty() ? flatbuffers::Offset<flatbuffers::String>() : builder.CreateString(deviceId);
    const auto login = fhttp::CreateLoginResponse(
        builder, static_cast<fhttp::LoginResponseCodeType>(responseCode), user, tokenOffset, deviceOffset);
    builder.Finish(
        fhttp::CreateHTTPResponse(builder, fhttp::HTTPResponseContent::LoginResponse, login.Union()));
    Reply reply = FlatBuffer(Bytes(builder));
    // Code 0 with user "7" and token "abc" marks "abc" to be issued for "7". Code 1 with the same
    // arguments still sends the token in the body but leaves both fields empty, so this reply
    // issues nothing.
    if (responseCode == 0 && !token.empty()) {
        reply.issuesUserId = userId;
        reply.issuesToken = token;
    }
    return reply;
}

MainServer::Reply MainServer::Reply::EmptyOk() {
    // The defaults already say Answer with status 200; the body is empty, without even an
    // HTTPResponse envelope.
    return Reply{};
}

MainServer::Reply MainServer::Reply::Status(int status) {
    Reply reply;
    reply.status = status;
    return reply;
}

MainServer::Reply MainServer::Reply::Redirect(int status, std::string location) {
    Reply reply;
    reply.status = status;
    reply.location = std::move(location);
    return reply;
}

MainServer::Reply MainServer::Reply::NoAnswer() {
    Reply reply;
    reply.kind = Kind::NoAnswer;
    return reply;
}

MainServer::Reply MainServer::Reply::Drop() {
    Reply reply;
    reply.kind = Kind::Drop;
    return reply;
}

// ---- Reactions ----------------------------------------------------------

MainServer::Reaction MainServer::Reaction::Answer(fbs::networking::socket::ServerServiceType type,
                                                  std::vector<std::uint8_t> content) {
    // Twice, WrongId and CutMidFrame start from this and change only the kind. The type and the
    // content must belong to the same service; nothing here compares them.
    Reaction reaction;
    reaction.kind = Kind::Answer;
    reaction.type = type;
    reaction.content = std::move(content);
    return reaction;
}

MainServer::Reaction MainServer::Reaction::Never() {
    // Relies on Never being the default kind of a Reaction.
    return Reaction{};
}

MainServer::Reaction MainServer::Reaction::Twice(fbs::networking::socket::ServerServiceType type,
                                                 std::vector<std::uint8_t> content) {
    Reaction reaction = Answer(type, std::move(content));
    reaction.kind = Kind::Twice;
    return reaction;
}

MainServer::Reaction MainServer::Reaction::WrongId(fbs::networking::socket::ServerServiceType type,
                                                   std::vector<std::uint8_t> content) {
    Reaction reaction = Answer(type, std::move(content));
    reaction.kind = Kind::WrongId;
    return reaction;
}

MainServer::Reaction MainServer::Reaction::Error(ErrorFields fields) {
    Reaction reaction;
    reaction.kind = Kind::Error;
    // The fields are kept as they are, not serialized here; type and content stay at their
    // defaults.
    reaction.error = std::move(fields);
    return reaction;
}

MainServer::Reaction MainServer::Reaction::CutMidFrame(fbs::networking::socket::ServerServiceType type,
                                                       std::vector<std::uint8_t> content) {
    Reaction reaction = Answer(type, std::move(content));
    reaction.kind = Kind::CutMidFrame;
    return reaction;
}

MainServer::Reaction MainServer::Reaction::Drop() {
    Reaction reaction;
    reaction.kind = Kind::Drop;
    return reaction;
}

MainServer::Reaction MainServer::Reaction::After(std::chrono::milliseconds wait) && {
    // Sets the delay and does not add to it: After(50ms) followed by After(20ms) waits 20 ms. The
    // && qualifier limits the call to temporaries or moved reactions, so it chains straight after
    // a factory, and the object is moved out.
    delay = wait;
    return std::move(*this);
}

MainServer::Reaction MainServer::Reaction::Composing(Compose build) && {
    // Kind and type stay as the factory set them, so the chain should start from a reaction that
    // sends content, such as Answer with an empty vector.
    compose = std::move(build);
    return std::move(*this);
}

// ---- Contents -----------------------------------------------------------

std::vector<std::uint8_t> MainServer::SessionMetadataContent(const std::string& userId) {
    // The user part gets its own builder because the event carries it as a byte vector holding a
    // complete buffer with its own root.
    flatbuffers::FlatBufferBuilder userBuilder;
    {
        const auto id = userBuilder.CreateString(userId);
        const auto name = userBuilder.CreateString("user-" + userId);
        const auto user = fbs::user::CreateUser(userBuilder, id, name, 0, fbs::user::Privilege::Normal);
        // A guest account: no sign-in method yet.
        const auto registration = fbs::user::RegistrationStatusBuilder(userBuilder).Finish();
        // Opens the table, so the user and the registration status have to be complete before this
        // point.
        fbs::user::UserSessionMetadataBuilder metadata(userBuilder);
        metadata.add_local_user(user);
        metadata.add_registration_status(registration);
        userBuilder.Finish(metadata.Finish());
    }
    const auto userBytes = Bytes(userBuilder);
    const auto inbox = EmptyTable<fbs::inbox::InboxSessionMetadataBuilder>();
    const auto crew = EmptyTable<fbs::crew::CrewSessionMetadataBuilder>();
    const auto feed = EmptyTable<fbs::feed::FeedSessionMetadataBuilder>();
    const auto events = EmptyTable<fbs::events::EventSessionMetadataBuilder>();
    const auto room = EmptyTable<fbs::room::RoomSessionMetadataBuilder>();

    flatbuffers::FlatBufferBuilder builder;
    // Nested buffers are read in place, so each starts at an address fit
    // for its widest scalar.
    const auto nested = [&](const std::vector<std::uint8_t>& bytes) {
        // Must come directly before CreateVector with the same length, since it pads for exactly
        // that vector. With 13 bytes already written and 20 to come, 7 bytes of padding bring the
        // total to 40, a multiple of 8.
        builder.ForceVectorAlignment(bytes.size(), sizeof(std::uint8_t),
                                     alignof(flatbuffers::largest_scalar_t));
        return builder.CreateVector(bytes);
    };
    const auto userOffset = nested(userBytes);
    const auto inboxOffset = nested(inbox);
    const auto crewOffset = nested(crew);
    const auto feedOffset = nested(feed);
    const auto eventOffset = nested(events);
    const auto roomOffset = nested(room);
    // Unlike the other parts, the inventory is an ordinary table inside this builder, not nested
    // bytes.
    fbs::user::InventoryBuilder inventoryBuilder(builder);
    const auto inventory = inventoryBuilder.Finish();
    // The nested parts are all byte vectors, so swapping two of them would still compile. Keep the
    // order user, inbox, crew, inventory, feed, event, room.
    const auto event = system::CreateSessionMetadataEvent(builder, userOffset, inboxOffset, crewOffset,
                                                          inventory, feedOffset, eventOffset, roomOffset);
    builder.Finish(
        system::CreateServerContent(builder, system::AnyServerContent::SessionMetadataEvent, event.Union()));
    return Bytes(builder);
}

std::vector<std::uint8_t> MainServer::ConnectionInfoContent(bool isRestored) {
    flatbuffers::FlatBufferBuilder builder;
    const auto info = system::CreateConnectionInfoEvent(builder, isRestored);
    builder.Finish(
        system::CreateServerContent(builder, system::AnyServerContent::ConnectionInfoEvent, info.Union()));
    return Bytes(builder);
}

std::vector<std::uint8_t> MainServer::MetadataQuestionContent() {
    flatbuffers::FlatBufferBuilder builder;
    // No field is passed; the union tag alone tells the client what is asked.
    const auto question = system::CreateUpdateClientMetadataQuestion(builder);
    builder.Finish(system::CreateServerContent(
        builder, system::AnyServerContent::UpdateClientMetadataQuestion, question.Union()));
    return Bytes(builder);
}

std::vector<std::uint8_t> MainServer::ErrorResponseBytes(const ErrorFields& fields) {
    flatbuffers::FlatBufferBuilder builder;
    // The root is the ErrorResponse itself, without the HTTPResponse envelope that
    // Reply::ErrorResponse adds, so the two results are not interchangeable.
    builder.Finish(WriteError(builder, fields));
    return Bytes(builder);
}

}  // namespace ql::test
