// The loopback main server opens the socket with a session-metadata event
// that carries every service's part, written by hand and converted by flatc;
// the session hands the parsed parts on with its metadata signal, or refuses
// an event with a malformed part.
#include <fstream>
#include <iterator>

#include "protocol/Models_generated.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;

// Reads the bytes unchanged, binary mode keeping line ends from being translated. A missing file
// fails the test through EXPECT, as ASSERT cannot be used in a function that returns a value, and
// yields an empty vector.
std::vector<std::uint8_t> Fixture(const std::string& name) {
    std::ifstream file(std::string(QL_PROTOCOL_FIXTURES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What a listener of the metadata signal took out while it was raised.
struct Heard {
    int count = 0;
    std::string crewName;
    std::string whatsNew;
    std::string eventId;
    bool inbox = false;
    bool room = false;
    bool user = false;
};

class SessionMetadataServerTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        UseEnvironment(server->SocketUrl());
        server->AnswerLoginsWith("user-7");
        // The delegate is kept as a member because RemoveListener needs it again. It copies the
        // strings and turns the other parts into flags, so the test holds no pointer into the
        // event after the signal.
        _listener = SignalDelegate<SessionMetadata>([this](const SessionMetadata& metadata) {
            ++heard.count;
            if (metadata.Crew != nullptr && metadata.Crew->crew() != nullptr)
                heard.crewName = metadata.Crew->crew()->name()->str();
            if (metadata.Feed != nullptr && metadata.Feed->whats_new_post_id() != nullptr)
                heard.whatsNew = metadata.Feed->whats_new_post_id()->str();
            if (metadata.Event != nullptr && metadata.Event->event() != nullptr)
                heard.eventId = metadata.Event->event()->event_id()->str();
            heard.inbox = metadata.Inbox != nullptr;
            heard.room = metadata.Room != nullptr;
            heard.user = metadata.User != nullptr && metadata.User->local_user() != nullptr;
        });
        Signal<>::AddListener(_listener);
    }
    // The listener captures this, so it goes before the base takes down the session.
    void TearDown() override {
        Signal<>::RemoveListener(_listener);
        SessionTest::TearDown();
    }

    // The content has to be set before Connect, since the server sends it as the socket opens.
    // There is no wait here: the fixture decides whether the caller waits for Connected or for an
    // end.
    void ConnectWith(const std::string& fixture) {
        server->SetSessionMetadataContent(Fixture(fixture));
        LoginCredentials device;
        device.LoginType = AnyLoginType::LoginDeviceId;
        device.AccessToken = "device-1";
        session->Connect(device);
    }

    Heard heard;

private:
    SignalDelegate<SessionMetadata> _listener;
};

TEST_F(SessionMetadataServerTest, TheSignalHandsOnEveryServicePart) {
    ConnectWith("system_session_full.bin");
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.crewName, "Owls");
    EXPECT_EQ(heard.whatsNew, "65a000000000000000000013");
    EXPECT_EQ(heard.eventId, "ev-7");
    EXPECT_TRUE(heard.inbox);
    EXPECT_TRUE(heard.room);
    EXPECT_TRUE(heard.user);
    // Comparing the whole list also rules out a stray End or Lost, besides fixing that the
    // metadata comes before the begin.
    EXPECT_EQ(events.order, (std::vector<std::string>{"Metadata", "Begin"}));
}

TEST_F(SessionMetadataServerTest, AnEventWithAMalformedPartEndsTheSessionNamingIt) {
    // One event has a part that lacks a required table, the other a part that is no valid buffer
    // at all; each message names the part at fault.
    const std::pair<const char*, const char*> cases[] = {
        {"system_session_event_no_wallet.bin", "EventSessionMetadata is refused: Event has no EventWallet."},
        {"system_session_bad_crew.bin", "CrewSessionMetadata is not a valid buffer (3 bytes)."},
    };
    for (const auto& [fixture, message] : cases) {
        SCOPED_TRACE(fixture);
        // Both records outlive a pass of the loop. Without the reset, the end from the first case
        // would satisfy the second wait at once.
        events = {};
        heard = {};
        ConnectWith(fixture);
        ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
        EXPECT_EQ(session->State(), SessionState::Disconnected);
        const auto* refused = As<ProtocolException>(events.ends[0].Exception);
        ASSERT_NE(refused, nullptr) << "not refused as malformed";
        EXPECT_EQ(refused->Message(), message);
        EXPECT_EQ(heard.count, 0) << "a refused event reached the listeners";
        EXPECT_TRUE(events.begins.empty());
    }
}

}  // namespace
}  // namespace ql::test
