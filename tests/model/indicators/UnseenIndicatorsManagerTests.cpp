// The badge manager over the real session against the loopback main server:
// the session's fetch, the deferred announcements, the seen-items report and
// the session's end. Frames drive the render-frame step and the debouncer.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "engine/Time.h"
#include "model/indicators/UnseenIndicatorsManager.h"
#include "model/users/ReferralRewardClaimed.h"
#include "protocol/Feed_generated.h"
#include "protocol/Inbox_generated.h"
#include "protocol/Shop_generated.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::Indicators {
namespace {

using namespace std::chrono_literals;
using Shop::ShopPageIdentifier;
using Shop::ShopUnseenItem;
using TimePoint = UnseenIndicatorsManager::TimePoint;
using test::MainServer;
namespace socket = fbs::networking::socket;
namespace shop = fbs::networking::socket::shop;
namespace user = fbs::networking::socket::user;
namespace feed = fbs::networking::socket::feed;
namespace inbox = fbs::networking::socket::inbox;
using B = flatbuffers::FlatBufferBuilder;

// A tag names a request only together with its service: the fetch goes to the User service and the
// seen-items report to the Shop service, and each has its own content enum. ReceivedOf and React
// therefore take both.
constexpr auto kFetchTag = static_cast<uint8_t>(user::AnyClientContent::GetUnseenIndicatorsRequest);
constexpr auto kSeenTag = static_cast<uint8_t>(shop::AnyClientContent::SetSeenItemsRequest);
// Frames of the default step (1/60 s) in that many seconds of game time.
constexpr int FramesIn(double seconds) {
    // A part of a frame is cut off. FramesIn(4.8) is 288 frames and FramesIn(5.5) is 330, one on
    // each side of the five-second wait the reports are tested with.
    return static_cast<int>(seconds * 60);
}

// Reads the whole file as raw bytes. The braces pick the vector's range constructor, as stream
// iterators do not convert to bytes. A file that cannot be opened gives an empty vector and no
// error here, so a wrong name shows up only later, in how the answer is received.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_INDICATOR_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

MainServer::Reaction Indicators(const char* fixture) {
    return MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture(fixture));
}

MainServer::Reaction SeenAnswer() {
    return MainServer::Reaction::Answer(socket::ServerServiceType::Shop, Fixture("indicators_seen_answer"));
}

// The first four are unseen in the "indicators_counts" answer. The lamp shares the tab name "tops"
// with the tops but sits on another page, so it must survive when they are marked seen. The last
// one is not in the answer and stands for a view that has nothing to report.
const ShopUnseenItem kTopA{ShopPageIdentifier::Clothes, "tops", "top-a"};
const ShopUnseenItem kTopB{ShopPageIdentifier::Clothes, "tops", "top-b"};
const ShopUnseenItem kShoe{ShopPageIdentifier::Clothes, "shoes", "shoe-a"};
const ShopUnseenItem kLamp{ShopPageIdentifier::Furniture, "tops", "lamp"};
const ShopUnseenItem kNotUnseen{ShopPageIdentifier::Clothes, "tops", "top-z"};

// Binds a manager to the session of the base fixture and writes down every update it raises, with
// its frame. A test queues the server's reactions before it connects, acts on the manager, steps
// frames so that deferred updates come out, and then reads _updates. Tests clear that list between
// phases, so that the counts they check belong to the last action alone.
class UnseenIndicatorsManagerTest : public test::SessionTest {
protected:
    void SetUp() override {
        test::SessionTest::SetUp();
        UseEnvironment(server->SocketUrl());
        server->AnswerLoginsWith("user-7");
        // Both visits after today's resets, so a fetch without an answer
        // equals the empty value.
        Settings::SetLastVisitedLuckyWheel(std::chrono::system_clock::now());
        Settings::SetLastVisitedDailyGifts(std::chrono::system_clock::now());
        // Referrals not yet seen keep their badge on even with no reward to claim, which is why
        // the hamburger has something to show right after load.
        Settings::SetSeenReferrals(false);
        _manager = Bind<UnseenIndicatorsManager>();
        _onUpdated = SignalDelegate<UnseenIndicatorsUpdated>([this](const UnseenIndicatorsUpdated& update) {
            _updates.push_back(update);
            _updateFrames.push_back(engine::Time::RenderedFrameCount());
        });
        Signal<UnseenIndicatorsUpdated>::AddListener(_onUpdated);
    }

    void TearDown() override {
        // The listener goes first: its lambda captures this test, and nothing raised during the
        // unbinding should still reach it. The base fixture's session goes last, as the manager
        // works on it.
        Signal<UnseenIndicatorsUpdated>::RemoveListener(_onUpdated);
        _manager->Unbind();
        test::SessionTest::TearDown();
    }

    void Connect() {
        LoginCredentials device;
        device.LoginType = AnyLoginType::LoginDeviceId;
        device.AccessToken = "device-1";
        session->Connect(device);
    }

    // Signs in and waits for the session's fetch to announce its value.
    void SignIn() {
        // The assertion below leaves only this function when it fails; the calling test goes on
        // and fails at its own checks. Callers queue the fetch's reaction before this, because
        // connecting is what sets off the fetch.
        Connect();
        ASSERT_TRUE(RunUntil([&] { return !_updates.empty(); }));
    }

    // One inner list per request, in the order the server received them, so that a comparison
    // checks both what was sent and how it was split into reports. A request that does not hold
    // the expected content gives an empty list rather than being left out.
    std::vector<std::vector<std::string>> SeenReports() const {
        std::vector<std::vector<std::string>> reports;
        for (const auto& received : server->ReceivedOf(socket::ClientServiceType::Shop, kSeenTag)) {
            const auto* content = flatbuffers::GetRoot<shop::ClientContent>(received.payload.data());
            std::vector<std::string> ids;
            if (const auto* request = content->content_as_SetSeenItemsRequest())
                for (const auto* id : *request->descriptor_ids())
                    ids.push_back(id->str());
            reports.push_back(ids);
        }
        return reports;
    }

    std::shared_ptr<UnseenIndicatorsManager> _manager;
    // Oldest first.
    std::vector<UnseenIndicatorsUpdated> _updates;
    // The rendered-frame count each update was raised at.
    std::vector<int> _updateFrames;
    // What the injected UTC clock reads.
    UnseenIndicatorsManager::TimePoint _now{};
    // Kept as a member because the same delegate must be given to RemoveListener.
    SignalDelegate<UnseenIndicatorsUpdated> _onUpdated;
};

TEST_F(UnseenIndicatorsManagerTest, TheSessionsFetchAnnouncesEverythingAtOnce) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    EXPECT_TRUE(_manager->HasUnseenHamburgerItems()) << "the referrals are not yet seen right after load";
    SignIn();
    ASSERT_EQ(_updates.size(), 1u);
    // One fetch makes one update that carries every bit, not one update per badge.
    EXPECT_EQ(_updates[0].Properties, UnseenIndicatorsProperty::All);
    EXPECT_EQ(_updates[0].Indicators.UnreadConversations(), 2);
    EXPECT_EQ(_manager->Indicators().UnopenedGifts(), 3);
    EXPECT_TRUE(_manager->Indicators().HasUnseenItem(kLamp));
    EXPECT_EQ(server->ReceivedOf(socket::ClientServiceType::User, kFetchTag).size(), 1u);
    EXPECT_EQ(_manager->UncollectedQuestCount(), 0) << "no missions module is loaded";
    EXPECT_FALSE(_manager->HasUncollectedQuests());
    EXPECT_FALSE(log->Contains("Failed to fetch unseen indicators"));
}

TEST_F(UnseenIndicatorsManagerTest, AFailedFetchIsLoggedAndStillAnnouncedWithZeroCounts) {
    MainServer::ErrorFields error;
    error.message = "no indicators today";
    server->React(socket::ClientServiceType::User, kFetchTag, MainServer::Reaction::Error(error));
    SignIn();
    EXPECT_TRUE(log->Contains("Failed to fetch unseen indicators"));
    ASSERT_EQ(_updates.size(), 1u);
    EXPECT_EQ(_updates[0].Properties, UnseenIndicatorsProperty::All)
        << "announced even though nothing changed";
    // Equality with the empty value rests on the two visits stored in SetUp: an older one would
    // turn its badge on even without an answer.
    EXPECT_EQ(_manager->Indicators(), UnseenIndicators::Empty());
    EXPECT_EQ(_manager->Indicators().UnreadConversations(), 0);
}

TEST_F(UnseenIndicatorsManagerTest, AMalformedAnswerIsLoggedAndTheNextSessionFetchesAgain) {
    // Each malformed answer is followed by a good one for the next session.
    struct Row {
        const char* fixture;
        const char* logged;
    };
    const Row malformed[] = {
        {"indicators_tab_twice", "name the tab \"featured\" of the page \"gacha\" twice"},
        {"indicators_hour_24", "The daily reset hour 24 is not an hour of the day."},
    };
    // The reactions are used in the order they are queued: bad, good, bad, good. The first bad one
    // answers the fetch of Connect, and every later one belongs to a SessionBegin sent by the loop
    // below.
    for (const auto& [fixture, logged] : malformed) {
        server->React(socket::ClientServiceType::User, kFetchTag, Indicators(fixture));
        server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    }
    Connect();
    // Counts all fetches of the test, as the server's record is never emptied. The first row ends
    // at 2 and the second at 4.
    std::size_t fetches = 0;
    for (const auto& [fixture, logged] : malformed) {
        SCOPED_TRACE(fixture);
        if (fetches > 0) {
            // Ending the session drops the counts that the previous row's good answer stored.
            // Without it the check for an empty value below would find two unread conversations.
            Signal<>::Dispatch(SessionEnd{});
            Signal<>::Dispatch(SessionBegin{});
        }
        ++fetches;
        ASSERT_TRUE(RunUntil([&] {
            return server->ReceivedOf(socket::ClientServiceType::User, kFetchTag).size() == fetches;
        }));
        ASSERT_TRUE(RunUntil([&] { return log->Contains(logged); }));
        EXPECT_TRUE(log->Contains("The unseen indicators could not be read from the server's answer"));
        // Gives a deferred announcement the frames it would need to appear.
        Step(3);
        EXPECT_TRUE(_updates.empty()) << "a value that cannot be built is not announced";
        EXPECT_EQ(_manager->Indicators(), UnseenIndicators::Empty());

        // A begin with no end before it is enough to fetch again.
        Signal<>::Dispatch(SessionBegin{});
        ++fetches;
        ASSERT_TRUE(RunUntil([&] { return !_updates.empty(); }));
        EXPECT_EQ(_updates[0].Properties, UnseenIndicatorsProperty::All);
        EXPECT_EQ(_manager->Indicators().UnreadConversations(), 2);
        EXPECT_EQ(server->ReceivedOf(socket::ClientServiceType::User, kFetchTag).size(), fetches);
        _updates.clear();
    }
}

TEST_F(UnseenIndicatorsManagerTest, TheDailyResetsFollowTheInjectedUtcClock) {
    using namespace std::chrono;
    // The answer resets the lucky wheel at 20:00 UTC and the daily gifts at
    // 06:00 UTC.
    const TimePoint day = sys_days{year{2026} / December / 28};
    _now = day + 8h;
    // The lambda reads the member each time it is called, so assigning _now is all it takes to
    // move the clock.
    _manager->SetUtcClock([this] { return _now; });
    // At 08:00 the wheel's latest reset is yesterday's 20:00, one minute after this visit, so it
    // counts as new. The gifts' latest reset is today's 06:00, an hour before their visit, so they
    // do not.
    Settings::SetLastVisitedLuckyWheel(day - 24h + 19h + 59min);
    Settings::SetLastVisitedDailyGifts(day + 7h);
    // One reaction serves all three fetches of this test. The later checks depend on the same
    // reset hours, so the last queued reaction has to go on answering.
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    SignIn();
    EXPECT_TRUE(_manager->Indicators().NewLuckyWheel()) << "visited at 19:59 before yesterday's 20:00 reset";
    EXPECT_FALSE(_manager->Indicators().NewDailyGifts()) << "visited after today's 06:00 reset";

    _manager->LuckyWheelViewed();
    EXPECT_EQ(Settings::LastVisitedLuckyWheel(), _now) << "the visit is stored at the clock's time";
    EXPECT_FALSE(_manager->Indicators().NewLuckyWheel());
    // Lets the wheel's own update come out now, so that the clear below removes it and the next
    // one counted is the fetch's.
    Step(3);

    // At 21:00 today's reset lies after the 08:00 visit; the next session
    // judges the stored visits by the clock's time.
    _now = day + 21h;
    Signal<>::Dispatch(SessionEnd{});
    _updates.clear();
    Signal<>::Dispatch(SessionBegin{});
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 1; }));
    EXPECT_EQ(_updates[0].Properties, UnseenIndicatorsProperty::All);
    EXPECT_TRUE(_manager->Indicators().NewLuckyWheel());
    // Still the 07:00 visit against the 06:00 reset: no other gift reset has passed by 21:00.
    EXPECT_FALSE(_manager->Indicators().NewDailyGifts());

    // The next day at 05:59 the daily gifts have not yet reset since 07:00.
    _now = day + 24h + 5h + 59min;
    // The badge is already off, so nothing is announced, but the visit is stored all the same. Had
    // the time stayed at 07:00, the last check could not tell the two visits apart.
    _manager->DailyGiftsViewed();
    EXPECT_FALSE(_manager->Indicators().NewDailyGifts());
    // Exactly on the hour: the reset counts as passed from 06:00 itself, not from the moment
    // after. The visit is then one minute too old.
    _now = day + 24h + 6h;
    Signal<>::Dispatch(SessionBegin{});
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 2; }));
    EXPECT_EQ(_updates[1].Properties, UnseenIndicatorsProperty::All);
    EXPECT_TRUE(_manager->Indicators().NewDailyGifts()) << "the visit at 05:59 came before the 06:00 reset";
    // Lets go of the lambda, which captures this test.
    _manager->SetUtcClock(nullptr);
}

TEST_F(UnseenIndicatorsManagerTest, TheHeldIndicatorsAreGivenAtOnceWhileTheFetchIsOnItsWay) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts").After(300ms));
    Connect();
    // Waits until the request has reached the server, so that what follows falls in the 300 ms
    // before its answer.
    ASSERT_TRUE(
        RunUntil([&] { return server->ReceivedOf(socket::ClientServiceType::User, kFetchTag).size() == 1; }));

    _manager->UnreadConversationReceived();
    auto held = _manager->LoadUnseenIndicatorsAsync();
    ASSERT_TRUE(held.IsCompleted()) << "it never waits for the fetch";
    // The local change is made on top of the empty value, which gives one unread conversation.
    EXPECT_EQ(held.Result(), UnseenIndicators::Empty().IncrementUnreadConversations());

    // The answer holds 2 while the local count is 1, so this wait cannot be met by the local
    // change. A sum of the two would be 3 and would never end it.
    ASSERT_TRUE(RunUntil([&] { return _manager->Indicators().UnreadConversations() == 2; }));
    ASSERT_FALSE(_updates.empty());
    // Only the last update is checked, since the local change may have been announced before it.
    EXPECT_EQ(_updates.back().Properties, UnseenIndicatorsProperty::All)
        << "the fetch is announced as it is stored, not a frame later";
    auto fetched = _manager->LoadUnseenIndicatorsAsync();
    ASSERT_TRUE(fetched.IsCompleted());
    EXPECT_EQ(fetched.Result().UnreadConversations(), 2) << "the fetched value replaces the local one";
}

TEST_F(UnseenIndicatorsManagerTest, ASessionEndCancelsTheFetchAndItsAnswerIsNotStored) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts").After(300ms));
    Connect();
    ASSERT_TRUE(
        RunUntil([&] { return server->ReceivedOf(socket::ClientServiceType::User, kFetchTag).size() == 1; }));
    Signal<>::Dispatch(SessionEnd{});
    // Twice the answer's delay, so a late answer has had its chance to be stored or announced.
    RunFor(600ms);
    EXPECT_TRUE(_updates.empty());
    EXPECT_EQ(_manager->Indicators(), UnseenIndicators::Empty());
}

TEST_F(UnseenIndicatorsManagerTest, AChangeIsNotAnnouncedByAManagerNoLongerLoaded) {
    // No session is needed here: badge changes are kept and announced by the manager alone. The
    // change is stored at once, but its announcement waits for a frame that comes after the
    // unbinding.
    _manager->UnreadConversationReceived();
    _manager->Unbind();
    Step(3);
    EXPECT_TRUE(_updates.empty()) << "unloaded before its frame came";

    // This call still reaches the old, unbound manager. Binding another one before the frame must
    // not let the old announcement out in its place, so a check that merely some manager is loaded
    // would not do.
    _manager->UnreadConversationReceived();
    _manager = Bind<UnseenIndicatorsManager>();
    Step(3);
    EXPECT_TRUE(_updates.empty()) << "another manager is loaded now";
    _manager->UnreadConversationReceived();
    Step(3);
    ASSERT_EQ(_updates.size(), 1u);
    // The new manager counts from zero: 1 here, not 3, as the two earlier calls went to the old
    // one.
    EXPECT_EQ(_updates[0].Indicators.UnreadConversations(), 1);
}

TEST_F(UnseenIndicatorsManagerTest, ChangesAreAnnouncedOneRenderFrameLater) {
    // The count is already zero.
    _manager->MarkAllConversationsRead();
    EXPECT_TRUE(_updates.empty()) << "unchanged: neither stored nor announced";
    const int changedAt = engine::Time::RenderedFrameCount();
    _manager->UnreadConversationReceived();
    _manager->UnreadConversationReceived();
    EXPECT_TRUE(_updates.empty()) << "never inside the caller's call";
    ASSERT_TRUE(RunUntil([&] { return _updates.size() >= 2; }));
    // Two more frames, to show that the two changes make exactly two updates and no third follows.
    Step(2);
    ASSERT_EQ(_updates.size(), 2u);
    for (std::size_t i = 0; i < _updates.size(); ++i) {
        EXPECT_EQ(_updates[i].Properties, UnseenIndicatorsProperty::Conversations);
        // The updates are not merged, but each takes the value at the moment it is raised. The
        // first therefore already reads 2, not 1.
        EXPECT_EQ(_updates[i].Indicators.UnreadConversations(), 2)
            << "both carry the value after the second change";
        EXPECT_EQ(_updateFrames[i], changedAt + 1) << "raised in the next render frame";
    }

    _updates.clear();
    // Four calls, two changes. No activity is unseen, so the first does nothing; the count then
    // goes from 2 to 0, stays at 0, and goes from 0 to -1.
    _manager->UnreadActivitiesViewed();
    _manager->MarkAllConversationsRead();
    _manager->MarkAllConversationsRead();
    _manager->UnreadConversationViewed();
    Step(4);
    ASSERT_EQ(_updates.size(), 2u);
    EXPECT_EQ(_updates[1].Properties, UnseenIndicatorsProperty::Conversations);
    EXPECT_EQ(_manager->Indicators().UnreadConversations(), -1) << "a decrement at zero is not held back";
}

TEST_F(UnseenIndicatorsManagerTest, SeenItemsGoInOneReportFiveSecondsAfterTheLastView) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    server->React(socket::ClientServiceType::Shop, kSeenTag, SeenAnswer());
    SignIn();
    _updates.clear();

    // The views come at 0, 2 and 4 seconds of game time. A wait counted from the first one would
    // send at 5 seconds; the check for silence below comes at 8.8, and the report is due at 9.
    _manager->AddSeenItemId(kTopA);
    Step(FramesIn(2));
    _manager->AddSeenItemId(kNotUnseen);
    _manager->AddSeenItemId(kTopB);
    Step(FramesIn(2));
    _manager->AddSeenItemId(kShoe);
    const float lastView = engine::Time::Now();
    Step(FramesIn(4.8));
    // Wall time only: stepping on would move the game clock past the delay.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(SeenReports().empty()) << "the wait starts again with each view";

    ASSERT_TRUE(RunUntil([&] { return !SeenReports().empty(); }));
    // Measured on the game clock, which is the one the wait runs on; the time the frames really
    // take does not matter.
    EXPECT_GE(engine::Time::Now() - lastView, 5.0f);
    ASSERT_TRUE(RunUntil([&] { return !_updates.empty(); }));
    // One report, with the items in the order they were viewed.
    const std::vector<std::vector<std::string>> expected = {{"top-a", "top-b", "shoe-a"}};
    EXPECT_EQ(SeenReports(), expected) << "the item that was not unseen is dropped";
    EXPECT_EQ(_updates.back().Properties, UnseenIndicatorsProperty::ShopItems);
    EXPECT_FALSE(_manager->Indicators().HasUnseenItem(kTopA));
    EXPECT_FALSE(_manager->Indicators().HasUnseenItem(kShoe));
    // Same tab name, other page: left alone by the report.
    EXPECT_TRUE(_manager->Indicators().HasUnseenItem(kLamp));

    // Neither item is unseen any more: the first was cleared by the report's answer and the other
    // never was. Nothing is left to send when the wait is over.
    _manager->AddSeenItemId(kTopA);
    _manager->AddSeenItemId(kNotUnseen);
    Step(FramesIn(5.5));
    // Real time for a stray report to travel to the server, so that the count of one means none
    // was sent.
    RunFor(100ms);
    EXPECT_EQ(SeenReports().size(), 1u) << "a list left empty sends nothing";
}

TEST_F(UnseenIndicatorsManagerTest, AnItemViewedWhileAReportIsInFlightWaitsForTheNextReport) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    // Long enough to view an item meanwhile, well short of the 5 s of game
    // time after which that view's own report would replace this one.
    server->React(socket::ClientServiceType::Shop, kSeenTag, SeenAnswer().After(100ms));
    server->React(socket::ClientServiceType::Shop, kSeenTag, SeenAnswer());
    SignIn();
    _updates.clear();

    _manager->AddSeenItemId(kTopA);
    // The report has arrived and its answer is held back for 100 ms, so the lamp is viewed while
    // it is in flight.
    ASSERT_TRUE(RunUntil([&] { return SeenReports().size() == 1; }));
    _manager->AddSeenItemId(kLamp);
    const float lampViewed = engine::Time::Now();
    ASSERT_TRUE(RunUntil([&] { return !_updates.empty(); }));
    // Guards the test itself: with five seconds gone, the lamp's own report would be due and the
    // checks below would no longer be about the first one.
    ASSERT_LT(engine::Time::Now() - lampViewed, 5.0f) << "the first report was answered in flight";
    EXPECT_FALSE(_manager->Indicators().HasUnseenItem(kTopA));
    EXPECT_TRUE(_manager->Indicators().HasUnseenItem(kLamp)) << "not sent, so not yet seen";

    ASSERT_TRUE(RunUntil([&] { return SeenReports().size() == 2; }));
    // The answer takes off just the items its report carried. Clearing the whole waiting list
    // would lose the lamp, and keeping it all would send "top-a" twice.
    const std::vector<std::vector<std::string>> expected = {{"top-a"}, {"lamp"}};
    EXPECT_EQ(SeenReports(), expected);
    ASSERT_TRUE(RunUntil([&] { return !_manager->Indicators().HasUnseenItem(kLamp); }));
}

TEST_F(UnseenIndicatorsManagerTest, AFailedReportKeepsItsItemsForTheNext) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    MainServer::ErrorFields error;
    error.message = "try later";
    server->React(socket::ClientServiceType::Shop, kSeenTag, MainServer::Reaction::Error(error));
    server->React(socket::ClientServiceType::Shop, kSeenTag, SeenAnswer());
    SignIn();

    _manager->AddSeenItemId(kTopA);
    // Waits for the log line, which shows that the refusal has been handled before the next view
    // is added.
    ASSERT_TRUE(RunUntil([&] { return log->Contains("Failed to update seen items"); }));
    EXPECT_TRUE(_manager->Indicators().HasUnseenItem(kTopA));
    _manager->AddSeenItemId(kTopB);
    ASSERT_TRUE(RunUntil([&] { return SeenReports().size() == 2; }));
    // The refused item is still in the list, ahead of the new one, so the second report carries
    // both.
    const std::vector<std::vector<std::string>> expected = {{"top-a"}, {"top-a", "top-b"}};
    EXPECT_EQ(SeenReports(), expected);
}

TEST_F(UnseenIndicatorsManagerTest, ASessionEndCancelsTheReportAndResetsSilently) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    server->React(socket::ClientServiceType::Shop, kSeenTag, SeenAnswer().After(300ms));
    SignIn();
    _updates.clear();

    _manager->AddSeenItemId(kTopA);
    ASSERT_TRUE(RunUntil([&] { return SeenReports().size() == 1; }));
    // The reset happens inside the dispatch, as the check on the next line runs without a frame in
    // between.
    Signal<>::Dispatch(SessionEnd{});
    EXPECT_EQ(_manager->Indicators(), UnseenIndicators::Empty());
    // Longer than the 300 ms delay: the answer comes after the session has ended and must change
    // nothing.
    RunFor(600ms);
    EXPECT_TRUE(_updates.empty()) << "neither the reset nor the cancelled report is announced";
    EXPECT_EQ(_manager->Indicators(), UnseenIndicators::Empty());
    EXPECT_FALSE(log->Contains("Failed to update seen items")) << "a cancelled report is not a failure";
}

TEST_F(UnseenIndicatorsManagerTest, PushedEventsAndInboxSignalsMoveTheirBadges) {
    using P = UnseenIndicatorsProperty;
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    SignIn();
    // Each row pushes one event; the badge it moves is first cleared, so
    // that the event changes the value.
    struct Row {
        const char* what;
        socket::ServerServiceType type;
        std::vector<uint8_t> content;
        P properties;
    };
    // Wraps an event in the feed service's envelope. The event is built as an argument, so it is
    // finished before the envelope's table is started; FlatBuffers does not allow one table to be
    // built inside another. Union() drops the event's type, which lets one helper serve all three,
    // with the tag saying which one it is.
    const auto feedEvent = [](feed::AnyServerContent tag, auto create) {
        return test::sessiontest::Nested(
            [&](B& b) { return feed::CreateServerContent(b, tag, create(b).Union()); });
    };
    // Four different events, one of them from the Shop service, move the same activities badge.
    const std::vector<Row> rows = {
        {"a follow", socket::ServerServiceType::Feed,
         feedEvent(feed::AnyServerContent::UserFollowedEvent,
                   [](B& b) { return feed::CreateUserFollowedEvent(b); }),
         P::Activities},
        {"a follow request", socket::ServerServiceType::Feed,
         feedEvent(feed::AnyServerContent::UserRequestedFollowEvent,
                   [](B& b) { return feed::CreateUserRequestedFollowEvent(b); }),
         P::Activities},
        {"a feed notification", socket::ServerServiceType::Feed,
         feedEvent(feed::AnyServerContent::NewFeedNotificationEvent,
                   [](B& b) { return feed::CreateNewFeedNotificationEvent(b); }),
         P::Activities},
        {"a user grab's owner notice", socket::ServerServiceType::Shop, test::sessiontest::Nested([](B& b) {
             return shop::CreateServerContent(b, shop::AnyServerContent::user_grab_NotifyUserGrabOwnerEvent,
                                              shop::user_grab::CreateNotifyUserGrabOwnerEvent(b).Union());
         }),
         P::Activities},
        {"new gifts", socket::ServerServiceType::Inbox, test::sessiontest::Nested([](B& b) {
             return inbox::CreateServerContent(b, inbox::AnyServerContent::NewGiftsEvent,
                                               inbox::CreateNewGiftsEvent(b).Union());
         }),
         P::Gifts},
        {"a claimable referral reward", socket::ServerServiceType::User, test::sessiontest::Nested([](B& b) {
             return user::CreateServerContent(b, user::AnyServerContent::invite_ReferralRewardClaimableEvent,
                                              user::invite::CreateReferralRewardClaimableEvent(b).Union());
         }),
         P::HasClaimableReferralRewards},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Activities are a yes or no, and the first event already turns it on. Without clearing
        // it, the next three rows would change nothing and wait in vain for an update.
        if (row.properties == P::Activities)
            _manager->UnreadActivitiesViewed();
        if (row.properties == P::HasClaimableReferralRewards) {
            // Seen, with the one fetched reward claimed: no badge until the
            // event, since equal values are not announced.
            _manager->ReferralsViewed();
            _manager->ReferralRewardClaimed();
            ASSERT_FALSE(_manager->Indicators().HasClaimableReferralRewards());
        }
        // The clearing calls above raise updates of their own. They come out in these frames and
        // are dropped below, so the next update is the pushed event's.
        Step(3);
        // A copy, because the value is about to change.
        const auto before = _manager->Indicators();
        _updates.clear();
        server->Push(row.type, row.content);
        ASSERT_TRUE(RunUntil([&] { return !_updates.empty(); }));
        EXPECT_EQ(_updates.back().Properties, row.properties);
        const auto& after = _manager->Indicators();
        switch (row.properties) {
            case P::Activities:
                EXPECT_TRUE(after.HasUnseenActivities());
                break;
            case P::Gifts:
                EXPECT_EQ(after.UnopenedGifts(), before.UnopenedGifts() + 1);
                break;
            default:
                // The one fetched reward was claimed above, so this goes from 0 to 1.
                EXPECT_EQ(after.UnclaimedReferralRewards(), before.UnclaimedReferralRewards() + 1);
                break;
        }
    }

    // The answer brought 3 gifts and the pushed event made it 4; this claim brings it back to 3.
    // The conversations go from the fetched 2 to 3.
    _updates.clear();
    Signal<>::Dispatch(UnopenedGiftClaimed{"gift-1"});
    Signal<>::Dispatch(NewUnreadConversationReceived{"conversation-1"});
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 2; }));
    EXPECT_EQ(_manager->Indicators().UnopenedGifts(), 3);
    EXPECT_EQ(_manager->Indicators().UnreadConversations(), 3);
    Signal<>::Dispatch(UnopenedGiftsClaimed{{"gift-2", "gift-3"}});
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 3; }));
    EXPECT_EQ(_updates.back().Properties, P::Gifts);
    // The signal names two gifts while three are counted, and the count still ends at 0: claiming
    // several at once clears the badge instead of subtracting.
    EXPECT_EQ(_manager->Indicators().UnopenedGifts(), 0);
}

TEST_F(UnseenIndicatorsManagerTest, AClaimTheReferralsModuleTellsOfCountsOffTheReferralBadge) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    SignIn();
    // Unseen referrals would keep the badge on whatever the count. Once they are seen it follows
    // the one fetched reward, so the claim below can turn it off.
    _manager->ReferralsViewed();
    ASSERT_EQ(_manager->Indicators().UnclaimedReferralRewards(), 1);
    ASSERT_TRUE(_manager->Indicators().HasClaimableReferralRewards());
    Step(3);
    _updates.clear();

    Signal<>::Dispatch(::ql::ReferralRewardClaimed{});
    // Checked before a frame has passed: the count moves during the dispatch, and only the
    // announcement waits.
    EXPECT_EQ(_manager->Indicators().UnclaimedReferralRewards(), 0);
    EXPECT_FALSE(_manager->Indicators().HasClaimableReferralRewards());
    Step(3);
    ASSERT_EQ(_updates.size(), 1u);
    EXPECT_EQ(_updates[0].Properties, UnseenIndicatorsProperty::HasClaimableReferralRewards);
}

TEST_F(UnseenIndicatorsManagerTest, EachViewOrClaimChangesItsBadgeUnderItsOwnBits) {
    using P = UnseenIndicatorsProperty;
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    SignIn();
    struct Row {
        const char* what;
        std::function<void()> act;
        P properties;
        std::function<bool(const UnseenIndicators&)> changed;
    };
    // The rows act in turn on one value, so their order matters. One sold listing is claimed first
    // and leaves 3 of the fetched 4, then the rest go to 0. The shop link clears just its own
    // item, at once and without the wait that AddSeenItemId has.
    const std::vector<Row> rows = {
        {"a featured shop link", [&] { _manager->UnseenShopLinkViewed(kLamp); }, P::FeaturedShop,
         [](const UnseenIndicators& i) { return !i.HasUnseenItem(kLamp) && i.HasUnseenItem(kTopA); }},
        {"a sold listing claimed", [&] { _manager->MarketplaceListingClaimed(); }, P::MarketplaceListings,
         [](const UnseenIndicators& i) { return i.UnseenMyMarketplaceListings() == 3; }},
        {"every sold listing claimed", [&] { _manager->AllMarketplaceListingsClaimed(); }, P::MarketplaceListings,
         [](const UnseenIndicators& i) { return i.UnseenMyMarketplaceListings() == 0; }},
        {"an unread conversation read", [&] { _manager->UnreadConversationViewed(); }, P::Conversations,
         [](const UnseenIndicators& i) { return i.UnreadConversations() == 1; }},
        {"the activity tab left", [&] { _manager->UnreadActivitiesViewed(); }, P::Activities,
         [](const UnseenIndicators& i) { return !i.HasUnseenActivities(); }},
        {"the daily gifts opened", [&] { _manager->DailyGiftsViewed(); }, P::DailyGifts,
         [](const UnseenIndicators& i) { return !i.NewDailyGifts(); }},
    };
    // The daily gifts last seen two days ago: their badge shows.
    Settings::SetLastVisitedDailyGifts(std::chrono::system_clock::now() - std::chrono::hours(48));
    // The older visit counts only when a fetch judges it, so another session is begun. Its update
    // is the second one, after that of SignIn.
    Signal<>::Dispatch(SessionBegin{});
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 2; }));
    ASSERT_TRUE(_manager->Indicators().NewDailyGifts());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        _updates.clear();
        row.act();
        // The value changes within the call; the frames that follow are for its update.
        EXPECT_TRUE(row.changed(_manager->Indicators()));
        Step(3);
        // Exactly one update, under the bits of that badge alone.
        ASSERT_EQ(_updates.size(), 1u);
        EXPECT_EQ(_updates[0].Properties, row.properties);
    }
}

TEST_F(UnseenIndicatorsManagerTest, ReferralRewardsCountedBehindAnUnchangedBadgeAreStillKept) {
    server->React(socket::ClientServiceType::User, kFetchTag, Indicators("indicators_counts"));
    SignIn();
    ASSERT_EQ(_manager->Indicators().UnclaimedReferralRewards(), 1);
    _manager->ReferralsViewed();
    // Built once and pushed twice: each arrival counts as another reward.
    const auto claimable = test::sessiontest::Nested([](B& b) {
        return user::CreateServerContent(b, user::AnyServerContent::invite_ReferralRewardClaimableEvent,
                                         user::invite::CreateReferralRewardClaimableEvent(b).Union());
    });
    server->Push(socket::ServerServiceType::User, claimable);
    server->Push(socket::ServerServiceType::User, claimable);
    // One fetched and two pushed. The badge was already on, so these values compare as equal, and
    // the count has to be stored even so.
    ASSERT_TRUE(RunUntil([&] { return _manager->Indicators().UnclaimedReferralRewards() == 3; }));
    Step(3);
    _updates.clear();

    // The badge shows until the last of the three is claimed.
    _manager->ReferralRewardClaimed();
    _manager->ReferralRewardClaimed();
    Step(3);
    // Down from 3 to 1. Had the pushed rewards not been kept, the first claim would already have
    // turned the badge off.
    EXPECT_TRUE(_updates.empty()) << "equal badges are not announced";
    EXPECT_TRUE(_manager->Indicators().HasClaimableReferralRewards());
    _manager->ReferralRewardClaimed();
    Step(3);
    ASSERT_EQ(_updates.size(), 1u);
    EXPECT_EQ(_updates[0].Properties, UnseenIndicatorsProperty::HasClaimableReferralRewards);
    EXPECT_FALSE(_manager->Indicators().HasClaimableReferralRewards());
}

TEST_F(UnseenIndicatorsManagerTest, VisitsAreStoredAndAnnouncedOnlyWhenTheBadgeChanges) {
    // Reset hours 0 without an answer; the lucky wheel last seen yesterday.
    Settings::SetLastVisitedLuckyWheel(std::chrono::system_clock::now() - std::chrono::hours(48));
    MainServer::ErrorFields error;
    error.message = "none";
    server->React(socket::ClientServiceType::User, kFetchTag, MainServer::Reaction::Error(error));
    // The failed fetch is still announced, so this wait ends, and the old visit is judged against
    // a reset at midnight UTC.
    SignIn();
    ASSERT_TRUE(_manager->Indicators().NewLuckyWheel());
    EXPECT_TRUE(_manager->HasUnseenHamburgerItems());
    _updates.clear();

    _manager->LuckyWheelViewed();
    // No clock is injected here, so the visit takes the system's time; the minute is room for a
    // slow run.
    EXPECT_GT(Settings::LastVisitedLuckyWheel(), std::chrono::system_clock::now() - std::chrono::minutes(1));
    EXPECT_FALSE(_manager->Indicators().NewLuckyWheel());
    Step(3);
    ASSERT_EQ(_updates.size(), 1u);
    EXPECT_EQ(_updates[0].Properties, UnseenIndicatorsProperty::LuckyWheel);

    // Both badges are already off, so neither visit raises an update.
    _manager->LuckyWheelViewed();
    _manager->DailyGiftsViewed();
    Step(3);
    EXPECT_EQ(_updates.size(), 1u) << "visited again after the last reset: nothing changed";

    // No reward is counted, so it was the unseen state alone that kept this badge on, and viewing
    // turns it off.
    _manager->ReferralsViewed();
    EXPECT_TRUE(Settings::SeenReferrals());
    Step(3);
    ASSERT_EQ(_updates.size(), 2u);
    EXPECT_EQ(_updates[1].Properties, UnseenIndicatorsProperty::HasClaimableReferralRewards);
    // The lucky wheel and the referrals were the last two badges on, so the hamburger has nothing
    // left to show.
    EXPECT_FALSE(_manager->HasUnseenHamburgerItems());
}

}  // namespace
}  // namespace ql::Indicators
