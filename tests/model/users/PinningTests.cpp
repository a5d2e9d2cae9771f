// Pinning over the real session, signed in against the loopback main
// server: one fetch per kind and session, local changes after each pin, and
// an empty list kept for the session after a failed fetch.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Task.h"
#include "core/Signal.h"
#include "core/modules/Module.h"
#include "model/users/Pinning.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;
using Ids = std::vector<std::string>;
using Kind = user_socket::ObjectPinType;

// The server groups received messages by service and union tag, so these two values both choose
// which request a scripted reaction answers and pick out that request's payloads in Fetches and
// Pins.
constexpr auto kFetchTag = static_cast<uint8_t>(user_socket::AnyClientContent::GetPinnedObjectsRequest);
constexpr auto kPinTag = static_cast<uint8_t>(user_socket::AnyClientContent::SetObjectPinRequest);

test::MainServer::Reaction Answer(const std::string& fixture) {
    return test::MainServer::Reaction::Answer(socket::ServerServiceType::User,
                                              test::UserFixtureBytes(fixture));
}

class PinningTest : public test::SignedInTest {
protected:
    // The base must be set up before the manager is bound. Connect is left to the tests, because
    // each one scripts its reactions first.
    void SetUp() override {
        SignedInTest::SetUp();
        _pinning = BindNow<PinningManager>();
        Signal<>::AddListener<PinningManager::ItemPinStatusUpdated>({this, &PinningTest::OnPinStatus});
    }
    // The listener is removed with the same object and method pair that SetUp added, while the
    // fixture is still alive to be named as its target.
    void UnbindOwn() override {
        Signal<>::RemoveListener<PinningManager::ItemPinStatusUpdated>({this, &PinningTest::OnPinStatus});
        _pinning->Unbind();
    }

    // One registration is enough for a whole test: a single call here answers four pins in a row
    // below. Fetch reactions registered one after another are used in that order, one per fetch.
    void AnswerPins() { _server.React(socket::ClientServiceType::User, kPinTag, Answer("pinref_pin_done")); }
    void AnswerFetchWith(test::MainServer::Reaction reaction) {
        _server.React(socket::ClientServiceType::User, kFetchTag, std::move(reaction));
    }

    // Runs the loop until the task completes and hands back the task rather than its result, so a
    // caller can still examine a failure. EXPECT is needed because ASSERT cannot be used in a
    // function that returns a value. If the wait fails, the test is marked failed and the
    // incomplete task is still returned.
    template <class T>
    base::Task<T> Finish(base::Task<T> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }
    Ids Read(Kind kind) { return Finish(_pinning->GetPinnedObjectsAsync(nullptr, kind)).Result(); }
    // Result() rethrows a failed pin, so a test that uses this helper expects success. The test of
    // a refused pin calls PinObjectAsync itself.
    void Pin(const std::string& id, Kind kind, bool unpin, std::optional<std::string> parent = std::nullopt) {
        Finish(_pinning->PinObjectAsync(nullptr, id, kind, unpin, std::move(parent))).Result();
    }

    // The returned pointers lead into the payload bytes held by _fetches, so they are valid only
    // until the next call replaces that vector. An entry is null when the payload's union holds
    // another type, which is why tests check it before use.
    std::vector<const user_socket::GetPinnedObjectsRequest*> Fetches() {
        _fetches = _server.ReceivedOf(socket::ClientServiceType::User, kFetchTag);
        std::vector<const user_socket::GetPinnedObjectsRequest*> requests;
        for (const auto& received : _fetches)
            requests.push_back(flatbuffers::GetRoot<user_socket::ClientContent>(received.payload.data())
                                   ->content_as_GetPinnedObjectsRequest());
        return requests;
    }
    // Works like Fetches but keeps its bytes in _pins, so calling one does not invalidate the
    // pointers returned by the other.
    std::vector<const user_socket::SetObjectPinRequest*> Pins() {
        _pins = _server.ReceivedOf(socket::ClientServiceType::User, kPinTag);
        std::vector<const user_socket::SetObjectPinRequest*> requests;
        for (const auto& received : _pins)
            requests.push_back(flatbuffers::GetRoot<user_socket::ClientContent>(received.payload.data())
                                   ->content_as_SetObjectPinRequest());
        return requests;
    }

    void OnPinStatus(const PinningManager::ItemPinStatusUpdated&) { ++_pinStatusUpdates; }

    std::shared_ptr<PinningManager> _pinning;
    int _pinStatusUpdates = 0;
    std::vector<test::MainServer::Received> _fetches;
    std::vector<test::MainServer::Received> _pins;
};

TEST_F(PinningTest, ReadsOfAKindInOneSessionShareOneFetch) {
    // The delay keeps the first fetch unanswered while the second read starts. The posts answer is
    // second in line and goes to the second fetch, which is the one for Kind::Post.
    AnswerFetchWith(Answer("pinref_pinned_emotes").After(200ms));
    AnswerFetchWith(Answer("pinref_pinned_posts"));
    Connect();
    auto first = _pinning->GetPinnedObjectsAsync(nullptr, Kind::Emote);
    auto during = _pinning->GetPinnedObjectsAsync(nullptr, Kind::Emote);
    ASSERT_FALSE(first.IsCompleted());
    ASSERT_FALSE(during.IsCompleted()) << "a read during the fetch waits for it";
    Finish(first);
    Finish(during);
    EXPECT_EQ(first.Result(), (Ids{"emote-wave", "emote-bow"}));
    EXPECT_EQ(during.Result(), first.Result());

    // Finish is deliberately not used here, as it would also let a read pass that had to wait for
    // the server.
    auto later = _pinning->GetPinnedObjectsAsync(nullptr, Kind::Emote);
    ASSERT_TRUE(later.IsCompleted()) << "a fetched kind answers at once";
    EXPECT_EQ(later.Result(), first.Result());
    EXPECT_EQ(Module<>::Get<IPinningManager>().get(), static_cast<IPinningManager*>(_pinning.get()))
        << "the emote panel finds it by its interface";
    const auto fetches = Fetches();
    ASSERT_EQ(fetches.size(), 1u);
    ASSERT_TRUE(fetches[0]);
    EXPECT_EQ(fetches[0]->pin_type(), Kind::Emote);

    // Every kind has a list of its own.
    EXPECT_EQ(Read(Kind::Post), Ids{"post-1"});
    // Reading emotes again after posts shows that fetching one kind does not overwrite the other's
    // list. The total stays at two fetches, one for each kind.
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-wave", "emote-bow"}));
    EXPECT_EQ(Fetches().size(), 2u);
}

TEST_F(PinningTest, APinAppendsEvenADuplicateAndAnUnpinRemovesEveryOccurrence) {
    AnswerFetchWith(Answer("pinref_pinned_emotes"));
    AnswerPins();
    Connect();
    // This read comes first because a pin changes only a list that has already been fetched.
    ASSERT_EQ(Read(Kind::Emote), (Ids{"emote-wave", "emote-bow"}));

    Pin("emote-wave", Kind::Emote, false);
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-wave", "emote-bow", "emote-wave"}));
    Pin("emote-clap", Kind::Emote, false);
    // Before this call the list is wave, bow, wave, clap. Both waves go and the order of the rest
    // is kept, leaving bow, clap.
    Pin("emote-wave", Kind::Emote, true);
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-bow", "emote-clap"}));
    // An id that is not in the list changes nothing locally, yet the request is still sent and the
    // signal still raised, so both counts below reach 4.
    Pin("emote-none", Kind::Emote, true);
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-bow", "emote-clap"}));
    EXPECT_EQ(_pinStatusUpdates, 4);
    EXPECT_EQ(Fetches().size(), 1u) << "the list was kept in step, not fetched again";

    const auto pins = Pins();
    ASSERT_EQ(pins.size(), 4u);
    // Requests are in sending order: index 1 is the pin of emote-clap and index 2 the unpin of
    // emote-wave.
    ASSERT_TRUE(pins[2]);
    EXPECT_EQ(pins[2]->object_id()->str(), "emote-wave");
    EXPECT_EQ(pins[2]->object_type(), Kind::Emote);
    EXPECT_TRUE(pins[2]->unpin());
    EXPECT_FALSE(pins[1]->unpin());
}

TEST_F(PinningTest, TheParentIsSentForCommentsOnly) {
    AnswerPins();
    Connect();
    // A parent passed with a post or a showcase is dropped, and a comment without one leaves the
    // field absent instead of sending an empty string.
    const struct {
        Kind kind;
        std::optional<std::string> parent;
        const char* sent;  // null: no parent on the wire
    } cases[] = {
        {Kind::Comment, "post-9", "post-9"}, {Kind::Comment, std::nullopt, nullptr},
        {Kind::Post, "post-9", nullptr},     {Kind::Room, std::nullopt, nullptr},
        {Kind::Showcase, "post-9", nullptr},
    };
    for (const auto& c : cases)
        Pin("object-1", c.kind, false, c.parent);
    const auto pins = Pins();
    // This must stop the test on a mismatch, since the loop uses the same index for requests and
    // cases.
    ASSERT_EQ(pins.size(), std::size(cases));
    for (std::size_t i = 0; i < pins.size(); ++i) {
        ASSERT_TRUE(pins[i]);
        EXPECT_EQ(pins[i]->object_type(), cases[i].kind) << i;
        if (cases[i].sent) {
            ASSERT_TRUE(pins[i]->parent_id()) << i;
            EXPECT_EQ(pins[i]->parent_id()->str(), cases[i].sent);
        } else {
            EXPECT_FALSE(pins[i]->parent_id()) << i;
        }
    }
}

TEST_F(PinningTest, AChangeToAKindNeverReadLeavesItToTheNextFetch) {
    // The delay lets the pin below be answered while the fetch is still under way.
    AnswerFetchWith(Answer("pinref_pinned_emotes").After(200ms));
    AnswerPins();
    Connect();
    Pin("emote-old", Kind::Emote, true);
    EXPECT_TRUE(Fetches().empty()) << "an unpin reads nothing";

    auto read = _pinning->GetPinnedObjectsAsync(nullptr, Kind::Emote);
    Pin("emote-new", Kind::Emote, false);  // answered before the fetch
    // Proves the order the test depends on: the pin has finished and the read has not. The fetched
    // answer then becomes the list as it is, without emote-new being merged in.
    ASSERT_FALSE(read.IsCompleted());
    Finish(read);
    EXPECT_EQ(read.Result(), (Ids{"emote-wave", "emote-bow"})) << "the server's list stands";
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-wave", "emote-bow"}));
    // The signal follows a successful change even when there is no local list to update.
    EXPECT_EQ(_pinStatusUpdates, 2);
}

TEST_F(PinningTest, AFailedPinFailsItsTaskAndChangesNothing) {
    AnswerFetchWith(Answer("pinref_pinned_emotes"));
    _server.React(socket::ClientServiceType::User, kPinTag,
                  test::MainServer::Reaction::Error({.message = "too many pins"}));
    Connect();
    ASSERT_EQ(Read(Kind::Emote).size(), 2u);
    // Finish only waits; the server's error comes out when Result() is called on the returned
    // task.
    auto pin = Finish(_pinning->PinObjectAsync(nullptr, "emote-clap", Kind::Emote, false, std::nullopt));
    EXPECT_ANY_THROW(pin.Result());
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-wave", "emote-bow"}));
    EXPECT_EQ(_pinStatusUpdates, 0);
}

TEST_F(PinningTest, AFailedFetchIsKeptAsAnEmptyListUntilTheNextSession) {
    // The second, good answer shows whether the failure is kept: if the next read fetched again,
    // it would return two emotes instead of none.
    AnswerFetchWith(test::MainServer::Reaction::Error({.message = "pins offline"}));
    AnswerFetchWith(Answer("pinref_pinned_emotes"));
    AnswerPins();
    Connect();
    // A failed fetch does not reach the reader as an exception, because Read would rethrow it
    // here.
    EXPECT_EQ(Read(Kind::Emote), Ids{});
    EXPECT_EQ(Read(Kind::Emote), Ids{}) << "the empty list is kept";
    Pin("emote-clap", Kind::Emote, false);
    EXPECT_EQ(Read(Kind::Emote), Ids{"emote-clap"}) << "and kept in step like any other";
    EXPECT_EQ(Fetches().size(), 1u);

    // Ending the session drops the local list, emote-clap included. The same manager, not bound
    // again, then fetches afresh after Connect.
    _session->Disconnect();
    Connect();
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-wave", "emote-bow"}));
    EXPECT_EQ(Fetches().size(), 2u);
}

TEST_F(PinningTest, AFetchCutByTheSessionsEndLeavesTheNextSessionToFetchAgain) {
    // With no answer coming, only the disconnect can complete the two reads.
    AnswerFetchWith(test::MainServer::Reaction::Never());
    AnswerFetchWith(Answer("pinref_pinned_emotes"));
    Connect();
    auto first = _pinning->GetPinnedObjectsAsync(nullptr, Kind::Emote);
    auto waiting = _pinning->GetPinnedObjectsAsync(nullptr, Kind::Emote);
    // The request must have reached the server before the disconnect. Otherwise the first reaction
    // could be left unused and meet the next session's fetch.
    ASSERT_TRUE(RunUntil([&] { return Fetches().size() == 1; }));

    _session->Disconnect();
    // Both the read that started the fetch and the one waiting on it must complete, with an empty
    // list and no exception.
    Finish(first);
    Finish(waiting);
    EXPECT_EQ(first.Result(), Ids{});
    EXPECT_EQ(waiting.Result(), Ids{});

    Connect();
    // The empty result of the cut fetch must not carry over, so this read sends the second
    // request.
    EXPECT_EQ(Read(Kind::Emote), (Ids{"emote-wave", "emote-bow"}));
    EXPECT_EQ(Fetches().size(), 2u);
}

}  // namespace
}  // namespace ql
