/*
 * Drives the world review scheduler through a real engine whose clock moves only when a test steps
 * frames. A test sets a pending review, installs a current room, dispatches the load and unload
 * signals and plays some seconds; whether a banner was queued is read from the log lines of the
 * command scheduler. The review has to be pending before the load signal, and the room has to be
 * installed by then. Current room, pause flag, signals, log and modules are global state, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application/ApplicationState.h"
#include "app/commands/AppCommandScheduler.h"
#include "app/signals/AppPauseChanged.h"
#include "app/signals/RoomLoaded.h"
#include "app/signals/RoomUnloading.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "engine/Time.h"
#include "app/commands/RoomAddress.h"
#include "model/users/CurrentRoom.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldReviewScheduler.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using fbs::room::RoomType;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Frames of half a second: a tick is six of them, so a banner's time is
// known to within a frame.
constexpr float kFrame = 0.5f;

// The value's type is fixed to RoomId, so rooms made here differ only in value and room type.
std::shared_ptr<RoomAddress> Address(std::optional<std::string> value, RoomType type) {
    return std::make_shared<RoomAddress>(RoomAddressType::RoomId, std::move(value), std::nullopt, std::nullopt,
                                         type);
}

// The room the user is in, as the room scene would install it.
class InstalledRoom final : public ICurrentRoom {
public:
    // Keeps its own copy of the address, so the room stays valid and unchanged whatever later
    // happens to the world it was made from.
    explicit InstalledRoom(RoomAddress address) : _address(std::move(address)) {}
    const RoomAddress& Address() const override { return _address; }
    std::string InstanceId() const override { return ""; }
    std::shared_ptr<const IRoomAvatar> FindAvatar(const std::string&) const override { return nullptr; }
    std::optional<std::string> OwnerId() const override { return std::nullopt; }
    bool IsModerator(const IRoomAvatar&) const override { return false; }
    bool CanModerate() const override { return false; }

private:
    RoomAddress _address;
};

// The engine is the first member, so it exists before the two schedulers are created and is
// destroyed after them.
class WorldReviewSchedulerTest : public ::testing::Test {
protected:
    // Modules and async support are prepared before anything binds. Both binds must finish at
    // once, since no frame is stepped here that could complete them later.
    void SetUp() override {
        ModuleInjector::ResetForTests();
        Async::Load();
        Log::LogAdded.Add(logListener);
        ASSERT_TRUE(commands->BindAsync(nullptr).IsCompletedSuccessfully());
        ASSERT_TRUE(reviews->BindAsync(nullptr).IsCompletedSuccessfully());
    }
    // Undoes the setup roughly in reverse, with the pause flag and the room reset first in case a
    // test left them set. The log listener has to go before the fixture does, because it writes
    // into the log member.
    void TearDown() override {
        ApplicationState::SetPaused(false);
        CurrentRoom::Set(nullptr);
        reviews->Unbind();
        commands->Unbind();
        Log::LogAdded.Remove(logListener);
        Async::Unload();
        ModuleInjector::ResetForTests();
    }

    // Installs the room before announcing it, so that listeners of the load signal already find it
    // as the current room.
    void Enter(const std::shared_ptr<WorldInfo>& world) {
        CurrentRoom::Set(std::make_shared<InstalledRoom>(*world->Address()));
        Signal<>::Dispatch(RoomLoaded{});
    }
    // The order is the reverse of Enter: the unload signal is sent while the room is still
    // current, because the scheduler compares that room with the pending world to decide whether
    // to cancel.
    void Leave() {
        Signal<>::Dispatch(RoomUnloading{});
        CurrentRoom::Set(nullptr);
    }
    // Steps frames until the clock has advanced by `span` seconds.
    void Play(double span) {
        // The small tolerance keeps rounding in the clock from adding a frame. A span of 0 steps
        // nothing, and one that is no multiple of 0.5 s runs over by less than a frame.
        const double end = engine::Time::RealtimeSinceStartupAsDouble() + span;
        while (engine::Time::RealtimeSinceStartupAsDouble() + 1e-6 < end)
            engine.Step(kFrame);
    }
    // Counts the banners since the log was last cleared, by exact match of the line.
    int Banners() const {
        int count = 0;
        for (const auto& line : log)
            count += line == "Command.Schedule.ShowWorldReviewBanner";
        return count;
    }

    engine::Engine engine;
    std::shared_ptr<AppCommandScheduler> commands = engine::ScriptableObject::CreateInstance<AppCommandScheduler>();
    std::shared_ptr<WorldReviewScheduler> reviews =
        engine::ScriptableObject::CreateInstance<WorldReviewScheduler>();
    std::shared_ptr<WorldInfo> harbor =
        std::make_shared<WorldInfo>("w-harbor", "Harbor", "https://cdn.test/h.png", Address("w-harbor", RoomType::ThreeD));
    std::shared_ptr<WorldInfo> cave =
        std::make_shared<WorldInfo>("w-cave", "Cave", "https://cdn.test/c.png", Address("w-cave", RoomType::ThreeD));
    std::vector<std::string> log;
    // Kept as a member so that SetUp and TearDown hand the same handler to Add and Remove.
    Log::LogAddedHandler logListener = [this](LogLevel, const std::string& text) { log.push_back(text); };
};

// Two addresses are the same room when their values match and they agree on being a world or not.
// The exact room type does not count, so a public and a private 3D room with one value are the
// same.
TEST(WorldReviewSchedulerRooms, SameRoomNeedsEqualValuesAndWorldFlags) {
    const auto world = Address("r-1", RoomType::ThreeD);
    const auto privateWorld = Address("r-1", RoomType::ThreeDPrivate);
    const auto flat = Address("r-1", RoomType::Quillmar);
    const auto other = Address("r-2", RoomType::ThreeD);
    // With neither side having a value, only the flag is left to differ: this address says "not a
    // world", a null address says nothing, and that is a mismatch.
    const auto noValue = Address(std::nullopt, RoomType::Iso);
    const RoomAddress codeName(RoomAddressType::CodeName, std::string("r-1"), std::nullopt, std::nullopt,
                               RoomType::ThreeD);
    struct Case {
        const RoomAddress* a;
        const RoomAddress* b;
        bool same;
    } const cases[] = {
        {nullptr, nullptr, true},
        {world.get(), world.get(), true},
        {world.get(), privateWorld.get(), true},  // both worlds
        {world.get(), &codeName, true},           // the type of the value is not compared
        {world.get(), flat.get(), false},
        {world.get(), other.get(), false},
        {world.get(), nullptr, false},
        {nullptr, world.get(), false},
        {noValue.get(), nullptr, false},  // equal values, but a flag against none
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorldReviewScheduler::IsSameRoom(c.a, c.b), c.same)
            << (c.a ? c.a->Value().value_or("<none>") : "null") << " / "
            << (c.b ? c.b->Value().value_or("<none>") : "null");
    }
}

// The banner comes after the remaining delay of unpaused play, never before;
// the window of a few seconds tells 99, 100 and 101 ticks apart.
TEST_F(WorldReviewSchedulerTest, TheBannerWaitsForTheRemainingUnpausedPlay) {
    // The wait is 300 s minus the time already spent, but at least 60 s, plus the time paused. For
    // 210 s spent that is 90; for 270 s the remaining 30 is raised to 60, and a pause of 45 s
    // makes it 105. Having spent 600 s gives the minimum, not a negative wait.
    struct Case {
        milliseconds spent;
        double pausedSeconds;
        double bannerAfter;
    } const cases[] = {
        {milliseconds(0), 0, 300},          // 100 ticks
        {seconds(150), 0, 150},
        {seconds(270), 0, 60},              // the minimum of 20 ticks
        {seconds(240), 0, 60},
        {seconds(600), 0, 60},
        {seconds(210), 0, 90},
        {milliseconds(0), 30, 330},         // ten paused ticks do not count
        {seconds(270), 45, 105},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("spent " + std::to_string(c.spent.count()) + " ms, paused " + std::to_string(c.pausedSeconds));
        // Without this the banners of earlier cases would be counted again.
        log.clear();
        reviews->SetPendingReview(harbor, c.spent);
        Enter(harbor);
        Play(10);
        ApplicationState::SetPaused(c.pausedSeconds > 0);
        Play(c.pausedSeconds);
        ApplicationState::SetPaused(false);
        // Brings the total to one second before the banner is due, and the next Play to 1.5 s
        // after it. With a due time of 300 s the checks fall at 299 and 301.5, so 99 ticks (297 s)
        // would be too early and 101 ticks (303 s) too late.
        Play(c.bannerAfter - 10 - c.pausedSeconds - 1);
        EXPECT_EQ(Banners(), 0);
        EXPECT_TRUE(reviews->IsTiming());
        Play(2.5);
        EXPECT_EQ(Banners(), 1);
        EXPECT_FALSE(reviews->PendingReview());
        EXPECT_FALSE(reviews->IsTiming());
        Leave();
    }
    // Leaving the room does not withdraw a banner that was already queued, so one command per case
    // remains.
    EXPECT_EQ(commands->QueuedCount(), std::size(cases));
}

// The unload comes at 200 s of a 300 s wait. The second visit lasts 400 s, more than any wait, so
// a leftover timer or review would show.
TEST_F(WorldReviewSchedulerTest, LeavingTheWorldCancelsAndForgets) {
    reviews->SetPendingReview(harbor, milliseconds(0));
    Enter(harbor);
    Play(200);
    Leave();
    EXPECT_FALSE(reviews->PendingReview());
    EXPECT_FALSE(reviews->IsTiming());
    // Coming back without a new review starts nothing.
    Enter(harbor);
    Play(400);
    EXPECT_EQ(Banners(), 0);
    EXPECT_EQ(commands->QueuedCount(), 0u);
}

// The unload signal is sent while the cave is current, which does not match the pending harbor, so
// nothing is cancelled. The harbor is put back before the wait of 60 s ends, as the room is
// checked again then; 20 + 42 = 62 s.
TEST_F(WorldReviewSchedulerTest, UnloadingAnotherRoomKeepsTheReviewAndTheTimer) {
    reviews->SetPendingReview(harbor, seconds(240));
    Enter(harbor);
    Play(20);
    CurrentRoom::Set(std::make_shared<InstalledRoom>(*cave->Address()));
    Signal<>::Dispatch(RoomUnloading{});
    CurrentRoom::Set(std::make_shared<InstalledRoom>(*harbor->Address()));
    EXPECT_TRUE(reviews->PendingReview());
    Play(42);
    EXPECT_EQ(Banners(), 1);
}

// The current room is swapped without any signal, so the timer runs on and only the check at its
// end, after 60 s, notices. The review is dropped even though no banner was queued.
TEST_F(WorldReviewSchedulerTest, AnotherRoomAtTheEndQueuesNothingAndDropsTheReview) {
    reviews->SetPendingReview(harbor, seconds(240));
    Enter(harbor);
    Play(30);
    // A switch whose unload did not match the pending world.
    CurrentRoom::Set(std::make_shared<InstalledRoom>(*cave->Address()));
    Play(40);
    EXPECT_EQ(Banners(), 0);
    EXPECT_FALSE(reviews->PendingReview());
    EXPECT_FALSE(reviews->IsTiming());

    // No room at all at the end is not the world either.
    reviews->SetPendingReview(harbor, seconds(240));
    Enter(harbor);
    CurrentRoom::Set(nullptr);
    Play(70);
    EXPECT_EQ(Banners(), 0);
    EXPECT_FALSE(reviews->PendingReview());
}

// After both stretches 100 s have passed, more than the 60 s wait, but only 50 since the second
// load. The banner comes at 62 s after that load, and just once, so the first timer did not live
// on.
TEST_F(WorldReviewSchedulerTest, ASecondLoadRestartsFromZero) {
    reviews->SetPendingReview(harbor, seconds(240));
    Enter(harbor);
    Play(50);
    Enter(harbor);
    Play(50);
    EXPECT_EQ(Banners(), 0);
    EXPECT_TRUE(reviews->IsTiming());
    Play(12);
    EXPECT_EQ(Banners(), 1);
}

// It is the load signal that starts the timer, not the setting of a review. A review set after the
// load stays pending and waits for the next one.
TEST_F(WorldReviewSchedulerTest, NothingStartsWithoutAPendingReviewOrBeforeALoad) {
    Enter(harbor);
    EXPECT_FALSE(reviews->IsTiming());
    Play(400);
    reviews->SetPendingReview(harbor, milliseconds(0));
    EXPECT_FALSE(reviews->IsTiming());
    Play(400);
    EXPECT_EQ(Banners(), 0);
    EXPECT_TRUE(reviews->PendingReview());
}

// The pause the ticks skip is the platform's pause flag, kept apart from the
// engine's focus: a window that loses focus still counts as play, and the
// flag announces each change once and reads as the background state.
TEST_F(WorldReviewSchedulerTest, LosingFocusIsNoPause) {
    // Records each announcement in order. The delegate refers to this local vector, so it is
    // removed again before the test ends.
    std::vector<bool> pauses;
    SignalDelegate<AppPauseChanged> onPause{[&](const AppPauseChanged& s) { pauses.push_back(s.IsPaused); }};
    Signal<>::AddListener(onPause);

    engine.SetFocus(false);
    EXPECT_FALSE(engine::Application::IsFocused());
    EXPECT_FALSE(ApplicationState::IsPaused());
    reviews->SetPendingReview(harbor, seconds(270));
    Enter(harbor);
    // With 270 s spent the minimum of 60 s applies: nothing at 58 s, the banner by 60.5 s, just as
    // with focus.
    Play(58);
    EXPECT_EQ(Banners(), 0);
    Play(2.5);
    EXPECT_EQ(Banners(), 1);

    // Set twice on purpose: the second call changes nothing and must not be announced, which is
    // why the list below holds a single true.
    ApplicationState::SetPaused(true);
    ApplicationState::SetPaused(true);
    EXPECT_TRUE(ApplicationState::IsPaused());
    EXPECT_EQ(ApplicationState::NativeState(), NativeApplicationState::Background);
    EXPECT_FALSE(engine::Application::IsFocused());
    ApplicationState::SetPaused(false);
    EXPECT_NE(ApplicationState::NativeState(), NativeApplicationState::Background);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    Signal<>::RemoveListener(onPause);
    engine.SetFocus(true);
}

// An unloaded scheduler shows nothing later, even to the scheduler of a
// restart.
TEST_F(WorldReviewSchedulerTest, UnloadingTheSchedulerEndsItsTimer) {
    reviews->SetPendingReview(harbor, seconds(270));
    Enter(harbor);
    Play(30);
    // Unbinding at 30 s stops the timer and forgets the review; the 60 s that follow pass the time
    // at which the banner would have been due.
    reviews->Unbind();
    EXPECT_FALSE(reviews->IsTiming());
    EXPECT_FALSE(reviews->PendingReview());
    Play(60);
    EXPECT_EQ(Banners(), 0);

    // The same object is bound again. With the review gone, entering the world starts nothing.
    ASSERT_TRUE(reviews->BindAsync(nullptr).IsCompletedSuccessfully());
    Enter(harbor);
    Play(70);
    EXPECT_EQ(Banners(), 0);
    EXPECT_EQ(commands->QueuedCount(), 0u);
}

// A review set while timing replaces the one the timer reads at its end.
TEST_F(WorldReviewSchedulerTest, AReplacedReviewIsTheOneCheckedAtTheEnd) {
    reviews->SetPendingReview(harbor, seconds(240));
    Enter(harbor);
    Play(10);
    // The running timer keeps the 60 s it got from the first review: the banner is there at 65 s,
    // while a new wait for a review with 0 s spent would take 300. Since the cave is now both
    // pending and current, the check at the end passes.
    reviews->SetPendingReview(cave, seconds(0));
    CurrentRoom::Set(std::make_shared<InstalledRoom>(*cave->Address()));
    Play(55);
    EXPECT_EQ(Banners(), 1);
    EXPECT_FALSE(reviews->PendingReview());
}

}  // namespace
}  // namespace ql
