#include "model/worlds/WorldReviewScheduler.h"

#include "app/application/ApplicationState.h"
#include "app/commands/IAppCommandScheduler.h"
#include "app/commands/ShowWorldReviewBanner.h"
#include "app/signals/RoomLoaded.h"
#include "app/signals/RoomUnloading.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "engine/Time.h"
#include "app/commands/RoomAddress.h"
#include "model/users/CurrentRoom.h"
#include "model/worlds/WorldInfo.h"

namespace ql {

namespace {

using Millis = std::chrono::milliseconds;

constexpr Millis Minutes(double minutes) {
    return Millis(static_cast<Millis::rep>(minutes * 60'000));
}

// One tick of play. The engine's unscaled clock is the frame clock the
// player advances, so a tick spans the frames the user actually saw; each
// frame's yield notices a cancel at once.
base::Task<> WaitTick(const std::shared_ptr<AsyncContext>& ctx) {
    const double end = engine::Time::RealtimeSinceStartupAsDouble() +
                       WorldReviewScheduler::TickInterval / 1000.0;
    while (engine::Time::RealtimeSinceStartupAsDouble() < end)
        co_await ctx->Yield();
}

}  // namespace

void WorldReviewScheduler::SetPendingReview(std::shared_ptr<WorldInfo> worldInfo, Millis timeSpent) {
    _pendingReview = PendingWorldReview{std::move(worldInfo), timeSpent};
}

bool WorldReviewScheduler::IsSameRoom(const RoomAddress* a, const RoomAddress* b) {
    static const RoomAddress::OptionalString none;
    const auto& valueA = a ? a->Value() : none;
    const auto& valueB = b ? b->Value() : none;
    if (valueA != valueB)
        return false;
    const std::optional<bool> worldA = a ? std::optional<bool>(a->IsWorld()) : std::nullopt;
    const std::optional<bool> worldB = b ? std::optional<bool>(b->IsWorld()) : std::nullopt;
    return worldA == worldB;
}

base::Task<> WorldReviewScheduler::LoadAsync(std::shared_ptr<AsyncContext>) {
    Signal<>::AddListener<RoomLoaded>({this, &WorldReviewScheduler::OnRoomLoaded});
    Signal<>::AddListener<RoomUnloading>({this, &WorldReviewScheduler::OnRoomUnloading});
    co_return;
}

void WorldReviewScheduler::Unload() {
    Signal<>::RemoveListener<RoomLoaded>({this, &WorldReviewScheduler::OnRoomLoaded});
    Signal<>::RemoveListener<RoomUnloading>({this, &WorldReviewScheduler::OnRoomUnloading});
    // The timer holds the module: left running, it would outlive an unload
    // and queue its banner on whatever scheduler a restart loads.
    AsyncContext::Cancel(_pendingReviewContext);
    _pendingReview.reset();
}

const RoomAddress* WorldReviewScheduler::PendingAddress() const {
    return _pendingReview && _pendingReview->WorldInfo ? _pendingReview->WorldInfo->Address().get() : nullptr;
}

void WorldReviewScheduler::OnRoomLoaded(const RoomLoaded&) {
    AsyncContext::Cancel(_pendingReviewContext);
    // The loaded room is not compared with the pending world here: the
    // timer's end asks which room the user is in.
    if (_pendingReview)
        _pendingReviewContext =
            Async::Run([self = std::static_pointer_cast<WorldReviewScheduler>(shared_from_this())](
                           std::shared_ptr<AsyncContext> ctx) { return self->RunTimer(std::move(ctx)); });
}

void WorldReviewScheduler::OnRoomUnloading(const RoomUnloading&) {
    // The signal's room is still the current one while it unloads.
    const auto unloading = CurrentRoom::CurrentAddress();
    if (!IsSameRoom(PendingAddress(), unloading ? &*unloading : nullptr))
        return;
    AsyncContext::Cancel(_pendingReviewContext);
    _pendingReview.reset();
}

base::Task<> WorldReviewScheduler::RunTimer(std::shared_ptr<AsyncContext> ctx) {
    if (!_pendingReview)
        co_return;
    Millis remaining = Minutes(ReviewDelayInMinutes) - _pendingReview->TimeSpent;
    if (remaining < Minutes(MinReviewDelayInMinutes))
        remaining = Minutes(MinReviewDelayInMinutes);
    Millis elapsed{0};
    while (elapsed < remaining) {
        // A cancel ends the run here, leaving the fields to the canceller.
        co_await WaitTick(ctx);
        if (!ApplicationState::IsPaused())
            elapsed += Millis(TickInterval);
    }

    const auto current = CurrentRoom::CurrentAddress();
    if (_pendingReview && IsSameRoom(current ? &*current : nullptr, PendingAddress()))
        Module<>::Get<IAppCommandScheduler>()->Schedule(
            std::make_shared<ShowWorldReviewBanner>(_pendingReview->WorldInfo));
    _pendingReviewContext.reset();
    _pendingReview.reset();
}

}  // namespace ql
