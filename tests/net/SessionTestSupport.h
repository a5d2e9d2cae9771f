/*
 * Builds the server's half of a conversation as FlatBuffers bytes and declares the fixture that
 * plays it to a live session. Socket messages have two layers: the content is finished in its own
 * builder, then Envelope wraps those bytes as a payload with a service type, an optional id and a
 * sequence number. LoginAnswer skips the envelope, since it is the body of an HTTP reply. A test
 * queues that reply, connects, waits for the host's upgrade, pushes messages, lets frames run, and
 * then reads the recorded events, the client's frames and the session's state.
 */
#pragma once

// The session's suites share this fixture: a running engine with the task
// layer, protected storage and settings in a temporary folder, the core,
// settings, HTTP and session modules bound, the main server's HTTP endpoint
// and a websocket host on loopback, short timeouts, a clock the test moves,
// and a recorder that fails the test when a secret reaches the log.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/application/ApplicationState.h"
#include "app/networking/Presence.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionConnectionLost.h"
#include "app/signals/SessionConnectionRestored.h"
#include "app/signals/SessionEnd.h"
#include "app/signals/SessionMetadata.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "net/SessionSend.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Http_generated.h"
#include "protocol/Models_generated.h"
#include "protocol/Networking_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/System_generated.h"
#include "protocol/User_generated.h"
#include "tests/support/MainServer.h"
#include "tests/support/SecretLogRecorder.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WebSocketHost.h"

namespace ql::test {

namespace sessiontest {

namespace socket = fbs::networking::socket;
namespace http = fbs::networking::http;
using namespace std::chrono_literals;

inline std::vector<std::uint8_t> Bytes(const flatbuffers::FlatBufferBuilder& fbb) {
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// An absent id stays a null offset, which leaves the field out of the table, so the reader sees no
// id rather than an empty one. The id string and payload vector are written before
// CreateServerMessage because FlatBuffers can't start one object while a table is open.
inline std::vector<std::uint8_t> Envelope(socket::ServerServiceType type, const std::vector<std::uint8_t>& payload,
                                          std::optional<std::string> id = std::nullopt, std::uint32_t sequence = 0) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto idOffset = id ? fbb.CreateString(*id) : flatbuffers::Offset<flatbuffers::String>();
    const auto payloadOffset = fbb.CreateVector(payload);
    fbb.Finish(socket::CreateServerMessage(fbb, idOffset, type, payloadOffset, sequence));
    return Bytes(fbb);
}

// Gives each snapshot a builder of its own, because a nested buffer needs its own root and offsets
// that don't depend on where the outer buffer puts it. Build returns the offset of the table that
// becomes the root.
template <class Build>
std::vector<std::uint8_t> Nested(Build build) {
    flatbuffers::FlatBufferBuilder fbb;
    fbb.Finish(build(fbb));
    return Bytes(fbb);
}

struct UserMetadata {
    bool pinEnabled = false;
    bool showEnablePinWarning = false;
    std::vector<std::string> languages;
};

// A whole session-metadata event: the inventory and the six snapshots.
inline std::vector<std::uint8_t> SessionMetadataMessage(std::uint32_t sequence = 1, UserMetadata user = {},
                                                        bool withRoom = true) {
    // The strings and the vector of their offsets are done before the table builder opens. With no
    // languages the field is still added, as an empty vector rather than a missing one.
    const auto userBytes = Nested([&](flatbuffers::FlatBufferBuilder& b) {
        std::vector<flatbuffers::Offset<flatbuffers::String>> codes;
        for (const auto& code : user.languages)
            codes.push_back(b.CreateString(code));
        const auto languages = b.CreateVector(codes);
        fbs::user::UserSessionMetadataBuilder m(b);
        m.add_available_content_languages(languages);
        m.add_pin_enabled(user.pinEnabled);
        m.add_show_enable_pin_warning(user.showEnablePinWarning);
        return m.Finish();
    });
    const auto inbox = Nested([](flatbuffers::FlatBufferBuilder& b) { return fbs::inbox::CreateInboxSessionMetadata(b); });
    const auto crew = Nested([](flatbuffers::FlatBufferBuilder& b) { return fbs::crew::CreateCrewSessionMetadata(b); });
    const auto feed = Nested([](flatbuffers::FlatBufferBuilder& b) { return fbs::feed::CreateFeedSessionMetadata(b); });
    const auto event =
        Nested([](flatbuffers::FlatBufferBuilder& b) { return fbs::events::CreateEventSessionMetadata(b); });
    const auto room = Nested([](flatbuffers::FlatBufferBuilder& b) { return fbs::room::CreateRoomSessionMetadata(b); });

    // The six snapshots go in as byte vectors of finished buffers; the inventory is an ordinary
    // table of this buffer, so it is created directly in fbb. All must be complete before the
    // event's table opens.
    flatbuffers::FlatBufferBuilder fbb;
    const auto u = fbb.CreateVector(userBytes);
    const auto i = fbb.CreateVector(inbox);
    const auto c = fbb.CreateVector(crew);
    const auto inventory = fbs::user::CreateInventory(fbb);
    const auto f = fbb.CreateVector(feed);
    const auto e = fbb.CreateVector(event);
    // Without the room the offset stays null and the field is not added below, which gives a
    // readable buffer whose event lacks one snapshot. AMalformedMetadataEventDisconnects relies on
    // that.
    const auto r = withRoom ? fbb.CreateVector(room) : flatbuffers::Offset<flatbuffers::Vector<uint8_t>>();
    socket::system::SessionMetadataEventBuilder m(fbb);
    m.add_user_session_metadata(u);
    m.add_inbox_session_metadata(i);
    m.add_crew_session_metadata(c);
    m.add_inventory(inventory);
    m.add_feed_session_metadata(f);
    m.add_event_session_metadata(e);
    if (withRoom)
        m.add_room_session_metadata(r);
    const auto content = m.Finish();
    fbb.Finish(socket::system::CreateServerContent(fbb, socket::system::AnyServerContent::SessionMetadataEvent,
                                                   content.Union()));
    return Envelope(socket::ServerServiceType::System, Bytes(fbb), std::nullopt, sequence);
}

// The flag decides how a reconnect goes on: after true the session is Connected without new
// metadata, after false the tests push a metadata event for a fresh session.
inline std::vector<std::uint8_t> ConnectionInfoMessage(bool restored, std::uint32_t sequence) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto content = socket::system::CreateConnectionInfoEvent(fbb, restored);
    fbb.Finish(socket::system::CreateServerContent(fbb, socket::system::AnyServerContent::ConnectionInfoEvent,
                                                   content.Union()));
    return Envelope(socket::ServerServiceType::System, Bytes(fbb), std::nullopt, sequence);
}

inline std::vector<std::uint8_t> MetadataQuestionMessage(std::uint32_t sequence) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto content = socket::system::CreateUpdateClientMetadataQuestion(fbb);
    fbb.Finish(socket::system::CreateServerContent(
        fbb, socket::system::AnyServerContent::UpdateClientMetadataQuestion, content.Union()));
    return Envelope(socket::ServerServiceType::System, Bytes(fbb), std::nullopt, sequence);
}

// The event is itself the root of the payload, with no ServerContent union around it, so the
// envelope's service type alone says how to read it.
inline std::vector<std::uint8_t> ServerKeepAliveMessage(std::uint32_t sequence) {
    flatbuffers::FlatBufferBuilder fbb;
    fbb.Finish(socket::CreateKeepAliveEvent(fbb));
    return Envelope(socket::ServerServiceType::KeepAlive, Bytes(fbb), std::nullopt, sequence);
}

struct ErrorFlags {
    bool logout = false;
    bool forcedUpdate = false;
    bool maintenance = false;
};

// Like the keep-alive, the ErrorResponse is the payload's root. The id goes straight to the
// envelope, so a test can pass one that answers no request, or none.
inline std::vector<std::uint8_t> ErrorMessage(std::optional<std::string> id, const std::string& text, ErrorFlags flags,
                                              std::uint32_t sequence) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto message = fbb.CreateString(text);
    fbs::networking::ErrorResponseBuilder b(fbb);
    b.add_message(message);
    b.add_logout(flags.logout);
    b.add_forced_update(flags.forcedUpdate);
    b.add_maintenance(flags.maintenance);
    fbb.Finish(b.Finish());
    return Envelope(socket::ServerServiceType::Error, Bytes(fbb), std::move(id), sequence);
}

// The response is created without field values; tests tell such messages apart by the id, which
// listeners get back as ServerMessage's Id, and by the sequence number.
inline std::vector<std::uint8_t> ProfileResponseMessage(const std::string& id, std::uint32_t sequence) {
    flatbuffers::FlatBufferBuilder fbb;
    const auto profile = socket::user::CreateGetUserProfileResponse(fbb);
    fbb.Finish(socket::user::CreateServerContent(fbb, socket::user::AnyServerContent::GetUserProfileResponse,
                                                 profile.Union()));
    return Envelope(socket::ServerServiceType::User, Bytes(fbb), id, sequence);
}

// The user and token are filled in whatever the code, so a failure answer with the same arguments
// differs from a success just in its code. An empty deviceId leaves the field out instead of
// sending an empty string.
inline std::vector<std::uint8_t> LoginAnswer(http::LoginResponseCodeType code, const std::string& userId = "user-1",
                                             const std::string& token = "tok-secret-1", const std::string& deviceId = "") {
    flatbuffers::FlatBufferBuilder fbb;
    const auto user = fbs::user::CreateUserDirect(fbb, userId.c_str(), "ann");
    const auto tokenOffset = fbb.CreateString(token);
    const auto deviceOffset = deviceId.empty() ? flatbuffers::Offset<flatbuffers::String>() : fbb.CreateString(deviceId);
    const auto answer = http::CreateLoginResponse(fbb, code, user, tokenOffset, deviceOffset);
    fbb.Finish(http::CreateHTTPResponse(fbb, http::HTTPResponseContent::LoginResponse, answer.Union()));
    return Bytes(fbb);
}

// What a client frame says: its envelope's id and type and the content's
// union tag.
struct ClientFrame {
    std::string id;
    socket::ClientServiceType type{};
    std::uint8_t tag = 0;
};

ClientFrame ReadClientFrame(const std::vector<std::uint8_t>& bytes);

// Catching by reference makes a class derived from E match too. A null pointer or an exception of
// another type gives nullptr. The result doesn't own the exception, so the caller must keep an
// exception_ptr to it while using the pointer.
template <class E>
const E* As(const std::exception_ptr& e) {
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const E& typed) {
        return &typed;
    } catch (...) {
    }
    return nullptr;
}

}  // namespace sessiontest

// What the session signalled, in order.
struct SessionEvents {
    // One list across the kinds of signal, with entries such as "End", "Metadata" and "Begin", so
    // a test can compare their relative order; the vectors below keep the signals themselves.
    std::vector<std::string> order;
    std::vector<SessionEnd> ends;
    std::vector<SessionConnectionLost> losses;
    std::vector<SessionConnectionRestored> restorations;
    std::vector<SessionBegin> begins;
    int metadata = 0;
};

// Members are destroyed in reverse order of declaration, so whatever TearDown leaves goes from the
// session back through the engine to the peers, the log and, last, the folder. Keep that in mind
// when adding a member that depends on another.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Binding has to be complete when BindAsync returns, as no frames are run here to finish it.
    // EXPECT is used because ASSERT can't return from a function with a result, so the module is
    // handed back even when the check fails.
    template <class M>
    std::shared_ptr<M> Bind() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    // The environment points at the HTTP endpoint and the websocket host.
    void UseEnvironment(const std::string& socketUrl);
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    void Step(int frames);
    // Runs for about that long, stepping frames.
    void RunFor(std::chrono::milliseconds time);

    // Signs in by device against a scripted success and waits for the
    // socket's upgrade.
    void ConnectByDevice();
    // ConnectByDevice, then the session's metadata: Connected.
    void ConnectFully();
    // Sends a message gzipped, as the main server does.
    void Push(const std::vector<std::uint8_t>& message) { host->SendGzip(message); }
    // The client frames the host received of that envelope type.
    std::vector<sessiontest::ClientFrame> Frames(fbs::networking::socket::ClientServiceType type) const;

    TempDirectory dir;
    std::unique_ptr<SecretLogRecorder> log;
    std::unique_ptr<MainServer> server;
    std::unique_ptr<WebSocketHost> host;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<CoreModule> core;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<HttpManager> http;
    std::shared_ptr<Session> session;
    // An offset from real time, not a step: setting 3 s and then 6 s leaves the clock 6 s ahead,
    // not 9.
    std::chrono::system_clock::duration clockOffset{};
    SessionEvents events;

private:
    SignalDelegate<SessionEnd> _onEnd;
    SignalDelegate<SessionConnectionLost> _onLost;
    SignalDelegate<SessionConnectionRestored> _onRestored;
    SignalDelegate<SessionBegin> _onBegin;
    SignalDelegate<SessionMetadata> _onMetadata;
};

}  // namespace ql::test
