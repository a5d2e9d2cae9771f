// The owned-room operations of the world directory and the user manager's
// owned-room bans, signed in against the loopback main server: its session
// metadata fills the real inventory with a known gold balance, the world
// service answers from fixtures, and what the client sent is read back with
// flatc, independently of our writers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/networking/ServerErrorException.h"
#include "app/signals/OwnedRoomCreated.h"
#include "app/signals/OwnedRoomDeleted.h"
#include "app/signals/OwnedRoomSubscriptionUpdated.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/users/User.h"
#include "model/users/UserManager.h"
#include "model/worlds/BannedUsersResult.h"
#include "model/worlds/OwnedRoom.h"
#include "model/worlds/WorldDirectoryManager.h"
#include "model/worlds/WorldInfo.h"
#include "net/Session.h"
#include "protocol/Socket_generated.h"
#include "protocol/World_generated.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/inventory/SignedInInventoryFixture.h"
#include "tests/model/worlds/WorldFixtures.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/support/MainServer.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace socket = fbs::networking::socket;
namespace world_socket = fbs::networking::socket::world;
using Tag = world_socket::AnyClientContent;
using Policy = OwnedRoomAccessPolicy;

// Has to match the gold in the session metadata, which SetUp checks once the inventory is filled.
// Expected balances are written relative to it: after a room for 250 the wallet holds 1000 - 250 =
// 750.
constexpr int32_t StartingGold = 1000;

// Signs in against the loopback server with the real inventory, user and world managers bound, and
// listens for the three owned-room signals. A case scripts the server's reactions, runs an
// operation to its end, then compares four things: the result or failure, the requests the server
// received, the gold balance, and the signals. Each listener notes its signal as it is raised, and
// two of them note the balance too, which is how the order of debit and signal can be checked
// afterwards.
class OwnedRoomRequestTest : public test::SignedInInventoryTest {
protected:
    // The order matters: login answer and session metadata are scripted and the managers bound
    // before connecting, because connecting is what fills the inventory from that metadata.
    void SetUp() override {
        // A fatal failure in a called function only returns from that function. The wrapper stops
        // this one as well, so no case runs on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(SignedInInventoryTest::SetUp());
        // Signed in as an object id, like the users the cases ban.
        _server.AnswerLoginsWith("5f0000000000000000000001");
        test::MainServer::SessionParts parts;
        parts.user = test::WorldFixture("owned_session_user");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        _users = BindNow<UserManager>();
        _worlds = BindNow<WorldDirectoryManager>();
        // The listener is named by object and method, and TearDown has to pass the same pair to
        // remove it.
        Signal<>::AddListener<OwnedRoomCreated>({this, &OwnedRoomRequestTest::OnCreated});
        Signal<>::AddListener<OwnedRoomDeleted>({this, &OwnedRoomRequestTest::OnDeleted});
        Signal<>::AddListener<OwnedRoomSubscriptionUpdated>({this, &OwnedRoomRequestTest::OnSubscription});

        ASSERT_NO_FATAL_FAILURE(ConnectAndFill());
        // Confirms the starting point, so that a changed session fixture is reported here and not
        // as a wrong debit in some case.
        ASSERT_EQ(Gold(), StartingGold);
        // Filling the inventory may count as updates too. Starting again from zero leaves just
        // those caused by the case itself.
        _updates = 0;
    }

    // The listeners point at this object, so they go first, before the base class takes down what
    // they read through Gold().
    void TearDown() override {
        Signal<>::RemoveListener<OwnedRoomCreated>({this, &OwnedRoomRequestTest::OnCreated});
        Signal<>::RemoveListener<OwnedRoomDeleted>({this, &OwnedRoomRequestTest::OnDeleted});
        Signal<>::RemoveListener<OwnedRoomSubscriptionUpdated>({this, &OwnedRoomRequestTest::OnSubscription});
        SignedInInventoryTest::TearDown();
    }

    // Releases the managers in the reverse order of their binding. Either may still be null when
    // SetUp stopped early.
    void UnbindOwn() override {
        if (_worlds)
            _worlds->Unbind();
        if (_users)
            _users->Unbind();
    }

    // -1 once the inventory is gone.
    int32_t Gold() const {
        // The check matters because one case drops the inventory and a signal handler still asks
        // for the balance afterwards. No real balance is negative, so -1 cannot be mistaken for an
        // empty wallet.
        return _inventory ? _inventory->GetItemCount(CurrencyType::Gold, std::nullopt) : -1;
    }

    // Starts the operation and drives the loop through RunUntil until it ends, so a case reads
    // like blocking code. An exception does not escape but lands in _failure, and a failed call
    // for an entry returns null. Each call sets _failure anew, so look at it before making the
    // next one.
    template <class T>
    T Call(std::function<base::Task<T>(std::shared_ptr<AsyncContext>)> call) {
        return test::CallToEnd<T>([this](auto done) { return RunUntil(done); }, std::move(call), _failure);
    }
    // Gives an operation without a result a dummy true, so that it can go through Call. An
    // exception from the inner task skips the co_return and reaches _failure the same way.
    void CallVoid(std::function<base::Task<>(std::shared_ptr<AsyncContext>)> call) {
        Call<bool>([call](std::shared_ptr<AsyncContext> ctx) -> base::Task<bool> {
            co_await call(ctx);
            co_return true;
        });
    }

    // Scripts the reaction before the request is made. Where several are scripted for one tag,
    // they are taken in order.
    void Answer(Tag tag, const std::string& fixture) { test::AnswerWorldRequest(_server, tag, fixture); }
    // A refusal reaches the caller as a ServerErrorException, unlike an answer that arrives but
    // cannot be used.
    void Refuse(Tag tag) { test::RefuseWorldRequest(_server, tag, "The room is not available."); }

    // The requests of the tag as flatc reads them, their content member only.
    std::vector<Json> Sent(Tag tag) const {
        std::vector<Json> decoded;
        // Keeps the order the server lists the frames in, which the cases rely on when they index
        // the result. A message without its content member makes at() throw, which fails the test
        // instead of yielding an empty entry.
        for (const auto& frame :
             _server.ReceivedOf(socket::ClientServiceType::World, static_cast<uint8_t>(tag)))
            decoded.push_back(
                test::DecodeWithFlatc(frame.payload, "World", "fbs.networking.socket.world.ClientContent")
                    .at("content"));
        return decoded;
    }

    // Meant for a single digit, which replaces the last character of the id: 3 gives the id ending
    // in 03 that the moderator and ban cases expect.
    std::shared_ptr<User> UserOf(int n, const std::string& name) {
        return _users->GetUser("5f000000000000000000000" + std::to_string(n), name, nullptr);
    }

    // Varies just what the cases differ in: audiences, moderators and price. The fixed values are
    // repeated in the expected request of the free-room case, so change both together.
    std::shared_ptr<WorldInfo> Create(std::vector<Policy> policies,
                                      std::vector<std::shared_ptr<User>> moderators, int32_t price) {
        return Call<std::shared_ptr<WorldInfo>>([=, this](auto) {
            return _worlds->CreateOwnedRoomAsync("w-harbor", "Ann's dock", "en", 24,
                                                 OwnedRoomAccess(policies), moderators, price,
                                                 "Quiet boats only", true);
        });
    }

    // Records the balance at the moment of the signal; reading it after the call could not tell a
    // debit before the signal from one after it.
    void OnCreated(const OwnedRoomCreated&) { _created.push_back(Gold()); }
    void OnDeleted(const OwnedRoomDeleted&) { ++_deleted; }
    void OnSubscription(const OwnedRoomSubscriptionUpdated& signal) {
        _subscriptions.push_back({signal.WorldInfo, Gold()});
    }

    std::shared_ptr<UserManager> _users;
    std::shared_ptr<WorldDirectoryManager> _worlds;
    // The exception of the latest Call or CallVoid, null if it succeeded.
    std::exception_ptr _failure;
    // The gold balance as each signal found it.
    std::vector<int32_t> _created;
    int _deleted = 0;
    // Keeps the entry the signal carried, so that a case can compare it by pointer with the one
    // the call returned.
    struct Subscription {
        std::shared_ptr<WorldInfo> info;
        int32_t goldWhenRaised;
    };
    std::vector<Subscription> _subscriptions;
};

// ---- Create -------------------------------------------------------------------

// A free room: every field goes out, the moderator list even when empty,
// and only the two ticked audiences; the wallet is not touched.
TEST_F(OwnedRoomRequestTest, AFreeRoomIsCreatedWithoutTouchingTheWallet) {
    Answer(Tag::CreateOwnedRoomRequest, "owned_create_answer");
    const auto info = Create({Policy::Everyone, Policy::MyCrew}, {}, 0);
    ASSERT_FALSE(_failure);

    const auto sent = Sent(Tag::CreateOwnedRoomRequest);
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole object, so an extra member fails as well as a missing one. The price of 0
    // and the unticked friends and followers do not appear in the request at all.
    EXPECT_EQ(sent[0], (Json{{"world_id", "w-harbor"},
                             {"title", "Ann's dock"},
                             {"language", "en"},
                             {"max_users", 24},
                             {"access", {{"all", true}, {"crew", true}}},
                             {"moderator_ids", Json::array()},
                             {"description", "Quiet boats only"},
                             {"requires_18_plus", true}}));

    EXPECT_EQ(Gold(), StartingGold);
    // Stricter than the balance alone: even an update that wrote the same 1000 again would be
    // counted.
    EXPECT_EQ(_updates, 0);
    EXPECT_EQ(_created, std::vector<int32_t>{StartingGold});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Id(), "w-harbor");
    EXPECT_EQ(info->Name(), "Ann's dock");
    ASSERT_TRUE(info->GetOwnedRoom());
    EXPECT_EQ(info->GetOwnedRoom()->Id(), "or-new");
    // The owner is the signed-in user's own object, not a second one with the same id, so code may
    // compare the two by pointer.
    EXPECT_EQ(info->GetOwnedRoom()->Owner(), _users->LocalUser());
}

// A paid room: the moderators' ids in the order given, and the gold is
// already lowered by the price when the signal is heard.
TEST_F(OwnedRoomRequestTest, APaidRoomLowersTheGoldByItsPriceBeforeTheSignal) {
    Answer(Tag::CreateOwnedRoomRequest, "owned_create_answer");
    const auto info = Create({Policy::Friends}, {UserOf(3, "cid"), UserOf(2, "bea")}, 250);
    ASSERT_FALSE(_failure);
    ASSERT_TRUE(info);

    const auto sent = Sent(Tag::CreateOwnedRoomRequest);
    ASSERT_EQ(sent.size(), 1u);
    // User 3 is given before user 2 and has to arrive that way; ids sorted on the way out would
    // fail here.
    EXPECT_EQ(sent[0].at("moderator_ids"), (Json{"5f0000000000000000000003", "5f0000000000000000000002"}));
    EXPECT_EQ(sent[0].at("access"), (Json{{"friends", true}}));
    EXPECT_EQ(sent[0].at("price"), 250);

    EXPECT_EQ(Gold(), StartingGold - 250);
    // One update means the price was taken in a single step. Together with the balance of 750 it
    // rules out a debit that is made and then corrected.
    EXPECT_EQ(_updates, 1);
    EXPECT_EQ(_created, std::vector<int32_t>{StartingGold - 250});
    // Other balances stay as they were.
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Bubbles, std::nullopt), 40);
}

// A confirmation the client cannot turn into an entry fails the call, and
// then nothing is debited or raised: listeners would otherwise refresh for a
// room the caller was told failed, and the wallet would be short for it.
TEST_F(OwnedRoomRequestTest, AnUnreadableOrRefusedCreationNeitherDebitsNorSignals) {
    struct Case {
        const char* name;
        bool invalidAnswer;
    };
    // The server takes its scripted reactions in this order.
    Answer(Tag::CreateOwnedRoomRequest, "owned_create_empty_answer");
    Answer(Tag::CreateOwnedRoomRequest, "owned_create_unreadable_answer");
    Refuse(Tag::CreateOwnedRoomRequest);
    const std::vector<Case> cases = {
        {"no world entry", true},
        {"entry without address", true},
        {"refused", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = Create({Policy::Everyone}, {}, 250);
        // Has to be fatal, because std::rethrow_exception must not be given a null pointer.
        ASSERT_TRUE(_failure);
        EXPECT_EQ(info, nullptr);
        // Tells the two kinds of failure apart: an answer that arrived but has no usable entry is
        // an invalid operation, a refusal is the server's own error.
        if (c.invalidAnswer)
            EXPECT_THROW(std::rethrow_exception(_failure), base::InvalidOperationException);
        else
            EXPECT_THROW(std::rethrow_exception(_failure), ServerErrorException);
        // Nothing is taken in advance and given back later: the balance is still 1000 and, as the
        // next line shows, no update was counted.
        EXPECT_EQ(Gold(), StartingGold);
        EXPECT_EQ(_updates, 0);
        EXPECT_TRUE(_created.empty());
    }
    // All three requests did go out, so these failures come from the answers and not from a check
    // made beforehand.
    EXPECT_EQ(Sent(Tag::CreateOwnedRoomRequest).size(), cases.size());
}

// Without a wallet to lower, a paid room is refused before the server can
// take any gold; a free one needs no wallet at all.
TEST_F(OwnedRoomRequestTest, APaidRoomNeedsTheInventoryBeforeAnythingIsSent) {
    Answer(Tag::CreateOwnedRoomRequest, "owned_create_answer");
    // Unbinding and dropping the inventory plays the part of a client without a wallet. From here
    // on Gold() returns -1.
    _inventory->Unbind();
    _inventory.reset();
    Create({Policy::Everyone}, {}, 250);
    ASSERT_TRUE(_failure);
    EXPECT_THROW(std::rethrow_exception(_failure), base::InvalidOperationException);
    // The failure alone would not show where it arose; the empty list proves that the request
    // never left the client.
    EXPECT_TRUE(Sent(Tag::CreateOwnedRoomRequest).empty());
    EXPECT_TRUE(_created.empty());

    // Uses the answer scripted at the start, which is still waiting because the first attempt sent
    // nothing.
    const auto info = Create({Policy::Everyone}, {}, 0);
    EXPECT_FALSE(_failure);
    EXPECT_TRUE(info);
    // Checks the count and not the balance, since the listener could only record -1 here.
    EXPECT_EQ(_created.size(), 1u);
}

// ---- Renew, cancel, delete ------------------------------------------------------

TEST_F(OwnedRoomRequestTest, ARenewalSendsTheRoomIdLowersTheGoldAndAnnouncesTheEntry) {
    Answer(Tag::RenewOwnedRoomRequest, "owned_renew_answer");
    const auto info =
        Call<std::shared_ptr<WorldInfo>>([&](auto) { return _worlds->RenewOwnedRoomAsync("or-dock", 100); });
    ASSERT_FALSE(_failure);

    EXPECT_EQ(Sent(Tag::RenewOwnedRoomRequest),
              (std::vector<Json>{{{"owned_room_id", "or-dock"}, {"price", 100}}}));
    EXPECT_EQ(Gold(), StartingGold - 100);
    ASSERT_EQ(_subscriptions.size(), 1u);
    EXPECT_EQ(_subscriptions[0].info, info) << "the signal carries the very entry returned";
    // The listener already saw 900, so whoever reacts to the signal by reading the wallet gets the
    // new balance.
    EXPECT_EQ(_subscriptions[0].goldWhenRaised, StartingGold - 100);
    ASSERT_TRUE(info && info->GetOwnedRoom());
    EXPECT_EQ(info->GetOwnedRoom()->Id(), "or-dock");
    EXPECT_TRUE(info->GetOwnedRoom()->WillAutoRenew());
}

// Two renewals in flight at once, answered in the reverse order: each
// debits its own price once, and each call gets its own answer.
TEST_F(OwnedRoomRequestTest, TwoRenewalsAtOnceEachDebitTheirOwnPrice) {
    // One scripted answer serves both requests of this case.
    Answer(Tag::RenewOwnedRoomRequest, "owned_renew_answer");
    _server.ReverseNextAnswers(2);
    int done = 0;
    std::vector<std::exception_ptr> failures;
    // Async::Run starts a renewal without waiting for it, so both are under way before the loop is
    // driven below. The price is captured by copy because the loop variable is gone by the time an
    // answer arrives.
    for (const int32_t price : {100, 30}) {
        Async::Run([&, price](std::shared_ptr<AsyncContext>) -> base::Task<> {
            // Catches here so that the counter below is raised after a failure too; otherwise the
            // wait for two would go on until it gave up, hiding the real error.
            try {
                co_await _worlds->RenewOwnedRoomAsync("or-dock", price);
            } catch (...) {
                failures.push_back(std::current_exception());
            }
            ++done;
        });
    }
    ASSERT_TRUE(RunUntil([&] { return done == 2; }));
    EXPECT_TRUE(failures.empty());
    // 1000 - 100 - 30 = 870. Charging one of the prices twice would give 800 or 940 instead.
    EXPECT_EQ(Gold(), StartingGold - 130);
    EXPECT_EQ(_subscriptions.size(), 2u);
    const auto sent = Sent(Tag::RenewOwnedRoomRequest);
    ASSERT_EQ(sent.size(), 2u);
    // Just the answers are reversed; the requests arrive in the order they were started, 100 and
    // then 30.
    EXPECT_EQ(sent[0].at("price"), 100);
    EXPECT_EQ(sent[1].at("price"), 30);
}

// A free renewal is announced without touching the wallet; an answer
// without the entry and a refusal debit nothing and announce nothing.
TEST_F(OwnedRoomRequestTest, OnlyAConfirmedPaidRenewalDebits) {
    // The reactions are taken in the order of the cases below: a good answer, one without its
    // entry, and a refusal.
    Answer(Tag::RenewOwnedRoomRequest, "owned_renew_answer");
    Answer(Tag::RenewOwnedRoomRequest, "owned_renew_empty_answer");
    Refuse(Tag::RenewOwnedRoomRequest);
    enum class Outcome { Renewed, Unreadable, Refused };
    struct Case {
        const char* name;
        int32_t price;
        Outcome outcome;
        // A running total, because the list of signals is not cleared between cases. The free
        // renewal raises the first one, and the two failures have to leave it at 1.
        std::size_t signals;
    };
    const std::vector<Case> cases = {
        {"free", 0, Outcome::Renewed, 1},
        {"no world entry", 100, Outcome::Unreadable, 1},
        {"refused", 100, Outcome::Refused, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = Call<std::shared_ptr<WorldInfo>>(
            [&](auto) { return _worlds->RenewOwnedRoomAsync("or-dock", c.price); });
        // The free case must succeed, while the two at 100 must fail with different exception
        // types, as for creations.
        switch (c.outcome) {
            case Outcome::Renewed:
                EXPECT_FALSE(_failure);
                EXPECT_TRUE(info);
                break;
            case Outcome::Unreadable:
                ASSERT_TRUE(_failure);
                EXPECT_THROW(std::rethrow_exception(_failure), base::InvalidOperationException);
                break;
            case Outcome::Refused:
                ASSERT_TRUE(_failure);
                EXPECT_THROW(std::rethrow_exception(_failure), ServerErrorException);
                break;
        }
        // Holds for all three cases for different reasons: the first costs 0, and the other two
        // are never confirmed.
        EXPECT_EQ(Gold(), StartingGold);
        EXPECT_EQ(_updates, 0);
        EXPECT_EQ(_subscriptions.size(), c.signals);
    }
}

// Two cancellations in a row: the first is confirmed with an entry, the second gets an answer
// without one and has to fail.
TEST_F(OwnedRoomRequestTest, ACancellationAnnouncesTheEntryAndNeverTouchesTheWallet) {
    Answer(Tag::CancelOwnedRoomRequest, "owned_cancel_answer");
    Answer(Tag::CancelOwnedRoomRequest, "owned_cancel_empty_answer");
    const auto info =
        Call<std::shared_ptr<WorldInfo>>([&](auto) { return _worlds->CancelOwnedRoomAsync("or-dock"); });
    ASSERT_FALSE(_failure);
    EXPECT_EQ(Sent(Tag::CancelOwnedRoomRequest), (std::vector<Json>{{{"owned_room_id", "or-dock"}}}));
    ASSERT_EQ(_subscriptions.size(), 1u);
    // Pointer equality again: listener and caller share one entry, so they cannot drift apart.
    EXPECT_EQ(_subscriptions[0].info, info);
    ASSERT_TRUE(info && info->GetOwnedRoom());
    // The answer brings the room back with renewal switched off. The room itself is still there,
    // which sets a cancellation apart from a deletion.
    EXPECT_FALSE(info->GetOwnedRoom()->WillAutoRenew());

    Call<std::shared_ptr<WorldInfo>>([&](auto) { return _worlds->CancelOwnedRoomAsync("or-dock"); });
    ASSERT_TRUE(_failure);
    EXPECT_THROW(std::rethrow_exception(_failure), base::InvalidOperationException);
    // Still the one signal from the first call, so the unusable answer announced nothing.
    EXPECT_EQ(_subscriptions.size(), 1u);
    EXPECT_EQ(Gold(), StartingGold);
    EXPECT_EQ(_updates, 0);
}

// A deletion returns no entry, so the signal count is what separates the accepted call from the
// refused one.
TEST_F(OwnedRoomRequestTest, ADeletionIsAnnouncedOnlyOnceTheServerAccepted) {
    Answer(Tag::DeleteOwnedRoomRequest, "owned_delete_answer");
    Refuse(Tag::DeleteOwnedRoomRequest);
    CallVoid([&](auto ctx) { return _worlds->DeleteOwnedRoomAsync(ctx, "or-dock"); });
    ASSERT_FALSE(_failure);
    EXPECT_EQ(_deleted, 1);
    CallVoid([&](auto ctx) { return _worlds->DeleteOwnedRoomAsync(ctx, "or-gone"); });
    EXPECT_TRUE(_failure);
    // Unchanged after the refusal, so listeners do not drop a room that the server still keeps.
    EXPECT_EQ(_deleted, 1);
    // Both ids reached the server, in order; the second deletion failed there and was not held
    // back by the client.
    EXPECT_EQ(Sent(Tag::DeleteOwnedRoomRequest),
              (std::vector<Json>{{{"owned_room_id", "or-dock"}}, {{"owned_room_id", "or-gone"}}}));
    EXPECT_EQ(Gold(), StartingGold);
}

// ---- Bans -----------------------------------------------------------------------

TEST_F(OwnedRoomRequestTest, ABanAndAnUnbanGoOutAsTheirOwnRequests) {
    Answer(Tag::BanUserRequest, "owned_ban_answer");
    Answer(Tag::UnbanUserRequest, "owned_unban_answer");
    CallVoid([&](auto) { return _users->BanUserAsync(true, "w-harbor", std::string("or-dock"), "u-9"); });
    ASSERT_FALSE(_failure);
    // Without a room id the member is missing from the request, not sent as an empty string, as
    // the expected unban below shows.
    CallVoid([&](auto) { return _users->BanUserAsync(false, "w-harbor", std::nullopt, "u-9"); });
    ASSERT_FALSE(_failure);
    EXPECT_EQ(
        Sent(Tag::BanUserRequest),
        (std::vector<Json>{{{"world_id", "w-harbor"}, {"owned_room_id", "or-dock"}, {"user_id", "u-9"}}}));
    EXPECT_EQ(Sent(Tag::UnbanUserRequest),
              (std::vector<Json>{{{"world_id", "w-harbor"}, {"user_id", "u-9"}}}));
}

// An entry without its user keeps its place as none; the cursor travels
// back as the next request's page id.
TEST_F(OwnedRoomRequestTest, TheBannedUsersPageKeepsEveryPositionAndItsCursor) {
    // The first answer holds three entries and a cursor, the second is the empty last page without
    // one.
    Answer(Tag::GetBannedUsersRequest, "owned_banned_answer");
    Answer(Tag::GetBannedUsersRequest, "owned_banned_last_answer");
    const auto first = Call<std::shared_ptr<BannedUsersResult>>([&](auto) {
        return _users->GetOwnedRoomBannedUsersAsync("w-harbor", std::string("or-dock"), std::nullopt);
    });
    ASSERT_FALSE(_failure);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->Users().size(), 3u);
    ASSERT_TRUE(first->Users()[0]);
    EXPECT_EQ(first->Users()[0]->Name(), "bea");
    // The gap stays in the list, so code walking the users has to expect null entries.
    EXPECT_EQ(first->Users()[1], nullptr);
    ASSERT_TRUE(first->Users()[2]);
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_users->TryGetUser("5f0000000000000000000003", cached));
    // The listed user is the cache's own object, so later changes to it are seen through this page
    // as well.
    EXPECT_EQ(first->Users()[2], cached);
    EXPECT_EQ(first->NextPageId(), "page-2");

    // Reads the cursor out of its optional, which the check just above has compared with "page-2".
    const auto last = Call<std::shared_ptr<BannedUsersResult>>([&](auto) {
        return _users->GetOwnedRoomBannedUsersAsync("w-harbor", std::string("or-dock"), *first->NextPageId());
    });
    ASSERT_FALSE(_failure);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->Users().empty());
    // A missing cursor marks the end of the list. The empty page alone is not the sign to go by.
    EXPECT_EQ(last->NextPageId(), std::nullopt);

    // The first request was made without a page id and leaves the member out; the second repeats
    // the same world and room and adds the cursor.
    EXPECT_EQ(
        Sent(Tag::GetBannedUsersRequest),
        (std::vector<Json>{{{"world_id", "w-harbor"}, {"owned_room_id", "or-dock"}},
                           {{"world_id", "w-harbor"}, {"owned_room_id", "or-dock"}, {"page_id", "page-2"}}}));
}

}  // namespace
}  // namespace ql
