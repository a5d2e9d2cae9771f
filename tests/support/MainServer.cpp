/*
 * Plays the main server for tests: it answers HTTP logins, accepts or refuses socket upgrades, and
 * sends scripted, numbered messages over the socket. One io thread runs the acceptor, the
 * connections and the timers; test threads change settings under a mutex or post commands to that
 * thread. A login leaves a token, an upgrade is judged by token, user and sequence, and Opened
 * then starts or restores the session kept under that token. Client frames are recorded and passed
 * through the framework to the services, which look up the scripted reaction. The records are what
 * the waiting and reading methods look at.
 */
#include "tests/support/MainServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <future>
#include <random>
#include <stdexcept>

#include <flatbuffers/flatbuffers.h>

#include "base/Hex.h"
#include "protocol/Gzip.h"
#include "protocol/Http_generated.h"
#include "protocol/Room_generated.h"
#include "protocol/System_generated.h"
#include "protocol/VerifiedBuffer.h"
#include "tests/support/detail/MainServerImpl.h"

namespace ql::test {

namespace fhttp = fbs::networking::http;

namespace {

// Compares header names without regard to case. The sizes are compared first, since std::equal
// takes only the start of b and would read past a shorter one; the casts keep tolower from getting
// a negative value.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Percent-decoding as a server reads a query; '+' stays itself, as the
// client never writes it for a space.
std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a percent sign with two hex digits after it is decoded: "%41" gives 4 * 16 + 1 =
        // 65, the letter A. A cut or malformed escape such as "%4" or "%zz" is copied as it
        // stands. The loop's own step passes the percent sign, so only the two digits are skipped
        // here.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = base::HexDigitValue(text[i + 1]);
            const int low = base::HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Splits before decoding, so an escaped '&' or '=' stays inside its name or value. Order and
// duplicates are kept, empty parts are skipped, and only the first '=' divides: "a=1&&b&c=x=y"
// gives a with "1", b with an empty value and c with "x=y".
std::vector<std::pair<std::string, std::string>> Parameters(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (!part.empty()) {
            const auto eq = part.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(Decode(part), std::string());
            else
                out.emplace_back(Decode(part.substr(0, eq)), Decode(part.substr(eq + 1)));
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

// Returns "tok" and 32 random hex digits. The generator is shared by all servers of the process,
// so it has a mutex of its own, apart from the one each server holds.
std::string FreshToken() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    static const char* digits = "0123456789abcdef";
    std::string token = "tok";
    for (int i = 0; i < 32; ++i)
        token += digits[random() % 16];
    return token;
}

// Reads everything a test may ask about from one HTTP request. The envelope fields are filled only
// when the body verifies as an HTTPRequest; any other body is still recorded raw, with isEnvelope
// left at its default.
MainServer::Request RecordRequest(const HttpRequest& message) {
    MainServer::Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    const auto question = request.target.find('?');
    if (question != std::string::npos)
        request.query = request.target.substr(question + 1);
    request.contentType = std::string(message[http::field::content_type]);
    if (const auto it = message.find("clientDeviceId"); it != message.end())
        request.clientDeviceId = std::string(it->value());
    request.body = message.body();
    flatbuffers::Verifier verifier(request.body.data(), request.body.size());
    // The null identifier means that no file identifier is asked for in the buffer.
    if (request.body.size() >= 4 && verifier.VerifyBuffer<fhttp::HTTPRequest>(nullptr)) {
        const auto* envelope = flatbuffers::GetRoot<fhttp::HTTPRequest>(request.body.data());
        request.isEnvelope = true;
        request.contentKind = static_cast<std::uint8_t>(envelope->content_type());
        if (envelope->version())
            request.version = envelope->version()->str();
        if (envelope->session_token())
            request.sessionToken = envelope->session_token()->str();
        if (const auto* login = envelope->content_as_LoginRequest()) {
            request.loginKind = static_cast<std::uint8_t>(login->content_type());
            if (const auto* device = login->content_as_LoginDeviceId())
                request.loginVendorId = device->vendor_id()->str();
        }
    }
    return request;
}

}  // namespace

// ---- The framework's side ----------------------------------------------

namespace main_server_detail {

// Reads the first field of a flatbuffer table as a byte without knowing the table's type, which is
// how one function serves the content of every service. An unreadable payload gives 0, the same as
// a table that leaves the field out.
std::uint8_t ContentTag(std::span<const std::uint8_t> payload) {
    if (payload.size() < sizeof(flatbuffers::uoffset_t) + sizeof(flatbuffers::soffset_t))
        return 0;
    // A copy: the payload of a frame sits at any address.
    std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    const auto root = flatbuffers::ReadScalar<flatbuffers::uoffset_t>(bytes.data());
    // The verifier checks the table but not this offset, so it must be within the bytes before a
    // pointer is formed from it.
    if (root >= bytes.size())
        return 0;
    const auto* table = reinterpret_cast<const flatbuffers::Table*>(bytes.data() + root);
    // 4 is the vtable slot of a table's first field; the second would be at 6. Verifying it first
    // keeps GetField within the buffer.
    if (!table->VerifyTableStart(verifier) || !table->VerifyField<std::uint8_t>(verifier, 4, 1))
        return 0;
    return table->GetField<std::uint8_t>(4, 0);
}

std::vector<std::uint8_t> ServerMessageBytes(socket::ServerServiceType type,
                                             std::span<const std::uint8_t> payload,
                                             const std::optional<std::string>& id, std::uint32_t sequence) {
    // The id and the payload are made before the message, because flatbuffers does not allow a
    // string or vector to be built while a table is open. Without an id the null offset leaves the
    // field out, so the client reads no id rather than an empty one.
    flatbuffers::FlatBufferBuilder builder(payload.size() + 128);
    const auto idOffset = id ? builder.CreateString(*id) : flatbuffers::Offset<flatbuffers::String>();
    const auto payloadOffset = builder.CreateVector(payload.data(), payload.size());
    builder.Finish(socket::CreateServerMessage(builder, idOffset, type, payloadOffset, sequence));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// The session is held by reference: its number and log belong to the token, not to this
// connection, and go on when a later connection restores it. The socket is held weakly, so this
// object does not keep it alive.
LoopbackConnection::LoopbackConnection(MainServer::Impl& server, std::weak_ptr<ConnectionBase> socket,
                                       int index, std::string userId, SessionState& session)
    : NetworkConnection(std::move(userId)),
      _server(server),
      _socket(std::move(socket)),
      _index(index),
      _session(session) {}

// What goes out this way takes no number from the session and is not logged, so it is never
// replayed after a restoration.
void LoopbackConnection::Send(std::vector<uint8_t> payload) {
    Transmit(std::move(payload), 0);
}

// Records a compressed message and hands it to the socket. The record comes first and is made even
// if the socket is gone, so a Sent entry means that the server issued the message, not that the
// client got it. Bytes that do not verify as a ServerMessage are recorded with only the connection
// and the time.
void LoopbackConnection::Transmit(std::vector<std::uint8_t> bytes, std::size_t frameSize, Outgoing::Kind kind) {
    // Recorded from the bytes themselves, so that what the framework writes
    // (its keep-alives) is recorded as the client reads it.
    MainServer::Sent record;
    record.connection = _index;
    record.time = std::chrono::steady_clock::now();
    const auto inflated = Gzip::Decompress(bytes);
    flatbuffers::Verifier verifier(inflated.data(), inflated.size());
    if (verifier.VerifyBuffer<socket::ServerMessage>(nullptr)) {
        const auto* message = flatbuffers::GetRoot<socket::ServerMessage>(inflated.data());
        record.type = message->type();
        if (message->id())
            record.id = message->id()->str();
        record.sequence = message->sequence();
    }
    _server.Record([&] { _server.sent.push_back(std::move(record)); });
    Outgoing outgoing;
    outgoing.kind = kind;
    outgoing.data = std::move(bytes);
    outgoing.frameSize = frameSize;
    Enqueue(std::move(outgoing));
}

void LoopbackConnection::Enqueue(Outgoing outgoing) {
    // Once the socket is gone the outgoing item is dropped without an error.
    if (const auto socket = _socket.lock())
        socket->Enqueue(std::move(outgoing));
}

void LoopbackConnection::Receive(const socket::ClientMessage& clientMessage) {
    // The framework answers its keep-alive envelope before any handler runs;
    // a silent server keeps even that to itself.
    if (clientMessage.type() == socket::ClientServiceType::KeepAlive && _server.Silent())
        return;
    NetworkConnection::Receive(clientMessage);
}

// Numbers a message, logs it and sends it. The first message of a new session gets 1, as the
// counter is raised before use. The content is copied into the log before sending, so a message
// lost on a cut connection can still be replayed. The number is taken when this runs, not when a
// test asked for the message, so numbers follow the order of sending.
void LoopbackConnection::SendSequenced(socket::ServerServiceType type, std::span<const std::uint8_t> content,
                                       std::optional<std::string> id, std::size_t frameSize,
                                       Outgoing::Kind kind) {
    const std::uint32_t sequence = ++_session.sequence;
    _session.log.push_back({type, id, std::vector<std::uint8_t>(content.begin(), content.end()), sequence});
    _server.Record([&] { _server.lastSequence = sequence; });
    Transmit(Compress(ServerMessageBytes(type, content, id, sequence)), frameSize, kind);
}

void ScriptedService::OnMessage(LoopbackClient& client, const socket::ClientMessage& message) {
    _server.React(client, message, ContentTag({message.payload()->data(), message.payload()->size()}));
}

// Handles the room's own keep-alive event, which travels inside room content and not as the
// envelope type. It is answered through the connection with the request's id and never reaches the
// scripted reactions; all other room content does.
void RoomService::OnMessage(LoopbackClient& client, const socket::ClientMessage& message) {
    namespace room = fbs::networking::socket::room;
    const std::span<const std::uint8_t> payload(message.payload()->data(), message.payload()->size());
    if (ContentTag(payload) != static_cast<std::uint8_t>(room::AnyClientContent::socket_KeepAliveEvent))
        return ScriptedService::OnMessage(client, message);
    const auto content = VerifiedBuffer<room::ClientContent>::Open(payload, "room ClientContent");
    const auto* keepAlive = content.Root()->content_as_socket_KeepAliveEvent();
    if (keepAlive == nullptr || _server.Silent())
        return;
    std::optional<std::string> id;
    if (message.id())
        id = message.id()->str();
    client.Connection().SendKeepAlive(*keepAlive, std::move(id));
}

std::shared_ptr<ConnectionBase> ConnectionBase::MakePlain(MainServer::Impl& server, tcp::socket socket) {
    return std::make_shared<Connection<beast::tcp_stream>>(server, std::move(socket));
}

}  // namespace main_server_detail

// ---- Impl ---------------------------------------------------------------

void MainServer::Impl::Listen() {
    // With port 0 the system picks a free one. The port in use is stored below, so that a later
    // call from Reopen binds the same one and the URLs already given out stay good.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    Accept();
}

void MainServer::Impl::Accept() {
    acceptor.async_accept([self = shared_from_this()](const beast::error_code& error, tcp::socket socket) {
        // An aborted accept must end here even if the acceptor is open: Reopen may have opened it
        // again before this handler ran, and going on would leave two accept loops. Other errors
        // only skip the one connection.
        if (self->stopped || error == asio::error::operation_aborted || !self->acceptor.is_open())
            return;
        if (!error) {
            std::shared_ptr<ConnectionBase> connection =
                self->tls ? ConnectionBase::MakeTls(*self, std::move(socket), *self->tls)
                          : ConnectionBase::MakePlain(*self, std::move(socket));
            self->connections.push_back(connection);
            connection->Start();
        }
        self->Accept();
    });
}

// Ends all activity but leaves the io thread running, so later posted work still gets its turn. It
// may be called by both the deadline and the destructor; the second call does nothing.
void MainServer::Impl::StopAll() {
    if (stopped)
        return;
    // Set before the cancelling, so that handlers woken by it see a stopped server and start
    // nothing new.
    stopped = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    deadline.cancel();
    for (auto& timer : timers)
        timer->cancel();
    for (auto& connection : connections)
        connection->Stop();
    waiting.clear();
}

// Runs a command on the io thread against the newest open connection. Without one the command
// waits and is run in order by Opened, so a test may push before the client has connected. After
// the stop, commands are discarded.
void MainServer::Impl::Post(std::function<void(LoopbackClient&)> command) {
    asio::post(io, [self = shared_from_this(), command = std::move(command)]() mutable {
        if (self->stopped)
            return;
        const auto socket = self->current.lock();
        if (socket && socket->IsOpen() && self->currentClient)
            command(*self->currentClient);
        else
            self->waiting.push_back(std::move(command));
    });
}

// Picks the answer for one HTTP request and records it. A queued reply goes first, whatever the
// request is; then a login gets the automatic answer with a fresh token; anything else gets 500.
MainServer::Reply MainServer::Impl::TakeReply(const HttpRequest& message) {
    Request request = RecordRequest(message);
    Reply reply = Reply::Status(500);
    {
        std::lock_guard lock(mutex);
        const bool login =
            request.isEnvelope &&
            request.contentKind == static_cast<std::uint8_t>(fhttp::HTTPRequestContent::LoginRequest);
        if (!replies.empty()) {
            reply = std::move(replies.front());
            replies.pop_front();
        } else if (login && autoLogin) {
            reply = Reply::Login(0, autoLogin->first, FreshToken(), autoLogin->second);
        }
        // The token is known to the server before the reply leaves, so a client that upgrades at
        // once with it passes the token check.
        if (!reply.issuesToken.empty()) {
            tokens[reply.issuesToken] = reply.issuesUserId;
            issuedTokens.push_back(reply.issuesToken);
        }
        requests.push_back(std::move(request));
    }
    changed.notify_all();
    return reply;
}

// Decides on an upgrade and records it either way. A pending refusal comes before the token check
// and is used up by any upgrade, even one with a bad token. Only accepted upgrades take a
// connection number.
MainServer::Impl::UpgradeDecision MainServer::Impl::DecideUpgrade(const HttpRequest& message) {
    Upgrade upgrade;
    upgrade.target = std::string(message.target());
    const auto question = upgrade.target.find('?');
    upgrade.path = upgrade.target.substr(0, question);
    if (question != std::string::npos)
        upgrade.rawQuery = upgrade.target.substr(question + 1);
    upgrade.parameters = Parameters(upgrade.rawQuery);
    for (const auto& field : message)
        upgrade.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));

    UpgradeDecision decision;
    decision.userId = upgrade.Parameter("userId").value_or("");
    decision.token = upgrade.Parameter("udid").value_or("");
    if (const auto sequence = upgrade.Parameter("sequence")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(sequence->c_str(), &end, 10);
        // A sequence must be a number to its last character. With "12x" it stays unset, and the
        // upgrade gets a new session instead of a restoration.
        if (!sequence->empty() && end && *end == '\0')
            decision.sequence = static_cast<std::uint32_t>(value);
    }
    {
        std::lock_guard lock(mutex);
        if (refuseCount > 0) {
            --refuseCount;
            decision.refusal = refuseStatus;
        } else if (checkTokens) {
            const auto it = tokens.find(decision.token);
            if (it == tokens.end() || it->second != decision.userId)
                decision.refusal = 401;
        }
        if (decision.refusal == 0) {
            decision.connection = nextConnection++;
            const auto held = sessions.find(decision.token);
            // Restoring needs all three: the client gave a sequence, the token has a session, and
            // that session is the same user's. Otherwise a new session begins, whatever
            // restoration was set.
            if (decision.sequence && held != sessions.end() && held->second.userId == decision.userId) {
                decision.restore =
                    restoration == Restoration::Restore || restoration == Restoration::RestoreWithoutReplay;
                decision.replay = restoration == Restoration::Restore;
                decision.notRestoredFirst = restoration == Restoration::NotRestoredThenNewSession;
            }
            upgrade.outcome = decision.restore ? Upgrade::Outcome::Restored : Upgrade::Outcome::NewSession;
            upgrade.connection = decision.connection;
        }
        upgrades.push_back(std::move(upgrade));
    }
    changed.notify_all();
    return decision;
}

// Starts or resumes the session of a connection whose upgrade was accepted, sends its opening
// events and then runs the commands that waited. The order matters, since each message sent takes
// the next session number.
void MainServer::Impl::Opened(const std::shared_ptr<ConnectionBase>& socket, const UpgradeDecision& decision,
                              std::shared_ptr<LoopbackClient>& client) {
    SessionState& session = sessions[decision.token];
    // Copied before anything is sent, because each send appends to the same log. If the client has
    // seen 3 and the log ends at 5, messages 4 and 5 are missed; the restoration event becomes 6
    // and they go out again as 7 and 8.
    std::vector<SessionState::Logged> missed;
    if (decision.restore) {
        for (const auto& logged : session.log)
            if (logged.sequence > *decision.sequence)
                missed.push_back(logged);
    } else {
        // The old log and counter of this token are dropped, so the numbers start from 1 again.
        session = SessionState{};
        session.userId = decision.userId;
        Record([&] { lastSequence = 0; });
    }
    auto connection =
        std::make_shared<LoopbackConnection>(*this, socket, decision.connection, decision.userId, session);
    client = std::make_shared<LoopbackClient>(connection);
    server.Connect(client);
    // The newest connection becomes the target of pushes, even while an older one is still open.
    current = socket;
    currentClient = client;

    Opening how;
    std::optional<std::vector<std::uint8_t>> metadata;
    {
        // The settings are copied out so that no lock is held while the opening messages are built
        // and sent.
        std::lock_guard lock(mutex);
        how = opening;
        metadata = metadataContent;
    }
    if (decision.restore) {
        connection->SendSequenced(socket::ServerServiceType::System, MainServer::ConnectionInfoContent(true),
                                  std::nullopt);
        // What the client missed follows the restoration's event, numbered
        // on from it, so that the numbers on the wire only ever grow.
        if (decision.replay)
            for (const auto& logged : missed)
                connection->SendSequenced(logged.type, logged.content, logged.id);
    } else {
        // The client asked for a restoration and is first told that it failed, as message 1; the
        // session metadata then follows as message 2.
        if (decision.notRestoredFirst)
            connection->SendSequenced(socket::ServerServiceType::System,
                                      MainServer::ConnectionInfoContent(false), std::nullopt);
        if (how == Opening::SessionMetadata)
            connection->SendSequenced(
                socket::ServerServiceType::System,
                metadata ? *metadata : MainServer::SessionMetadataContent(decision.userId), std::nullopt);
    }
    // The waiting commands run after the opening events, so what a test pushed early is numbered
    // behind them.
    auto commands = std::move(waiting);
    waiting.clear();
    for (auto& command : commands)
        command(*client);
}

// The client is null when the connection never reached Opened; such a connection does not count as
// a disconnect.
void MainServer::Impl::Closed(const std::shared_ptr<LoopbackClient>& client) {
    if (!client)
        return;
    server.Disconnect(client);
    // A newer connection may have taken the place already, and closing the old one must not clear
    // it.
    if (currentClient == client)
        currentClient.reset();
    Record([&] { ++disconnects; });
}

// Records a client message and then gives it to the framework. Frames that do not verify are
// ignored and leave no record.
void MainServer::Impl::OnClientFrame(LoopbackClient& client, std::span<const std::uint8_t> frame) {
    flatbuffers::Verifier verifier(frame.data(), frame.size());
    if (frame.size() < 4 || !verifier.VerifyBuffer<socket::ClientMessage>(nullptr))
        return;
    const auto* message = flatbuffers::GetRoot<socket::ClientMessage>(frame.data());
    Received record;
    record.connection = client.Loopback().Index();
    record.type = message->type();
    if (message->id())
        record.id = message->id()->str();
    record.payload.assign(message->payload()->begin(), message->payload()->end());
    if (message->type() != socket::ClientServiceType::KeepAlive)
        record.tag = ContentTag(record.payload);
    record.arrival = std::chrono::steady_clock::now();
    // Recorded before any service runs, so a test that waits for the message may wake before its
    // answer has been sent.
    Record([&] { received.push_back(std::move(record)); });
    try {
        client.Connection().Receive(frame);
    } catch (const std::exception&) {
        // A frame the framework refuses reaches no service; the record
        // above is what a test looks at.
    }
}

void MainServer::Impl::RecordClientClose(std::uint16_t code) {
    Record([&] { closeCodes.push_back(code); });
}

void MainServer::Impl::RecordFailedHandshake() {
    Record([&] { ++failedHandshakes; });
}

// Looks up the reaction scripted for this service and content tag and carries it out now, later,
// or in reversed order. A message without a script gets no answer.
void MainServer::Impl::React(LoopbackClient& client, const socket::ClientMessage& message, std::uint8_t tag) {
    std::optional<Reaction> reaction;
    bool reverse = false;
    {
        std::lock_guard lock(mutex);
        const auto it = reactions.find({static_cast<std::uint8_t>(message.type()), tag});
        if (it == reactions.end() || it->second.empty())
            return;
        reaction = it->second.front();
        // The last reaction is never removed, so it answers all further messages: with A and B
        // scripted, the first message gets A and every later one gets B.
        if (it->second.size() > 1)
            it->second.pop_front();
        // Only answers due at once count towards a reversal; silent and delayed ones pass it by.
        if (reaction->kind != Reaction::Kind::Never && reaction->delay.count() == 0 && reverseCount > 0) {
            --reverseCount;
            reverse = true;
        }
    }
    if (reaction->kind == Reaction::Kind::Never)
        return;
    std::optional<std::string> id;
    if (message.id())
        id = message.id()->str();
    // Composed now and not in the action below, since the message's payload may be gone by the
    // time a delay has passed.
    if (reaction->compose)
        reaction->content = reaction->compose({message.payload()->data(), message.payload()->size()});
    std::weak_ptr<LoopbackConnection> weak = client.Weak();
    // The action holds the connection weakly. If it is gone when a delay ends, nothing is sent and
    // no session number is used up.
    auto send = [weak, reaction = std::move(*reaction), id]() {
        const auto connection = weak.lock();
        if (!connection)
            return;
        switch (reaction.kind) {
            case Reaction::Kind::Answer:
                connection->SendSequenced(reaction.type, reaction.content, id);
                break;
            // Both copies carry the same id but get numbers of their own, so only the id shows the
            // client that the answer is repeated.
            case Reaction::Kind::Twice:
                connection->SendSequenced(reaction.type, reaction.content, id);
                connection->SendSequenced(reaction.type, reaction.content, id);
                break;
            case Reaction::Kind::WrongId:
                // A request with id "7" is answered with "not-7", one without an id with
                // "not-any".
                connection->SendSequenced(reaction.type, reaction.content, "not-" + id.value_or("any"));
                break;
            case Reaction::Kind::Error:
                connection->SendSequenced(socket::ServerServiceType::Error,
                                          MainServer::ErrorResponseBytes(reaction.error), id);
                break;
            case Reaction::Kind::CutMidFrame:
                // The message is numbered, logged and recorded as a whole although its frame is
                // cut, so a restoration with replay can bring it again.
                connection->SendSequenced(reaction.type, reaction.content, id, 0, Outgoing::Kind::Cut);
                break;
            // Nothing is numbered or recorded here, as no message goes out.
            case Reaction::Kind::Drop: {
                Outgoing outgoing;
                outgoing.kind = Outgoing::Kind::Drop;
                connection->Enqueue(std::move(outgoing));
                break;
            }
            case Reaction::Kind::Never:
                break;
        }
    };
    // With three answers to reverse, the first two are held and the third releases all of them as
    // 3, 2, 1. They are numbered on release, so the ids come in reverse while the sequence still
    // grows. Until enough answers are due, the held ones stay unsent.
    if (reverse) {
        reversed.push_back(std::move(send));
        bool last = false;
        {
            std::lock_guard lock(mutex);
            last = reverseCount == 0;
        }
        if (last) {
            auto held = std::move(reversed);
            reversed.clear();
            for (auto it = held.rbegin(); it != held.rend(); ++it)
                (*it)();
        }
        return;
    }
    if (reaction->delay.count() > 0)
        After(reaction->delay, std::move(send));
    else
        send();
}

// Runs an action on the io thread after a delay. The timer is listed so that StopAll can cancel
// it, and the handler holds it too, so it outlives its removal from the list.
void MainServer::Impl::After(std::chrono::milliseconds delay, std::function<void()> action) {
    auto timer = std::make_shared<asio::steady_timer>(io, delay);
    timers.push_back(timer);
    timer->async_wait(
        [self = shared_from_this(), timer, action = std::move(action)](const beast::error_code& e) {
            std::erase(self->timers, timer);
            // A cancelled timer also calls this handler, with an error; the action must not run
            // then.
            if (!e && !self->stopped)
                action();
        });
}

// Sends a keep-alive that the server begins itself, hence without an id. The event lies in the
// builder's memory, so the builder must live until the call returns.
void MainServer::Impl::SendKeepAlive(LoopbackConnection& connection) {
    if (Silent())
        return;
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(socket::CreateKeepAliveEvent(builder));
    connection.SendKeepAlive(*flatbuffers::GetRoot<socket::KeepAliveEvent>(builder.GetBufferPointer()),
                             std::nullopt);
}

// ---- MainServer ---------------------------------------------------------

std::optional<std::string> MainServer::Upgrade::Parameter(const std::string& name) const {
    // With a repeated name the first value counts.
    for (const auto& [key, value] : parameters)
        if (key == name)
            return value;
    return std::nullopt;
}

std::optional<std::string> MainServer::Upgrade::Header(const std::string& name) const {
    // Names are matched without regard to case, as HTTP requires; the first match counts.
    for (const auto& [key, value] : headers)
        if (SameName(key, name))
            return value;
    return std::nullopt;
}

MainServer::Tls MainServer::MakeSelfSignedCertificate(const std::string& folder) {
    Tls tls{folder + "/server.crt", folder + "/server.key"};
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        tls.keyFile + " -out " + tls.certificateFile + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl could not make a certificate");
    return tls;
}

MainServer::MainServer(std::chrono::milliseconds deadline) : MainServer(Options{std::nullopt, deadline}) {}

MainServer::MainServer(Tls tls, std::chrono::milliseconds deadline) : MainServer(Options{tls, deadline}) {}

MainServer::MainServer(Options options) : _impl(std::make_shared<Impl>()) {
    Open(std::move(options));
}

// Sets everything up on the calling thread and starts the io thread last, so none of these steps
// needs a lock. A certificate that cannot be loaded or a port that cannot be bound throws before
// there is a thread to join.
void MainServer::Open(Options options) {
    if (options.tls) {
        _impl->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        _impl->tls->use_certificate_chain_file(options.tls->certificateFile);
        _impl->tls->use_private_key_file(options.tls->keyFile, asio::ssl::context::pem);
    }
    _impl->keepAliveEvery = options.keepAliveEvery;
    _impl->checkTokens = options.checkTokens;
    // Each type from 0 to World gets a service, so a type added after World needs a new bound
    // here. The keep-alive envelope gets none, since the framework answers it itself.
    for (int type = 0; type <= static_cast<int>(socket::ClientServiceType::World); ++type) {
        const auto serviceType = static_cast<socket::ClientServiceType>(type);
        if (serviceType == socket::ClientServiceType::Room)
            _impl->server.Use(serviceType, std::make_shared<RoomService>(*_impl));
        else if (serviceType != socket::ClientServiceType::KeepAlive)
            _impl->server.Use(serviceType, std::make_shared<ScriptedService>(*_impl));
    }
    // The port is bound before the constructor returns, so a client may connect at once; the
    // system holds its connection until the io thread runs.
    _impl->Listen();
    _port = _impl->port;
    _impl->deadline.expires_after(options.deadline);
    _impl->deadline.async_wait([impl = _impl.get()](const beast::error_code& error) {
        // Cancelling the timer also ends the wait, with an error; only a deadline that truly
        // passed stops the server here.
        if (!error)
            impl->StopAll();
    });
    _impl->thread = std::thread([impl = _impl] { impl->io.run(); });
}

MainServer::~MainServer() {
    // Stopping is posted because the acceptor, timers and connections are used on the io thread.
    // Releasing the work guard then lets run() return once the cancelled handlers are done, and
    // without it the join would never end.
    asio::post(_impl->io, [impl = _impl.get()] {
        impl->StopAll();
        impl->work.reset();
    });
    _impl->thread.join();
    // Connections and clients refer to the server; they go before it does.
    _impl->currentClient.reset();
    _impl->connections.clear();
    _impl->timers.clear();
}

std::string MainServer::Url() const {
    return std::string(_impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
}

std::string MainServer::HttpUrl() const {
    return Url() + "/api";
}

std::string MainServer::SocketUrl() const {
    // Ends in a question mark, so that the client can append its parameters directly.
    return std::string(_impl->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(_port) + "/socket?";
}

int MainServer::FailedHandshakes() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->failedHandshakes;
}

// Each queued reply serves one request, in the order of queuing.
void MainServer::Enqueue(Reply reply) {
    std::lock_guard lock(_impl->mutex);
    _impl->replies.push_back(std::move(reply));
}

// Returns a copy, so the caller can read it while the server goes on recording.
std::vector<MainServer::Request> MainServer::Requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}

bool MainServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    // Counts from the server's start, so requests that came before the call also satisfy it.
    return _impl->WaitFor(timeout, [&] { return _impl->requests.size() >= count; });
}

// A second call replaces the user and device of the first.
void MainServer::AnswerLoginsWith(std::string userId, std::string deviceId) {
    std::lock_guard lock(_impl->mutex);
    _impl->autoLogin.emplace(std::move(userId), std::move(deviceId));
}

// Makes a token valid for a user without a login. Issuing the same token again moves it to the new
// user and lists it a second time.
void MainServer::IssueToken(const std::string& userId, const std::string& token) {
    std::lock_guard lock(_impl->mutex);
    _impl->tokens[token] = userId;
    _impl->issuedTokens.push_back(token);
}

std::vector<std::string> MainServer::IssuedTokens() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->issuedTokens;
}

// Reactions queue behind the ones already there. If A is standing and B is added, the next message
// still gets A, and B takes over after it.
void MainServer::React(socket::ClientServiceType service, std::uint8_t tag, Reaction reaction) {
    std::lock_guard lock(_impl->mutex);
    _impl->reactions[{static_cast<std::uint8_t>(service), tag}].push_back(std::move(reaction));
}

// Sets the count rather than adding to it.
void MainServer::ReverseNextAnswers(int count) {
    std::lock_guard lock(_impl->mutex);
    _impl->reverseCount = count;
}

// Read when a connection opens, so it has no effect on one that is already open.
void MainServer::SetOpening(Opening opening) {
    std::lock_guard lock(_impl->mutex);
    _impl->opening = opening;
}

// Replaces the content made from the user id, and is sent only while the opening is
// SessionMetadata.
void MainServer::SetSessionMetadataContent(std::vector<std::uint8_t> content) {
    std::lock_guard lock(_impl->mutex);
    _impl->metadataContent = std::move(content);
}

void MainServer::SetRestoration(Restoration restoration) {
    std::lock_guard lock(_impl->mutex);
    _impl->restoration = restoration;
}

// Returns before anything is sent. The message is numbered when its turn comes on the io thread,
// or after the opening events of the next connection if none is open.
void MainServer::Push(socket::ServerServiceType type, std::vector<std::uint8_t> content,
                      std::optional<std::string> id, std::size_t frameSize) {
    _impl->Post([type, content = std::move(content), id = std::move(id), frameSize](LoopbackClient& client) {
        client.Loopback().SendSequenced(type, content, id, frameSize);
    });
}

void MainServer::PushError(ErrorFields fields, std::optional<std::string> id) {
    Push(socket::ServerServiceType::Error, ErrorResponseBytes(fields), std::move(id));
}

void MainServer::PushKeepAlive() {
    _impl->Post([impl = _impl.get()](LoopbackClient& client) { impl->SendKeepAlive(client.Loopback()); });
}

void MainServer::Close(std::uint16_t code) {
    _impl->Post([code](LoopbackClient& client) {
        Outgoing outgoing;
        outgoing.kind = Outgoing::Kind::Close;
        outgoing.code = code;
        client.Loopback().Enqueue(std::move(outgoing));
    });
}

void MainServer::Drop() {
    _impl->Post([](LoopbackClient& client) {
        Outgoing outgoing;
        outgoing.kind = Outgoing::Kind::Drop;
        client.Loopback().Enqueue(std::move(outgoing));
    });
}

// Holds back keep-alives in both directions of starting them; scripted reactions and pushes do not
// ask for it and still go out.
void MainServer::SetSilent(bool silent) {
    std::lock_guard lock(_impl->mutex);
    _impl->silent = silent;
}

// Bypasses numbering, the session log and the record of sent messages, so WaitForSent does not see
// these bytes and no replay brings them back.
void MainServer::SendRaw(std::vector<std::uint8_t> bytes, bool binary, std::size_t frameSize) {
    _impl->Post([bytes = std::move(bytes), binary, frameSize](LoopbackClient& client) {
        Outgoing outgoing;
        outgoing.data = bytes;
        outgoing.binary = binary;
        outgoing.frameSize = frameSize;
        client.Loopback().Enqueue(std::move(outgoing));
    });
}

void MainServer::SendBadGzip() {
    // The gzip magic, then bytes no deflate stream starts with.
    SendRaw({0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xff, 0xff, 0xff, 0xff, 0x00});
}

// The compression is sound whatever the content, so a test can get a malformed message past the
// client's gzip step.
void MainServer::SendGzipped(const std::vector<std::uint8_t>& inflated, std::size_t frameSize) {
    SendRaw(NetworkConnection::Compress(inflated), true, frameSize);
}

// Applies to the next count upgrades; after them the usual checks are back. Calling it with 0 ends
// the refusals early.
void MainServer::RefuseUpgrades(int count, int status) {
    std::lock_guard lock(_impl->mutex);
    _impl->refuseCount = count;
    _impl->refuseStatus = status;
}

// Returns once the acceptor is closed; open connections stay. It waits for the io thread and so
// must not be called on it, for instance from a composing reaction, or it would wait for itself.
void MainServer::StopListening() {
    std::promise<void> done;
    asio::post(_impl->io, [impl = _impl.get(), &done] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        done.set_value();
    });
    done.get_future().wait();
}

// Listens again on the same port. It does nothing if the server has stopped or is still listening,
// and like StopListening it must not be called on the io thread.
void MainServer::Reopen() {
    std::promise<void> done;
    asio::post(_impl->io, [impl = _impl.get(), &done] {
        try {
            if (!impl->stopped && !impl->acceptor.is_open())
                impl->Listen();
        } catch (...) {
            // An exception would otherwise escape into the io thread's run(); this way the caller
            // of Reopen gets it from get().
            done.set_exception(std::current_exception());
            return;
        }
        done.set_value();
    });
    done.get_future().get();
}

std::vector<MainServer::Upgrade> MainServer::Upgrades() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->upgrades;
}

std::vector<MainServer::Received> MainServer::ReceivedMessages() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->received;
}

// Tag 0 also finds the messages whose content tag could not be read.
std::vector<MainServer::Received> MainServer::ReceivedOf(socket::ClientServiceType service,
                                                         std::uint8_t tag) const {
    std::lock_guard lock(_impl->mutex);
    std::vector<Received> out;
    for (const auto& message : _impl->received)
        if (message.type == service && message.tag == tag)
            out.push_back(message);
    return out;
}

std::vector<MainServer::Sent> MainServer::SentMessages() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->sent;
}

// Belongs to the session that sent or opened last, and is 0 just after a new one has begun.
std::uint32_t MainServer::LastSequence() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->lastSequence;
}

std::vector<std::uint16_t> MainServer::ClientCloseCodes() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->closeCodes;
}

int MainServer::Disconnects() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->disconnects;
}

bool MainServer::WaitForUpgrades(std::size_t count, std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->upgrades.size() >= count; });
}

bool MainServer::WaitForReceived(socket::ClientServiceType service, std::uint8_t tag, std::size_t count,
                                 std::chrono::milliseconds timeout) const {
    // Counts all matching messages since the start, so a test waiting for a further one must add
    // those it has already seen.
    return _impl->WaitFor(timeout, [&] {
        return static_cast<std::size_t>(std::count_if(
                   _impl->received.begin(), _impl->received.end(), [&](const Received& message) {
                       return message.type == service && message.tag == tag;
                   })) >= count;
    });
}

bool MainServer::WaitForSent(std::size_t count, std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->sent.size() >= count; });
}

bool MainServer::WaitForDisconnects(int count, std::chrono::milliseconds timeout) const {
    return _impl->WaitFor(timeout, [&] { return _impl->disconnects >= count; });
}

}  // namespace ql::test
