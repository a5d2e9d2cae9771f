// Referrals: the deferred referral link of a new install, the inviter over
// the loopback main server's HTTP endpoint, and the invite requests and
// reward claims over the signed-in session.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/AppCommandScheduler.h"
#include "app/networking/ConnectionErrorException.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/modules/ModuleInjector.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/GameItem.h"
#include "model/items/Item.h"
#include "model/users/ReferralRewardClaimed.h"
#include "model/users/Referrals.h"
#include "model/users/UserManager.h"
#include "platform/analytics/AnalyticsManager.h"
#include "platform/analytics/AttributionDeeplinkResolved.h"
#include "protocol/Http_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "social/events/BackpackManager.h"
#include "tests/model/items/TestDescriptorProvider.h"
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace invite = fbs::networking::socket::user::invite;
namespace user_socket = fbs::networking::socket::user;
namespace http = fbs::networking::http;
using Clock = std::chrono::steady_clock;

// Runs the referral model against the loopback main server, from the plain arithmetic of a status
// up to claims that reach the inventory. A test usually scripts the server's answer, connects if
// the request goes over the session, turns the engine through Finish until the task ends, then
// reads back what the server received. InviteTag ties a request type to the union tag under which
// AnswerInvite scripts the reply and Sent finds the request. The link tests raise
// AttributionDeeplinkResolved through Resolve instead. ReferralClaimTest puts the inventory,
// backpack, analytics and command modules on top of the same fixture.
template <class Request>
constexpr uint8_t InviteTag();
// The primary template has no body, so a request type used without its own specialisation breaks
// the build instead of matching a wrong tag. A new invite request therefore needs its
// specialisation here first.
template <>
constexpr uint8_t InviteTag<invite::GetInviteStatusRequest>() {
    return static_cast<uint8_t>(user_socket::AnyClientContent::invite_GetInviteStatusRequest);
}
template <>
constexpr uint8_t InviteTag<invite::GetInviteGiftsRequest>() {
    return static_cast<uint8_t>(user_socket::AnyClientContent::invite_GetInviteGiftsRequest);
}
template <>
constexpr uint8_t InviteTag<invite::CreateInviteLinkRequest>() {
    return static_cast<uint8_t>(user_socket::AnyClientContent::invite_CreateInviteLinkRequest);
}
template <>
constexpr uint8_t InviteTag<invite::GetUserInvitesRequest>() {
    return static_cast<uint8_t>(user_socket::AnyClientContent::invite_GetUserInvitesRequest);
}
template <>
constexpr uint8_t InviteTag<invite::ClaimReferralRewardRequest>() {
    return static_cast<uint8_t>(user_socket::AnyClientContent::invite_ClaimReferralRewardRequest);
}

// Just the threshold varies; the cases below depend on counts alone, so a null reward is enough.
ReferralReward RewardAt(uint32_t awardsAt) {
    return ReferralReward("rw", nullptr, awardsAt, false);
}

// Covers the edges as well as the middle: no rewards give a maximum of 0, which 0 recruits already
// meet, and 7 recruits against a last reward at 5 still count as all recruited, with the maximum
// staying 5.
TEST(ReferralStatusModel, TheLastRewardSetsHowManyRecruitsAreWanted) {
    const struct {
        uint32_t recruited;
        std::vector<uint32_t> awardsAt;
        uint32_t max;
        bool all;
    } cases[] = {
        {0, {}, 0, true},        {3, {1, 3, 5}, 5, false}, {5, {1, 3, 5}, 5, true},
        {7, {1, 3, 5}, 5, true}, {0, {2}, 2, false},
    };
    for (const auto& c : cases) {
        std::vector<ReferralReward> rewards;
        for (const auto at : c.awardsAt)
            rewards.push_back(RewardAt(at));
        // The vector is built afresh for each case, so it can be moved into the status.
        const ReferralStatus status(c.recruited, std::move(rewards));
        EXPECT_EQ(status.MaxRecruits(), c.max) << c.recruited << " of " << c.awardsAt.size();
        EXPECT_EQ(status.AllRecruited(), c.all) << c.recruited << " of " << c.awardsAt.size();
    }
}

// Holds the user and referral managers on top of the signed-in fixture. No session exists until a
// test calls Connect, which lets the link and inviter tests run as a new install would.
class ReferralsTest : public test::SignedInTest {
protected:
    void SetUp() override {
        // The base comes first: BindNow needs the engine and the core modules it sets up.
        SignedInTest::SetUp();
        _users = BindNow<UserManager>();
        _referrals = BindNow<ReferralsManager>();
    }
    // Called by the base TearDown while session, HTTP and settings are still bound. The order is
    // the reverse of SetUp.
    void UnbindOwn() override {
        _referrals->Unbind();
        _users->Unbind();
    }

    template <class T>
    base::Task<T> Finish(base::Task<T> task) {
        // An EXPECT, so after the default ten-second limit the test goes on with an unfinished
        // task. The task itself is returned, not its result, so that a caller can check for a
        // failure as well as a value.
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }
    static void Resolve(const std::string& url, std::optional<std::string> passthrough) {
        // The signal is global, so it reaches whichever manager is bound at that moment; nothing
        // has to be passed in.
        Signal<>::Dispatch(AttributionDeeplinkResolved{url, std::move(passthrough)});
    }
    // The referral code answered, or "<none>".
    static std::string CodeOf(const base::Task<std::shared_ptr<const ReferralDeeplinkInfo>>& task) {
        const auto info = task.Result();
        return info ? info->ReferralCode : std::string("<none>");
    }

    template <class Request>
    void AnswerInvite(const std::string& fixture) {
        // Reactions are matched by service and request tag. Answers scripted for the same tag are
        // used in the order they were added, which the status test relies on.
        _server.React(socket::ClientServiceType::User, InviteTag<Request>(),
                      test::MainServer::Reaction::Answer(socket::ServerServiceType::User,
                                                         test::UserFixtureBytes(fixture)));
    }
    template <class Request>
    std::vector<const Request*> Sent() {
        // The returned pointers look into the payloads held by this member, so the next call to
        // Sent, for whatever request type, leaves earlier pointers dangling. An entry is null if
        // the union holds another type, hence the checks before use.
        _received = _server.ReceivedOf(socket::ClientServiceType::User, InviteTag<Request>());
        std::vector<const Request*> requests;
        for (const auto& received : _received)
            requests.push_back(flatbuffers::GetRoot<user_socket::ClientContent>(received.payload.data())
                                   ->template content_as<Request>());
        return requests;
    }

    std::shared_ptr<UserManager> _users;
    std::shared_ptr<ReferralsManager> _referrals;
    // Keeps the received bytes alive for the pointers Sent hands out.
    std::vector<test::MainServer::Received> _received;
};

// --- The deferred referral link ------------------------------------------------

TEST_F(ReferralsTest, AReferralLinkWithinTheTimeOutGivesItsCodeAndTheFirstAnswerStands) {
    auto info = _referrals->GetDeeplinkInfoAsync();
    // A condition that is never true simply runs the engine for the given time. 300 ms is well
    // short of the time-out, so the task must still be open.
    RunUntil([] { return false; }, 300ms);
    ASSERT_FALSE(info.IsCompleted()) << "it waits for the link";
    // The code comes from the passthrough, not from the URL: the query string is ignored and
    // "ann-7" is the answer.
    Resolve("https://go.quillmar.example/referral?utm=x", "ann-7");
    Finish(info);
    EXPECT_EQ(CodeOf(info), "ann-7");

    Resolve("https://go.quillmar.example/referral", "bea-2");
    auto again = _referrals->GetDeeplinkInfoAsync();
    ASSERT_TRUE(again.IsCompleted());
    // Compares the pointers, so the later call must give the very same info object and not merely
    // an equal one.
    EXPECT_EQ(again.Result(), info.Result()) << "a later link changes nothing";
}

TEST_F(ReferralsTest, ALinkThatCarriesNoReferralAnswersNoneAtOnce) {
    const struct {
        const char* url;
        std::optional<std::string> passthrough;
        const char* code;
    } cases[] = {
        {"https://go.quillmar.example/room/r-1", "ann-7", "<none>"},
        {"quillmar://go.quillmar.example/referrals", "ann-7", "<none>"},
        {"https://www.example.test/referral", "ann-7", "<none>"},
        {"https://go.quillmar.example/referral", std::nullopt, "<none>"},
        {"https://go.quillmar.example/referral", "", "<none>"},
        {"quillmar://go.quillmar.example/referral", "cid-1", "cid-1"},
        {"https://quillmar.attribution.quillmar.example/referral", "dan-4", "<none>"},
    };
    for (const auto& c : cases) {
        // The first answer stands for the life of a binding, so each case needs a newly bound
        // manager; otherwise the first row would decide all the others.
        _referrals->Unbind();
        _referrals = BindNow<ReferralsManager>();
        Resolve(c.url, c.passthrough);
        auto info = _referrals->GetDeeplinkInfoAsync();
        // No frame runs between the link and this check, so the answer has to be ready when asked
        // for.
        ASSERT_TRUE(info.IsCompleted()) << c.url << " waited for the time-out";
        EXPECT_EQ(CodeOf(info), c.code) << c.url;
    }
}

TEST_F(ReferralsTest, WithoutALinkTheAnswerIsNoneAfterTheTimeOutAndALateLinkIsIgnored) {
    const auto start = Clock::now();
    auto info = _referrals->GetDeeplinkInfoAsync();
    // Together with the check on the elapsed time below, this brackets the wait from beneath:
    // still open after 1500 ms, and not finished before 1900 ms.
    RunUntil([] { return false; }, 1500ms);
    ASSERT_FALSE(info.IsCompleted());
    Finish(info);
    // Only a lower bound is set here; the upper one is the limit inside Finish, which leaves room
    // for a slow machine.
    EXPECT_GE(Clock::now() - start, 1900ms);
    EXPECT_EQ(CodeOf(info), "<none>");

    // The time-out has settled the answer as none, so even a valid link can no longer change it.
    Resolve("https://go.quillmar.example/referral", "ann-7");
    auto late = _referrals->GetDeeplinkInfoAsync();
    ASSERT_TRUE(late.IsCompleted());
    EXPECT_EQ(CodeOf(late), "<none>");
}

TEST_F(ReferralsTest, ACallerCancelledWhileWaitingGetsNoneAndSoDoesEveryLaterCall) {
    std::optional<base::Task<std::shared_ptr<const ReferralDeeplinkInfo>>> info;
    const auto caller = Async::Run([&](AsyncContext::Ptr) -> base::Task<> {
        // The ask is made inside the Async::Run body so that it belongs to that caller's context;
        // cancelling the caller then reaches the wait. The task is kept outside so the test can
        // look at it after the caller is gone.
        info = _referrals->GetDeeplinkInfoAsync();
        co_await *info;
    });
    RunUntil([] { return false; }, 100ms);
    ASSERT_TRUE(info && !info->IsCompleted());
    const auto start = Clock::now();
    caller->Cancel();
    Finish(*info);
    // One second lies clearly below the time-out, so finishing within it shows that the cancel
    // ended the wait and not the clock.
    EXPECT_LT(Clock::now() - start, 1s) << "the cancel ends the wait";
    EXPECT_EQ(CodeOf(*info), "<none>");

    Resolve("https://go.quillmar.example/referral", "ann-7");
    // The cancelled ask settled the answer for good: the link that came afterwards is not picked
    // up and no new wait starts.
    auto later = _referrals->GetDeeplinkInfoAsync();
    ASSERT_TRUE(later.IsCompleted());
    EXPECT_EQ(CodeOf(later), "<none>");
}

TEST_F(ReferralsTest, OnceASessionBeganThereIsNoReferral) {
    // Connecting before the link arrives is the point: the same link and passthrough give "ann-7"
    // without a session.
    Connect();
    Resolve("https://go.quillmar.example/referral", "ann-7");
    auto info = _referrals->GetDeeplinkInfoAsync();
    ASSERT_TRUE(info.IsCompleted());
    EXPECT_EQ(CodeOf(info), "<none>");
}

TEST_F(ReferralsTest, UnloadingEndsAWaitingAskCancelled) {
    auto info = _referrals->GetDeeplinkInfoAsync();
    RunUntil([] { return false; }, 50ms);
    _referrals->Unbind();
    Finish(info);
    // Unbinding differs from a cancelled caller: there the task ends with none, here it ends
    // cancelled and reading the result throws.
    EXPECT_THROW(info.Result(), base::OperationCanceledException);
    // UnbindOwn will unbind the manager again in TearDown, so a bound one is put back.
    _referrals = BindNow<ReferralsManager>();
}

// --- Who invited a new user ------------------------------------------------------

TEST_F(ReferralsTest, TheInviterComesAsACachedUserAfterTheDescriptorsReachTheProvider) {
    const auto provider = std::make_shared<test::TestDescriptorProvider>();
    // The provider must be registered before the request, since the descriptors in the answer are
    // handed to it while the answer is processed.
    ModuleInjector::RegisterModule(provider);
    _server.Enqueue(test::MainServer::Reply::FlatBuffer(test::UserFixtureBytes("pinref_referral_info")));
    auto info = Finish(_referrals->GetReferralInfoAsync("ann-7")).Result();
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->Inviter);
    EXPECT_EQ(info->Inviter->Name(), "ann");
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_users->TryGetUser("5f00000000000000000000a7", cached));
    // The same object, not a copy: the inviter goes through the user manager's cache, so other
    // holders of that user share it.
    EXPECT_EQ(cached, info->Inviter);
    ASSERT_TRUE(info->Reward);
    EXPECT_EQ(info->Reward->Id, "emote-wave");
    EXPECT_TRUE(provider->cache.count("bg-referral"));

    const auto requests = _server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Checked first because the body is decoded as an HTTPRequest further down, which only makes
    // sense for an envelope.
    ASSERT_TRUE(requests[0].isEnvelope);
    EXPECT_EQ(requests[0].contentKind,
              static_cast<uint8_t>(http::HTTPRequestContent::GetReferralInfoRequest));
    const auto* request =
        flatbuffers::GetRoot<http::HTTPRequest>(requests[0].body.data())->content_as_GetReferralInfoRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->referral_code()->str(), "ann-7");
    EXPECT_FALSE(requests[0].sessionToken) << "it works before sign-in";
}

TEST_F(ReferralsTest, AnAnswerWithoutInviterIsNoneAndNoAnswerFails) {
    const auto provider = std::make_shared<test::TestDescriptorProvider>();
    ModuleInjector::RegisterModule(provider);
    // Four different answers that all mean "no inviter": the task succeeds with a null result.
    // Failing is kept for the case below, where no answer arrives at all.
    const struct {
        const char* name;
        test::MainServer::Reply reply;
    } none[] = {
        {"error response", test::MainServer::Reply::ErrorResponse("no such code")},
        {"404", test::MainServer::Reply::Status(404)},
        {"empty 200", test::MainServer::Reply::EmptyOk()},
        {"no inviter",
         test::MainServer::Reply::FlatBuffer(test::UserFixtureBytes("pinref_referral_no_inviter"))},
    };
    for (const auto& c : none) {
        _server.Enqueue(c.reply);
        auto info = Finish(_referrals->GetReferralInfoAsync("zed-0"));
        ASSERT_TRUE(info.IsCompletedSuccessfully()) << c.name;
        EXPECT_FALSE(info.Result()) << c.name;
    }
    // Only the last reply carries a fixture, so this descriptor comes from the answer that had no
    // inviter.
    EXPECT_TRUE(provider->cache.count("bg-lonely")) << "the descriptors are taken even without inviter";

    // Shortens the wait for the silent reply, which can end only by timing out.
    _http->SetTimeout(300ms);
    _server.Enqueue(test::MainServer::Reply::Drop());
    _server.Enqueue(test::MainServer::Reply::NoAnswer());
    // The names follow the order of the two queued replies, so a failure message points at the
    // right one.
    for (const char* name : {"dropped", "silent"}) {
        auto info = Finish(_referrals->GetReferralInfoAsync("zed-0"));
        EXPECT_THROW(info.Result(), ConnectionErrorException) << name;
    }
}

// --- The signed-in user's invitations -------------------------------------------

TEST_F(ReferralsTest, TheStatusGiftsAndInvitedUsersAreReadFromTheSession) {
    AnswerInvite<invite::GetInviteStatusRequest>("pinref_invite_status");
    AnswerInvite<invite::GetInviteGiftsRequest>("pinref_invite_gifts");
    // The second status answer for the same tag; it serves the second status call, while the gifts
    // answer between them has its own tag and does not disturb the order.
    AnswerInvite<invite::GetInviteStatusRequest>("pinref_invite_status_none");
    AnswerInvite<invite::GetUserInvitesRequest>("pinref_user_invites");
    Connect();

    const auto status = Finish(_referrals->GetReferralStatusAsync()).Result();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->NumRecruited, 3u);
    ASSERT_EQ(status->Rewards.size(), 3u);
    EXPECT_EQ(status->Rewards[0].Id, "rw-1");
    EXPECT_TRUE(status->Rewards[0].IsClaimed);
    ASSERT_TRUE(status->Rewards[0].Reward);
    EXPECT_EQ(status->Rewards[0].Reward->Id, "emote-wave");
    // An entry may lack its reward item, so the pointer has to be checked before use.
    EXPECT_FALSE(status->Rewards[1].Reward);
    EXPECT_FALSE(status->Rewards[1].IsClaimed);
    EXPECT_EQ(status->Rewards[2].Reward->Amount, 500);
    // The last threshold is 5 and 3 are recruited, so the status is not complete.
    EXPECT_EQ(status->MaxRecruits(), 5u);
    EXPECT_FALSE(status->AllRecruited());

    // An answer without a status is a null result, not a failure.
    EXPECT_FALSE(Finish(_referrals->GetReferralStatusAsync()).Result());

    const auto gifts = Finish(_referrals->GetInviteGiftsAsync()).Result();
    ASSERT_EQ(gifts.size(), 2u);
    ASSERT_EQ(gifts[0]->Rewards.size(), 2u);
    EXPECT_EQ(gifts[0]->Rewards[0].Id, "emote-wave");
    EXPECT_EQ(gifts[0]->Rewards[1].Amount, 100);
    // A gift without items stays in the list with an empty vector, so positions match the answer.
    EXPECT_TRUE(gifts[1]->Rewards.empty());

    const auto invites = Finish(_referrals->GetUserInvitesAsync()).Result();
    ASSERT_EQ(invites.Recruited.size(), 2u);
    ASSERT_EQ(invites.Pending.size(), 1u);
    EXPECT_EQ(invites.Recruited[1]->Name(), "cid");
    EXPECT_EQ(invites.Pending[0]->Name(), "dan");
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_users->TryGetUser("5f00000000000000000000b2", cached));
    EXPECT_EQ(cached, invites.Recruited[0]);
    // Both status calls went to the server; the first answer was not kept and reused.
    EXPECT_EQ(Sent<invite::GetInviteStatusRequest>().size(), 2u);
}

TEST_F(ReferralsTest, AnInviteLinkCarriesTheGiftsItemsInOrderOrNone) {
    AnswerInvite<invite::GetInviteGiftsRequest>("pinref_invite_gifts");
    AnswerInvite<invite::CreateInviteLinkRequest>("pinref_invite_link");
    Connect();
    const auto gifts = Finish(_referrals->GetInviteGiftsAsync()).Result();
    ASSERT_EQ(gifts.size(), 2u);

    EXPECT_EQ(Finish(_referrals->GetInviteLinkAsync(gifts[0])).Result(),
              "https://go.quillmar.example/referral?code=ann-7");
    // No gift is allowed. The request is still sent, with an empty rewards vector in place of the
    // gift's items.
    Finish(_referrals->GetInviteLinkAsync(nullptr));
    const auto sent = Sent<invite::CreateInviteLinkRequest>();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_TRUE(sent[0] && sent[0]->rewards());
    ASSERT_EQ(sent[0]->rewards()->size(), 2u);
    EXPECT_EQ(sent[0]->rewards()->Get(0)->id()->str(), "emote-wave");
    // Order matters: the second item sent is the gift's second item, with its amount of 100
    // unchanged.
    EXPECT_EQ(sent[0]->rewards()->Get(1)->id()->str(), "Gold");
    EXPECT_EQ(sent[0]->rewards()->Get(1)->amount(), 100);
    ASSERT_TRUE(sent[1] && sent[1]->rewards()) << "the server requires the vector";
    EXPECT_EQ(sent[1]->rewards()->size(), 0u);
}

TEST_F(ReferralsTest, AFailedInviteRequestReachesTheCaller) {
    _server.React(socket::ClientServiceType::User, InviteTag<invite::GetInviteStatusRequest>(),
                  test::MainServer::Reaction::Error({.message = "invites offline"}));
    Connect();
    // Finish does not throw on a failed task; the error comes out when the result is read.
    auto status = Finish(_referrals->GetReferralStatusAsync());
    EXPECT_ANY_THROW(status.Result());
}

// --- Claiming a reward ------------------------------------------------------------

class ReferralClaimTest : public ReferralsTest {
protected:
    void SetUp() override {
        ReferralsTest::SetUp();
        // Registered before the managers are bound, so the provider is there from the moment they
        // start.
        ModuleInjector::RegisterModule(_provider);
        _analytics = BindNow<AnalyticsManager>();
        _backpack = BindNow<BackpackManager>();
        _inventory = BindNow<InventoryManager>();
        _commands = BindNow<AppCommandScheduler>();
        Signal<>::AddListener<ReferralRewardClaimed>({this, &ReferralClaimTest::OnClaimed});
    }
    void UnbindOwn() override {
        // Must name the same object and method as in SetUp to take the listener off. It goes
        // first, so no signal reaches the fixture while its modules are being unbound.
        Signal<>::RemoveListener<ReferralRewardClaimed>({this, &ReferralClaimTest::OnClaimed});
        _commands->Unbind();
        _inventory->Unbind();
        _backpack->Unbind();
        _analytics->Unbind();
        ReferralsTest::UnbindOwn();
    }

    // Sums the counts over all matching entries, so the total is right whether the item lies in
    // one stack or several.
    int32_t Waves() const {
        int32_t count = 0;
        for (const auto& [key, item] : _inventory->Items())
            if (item->DescriptorId() == "emote-wave")
                count += item->Count();
        return count;
    }
    void OnClaimed(const ReferralRewardClaimed&) { ++_claims; }

    std::shared_ptr<test::TestDescriptorProvider> _provider =
        std::make_shared<test::TestDescriptorProvider>();
    std::shared_ptr<AnalyticsManager> _analytics;
    std::shared_ptr<BackpackManager> _backpack;
    std::shared_ptr<InventoryManager> _inventory;
    std::shared_ptr<AppCommandScheduler> _commands;
    int _claims = 0;
};

TEST_F(ReferralClaimTest, AGrantedItemIsAddedShownAndCountedOffTheBadge) {
    AnswerInvite<invite::ClaimReferralRewardRequest>("pinref_claim_reward");
    Connect();
    // One claim has four visible effects, checked below: the item is in the inventory, a popup
    // command is queued and logged, and the signal is raised once.
    const auto status = Finish(_referrals->ClaimReferralRewardAsync("rw-1")).Result();
    ASSERT_TRUE(status);
    ASSERT_EQ(status->Rewards.size(), 1u);
    EXPECT_TRUE(status->Rewards[0].IsClaimed);
    EXPECT_EQ(Waves(), 1);
    EXPECT_EQ(_commands->QueuedCount(), 1u);
    EXPECT_TRUE(_log.Contains("Command.Schedule.OpenRewardPopup"));
    EXPECT_EQ(_claims, 1);

    const auto sent = Sent<invite::ClaimReferralRewardRequest>();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0]);
    EXPECT_EQ(sent[0]->id()->str(), "rw-1");
}

// The counterpart of the granted claim: the status still comes back, but without an item there is
// nothing to add, show or announce.
TEST_F(ReferralClaimTest, AClaimAnsweredWithoutAnItemOnlyReturnsTheStatus) {
    AnswerInvite<invite::ClaimReferralRewardRequest>("pinref_claim_no_reward");
    Connect();
    const auto claim = Finish(_referrals->ClaimReferralRewardAsync("rw-1"));
    ASSERT_TRUE(claim.IsCompletedSuccessfully());
    ASSERT_TRUE(claim.Result());
    EXPECT_EQ(claim.Result()->NumRecruited, 3u);
    EXPECT_EQ(Waves(), 0);
    EXPECT_EQ(_commands->QueuedCount(), 0u);
    EXPECT_FALSE(_log.Contains("Command.Schedule.OpenRewardPopup"));
    EXPECT_EQ(_claims, 0);
}

TEST_F(ReferralClaimTest, AFailedClaimChangesNothing) {
    _server.React(socket::ClientServiceType::User, InviteTag<invite::ClaimReferralRewardRequest>(),
                  test::MainServer::Reaction::Error({.message = "already claimed"}));
    Connect();
    auto claim = Finish(_referrals->ClaimReferralRewardAsync("rw-1"));
    EXPECT_ANY_THROW(claim.Result());
    // A refused claim must leave no trace: the item, the popup and the signal all wait for a
    // successful answer.
    EXPECT_EQ(Waves(), 0);
    EXPECT_EQ(_commands->QueuedCount(), 0u);
    EXPECT_EQ(_claims, 0);
}

}  // namespace
}  // namespace ql
