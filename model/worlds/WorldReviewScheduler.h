#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInterfaces.h"

namespace ql {

class AsyncContext;
class RoomAddress;
class WorldInfo;
struct RoomLoaded;
struct RoomUnloading;

// Asks for a rating of a world once the user has played it long enough.
// A screen that sends the user into a world not rated yet registers a
// pending review with the time already spent there; each room load starts
// (or restarts) a timer that counts unpaused 3-second ticks, and when the
// remaining delay has passed and the user is still in that world the
// review banner is queued on the app command scheduler. Unloading the
// pending world's room forgets the review; the timer's end forgets it too,
// banner or not. The pending review lives in memory only.
//
// Threading: main thread only (signals and the timer's continuations).
// Lifetime: a module; Unload removes the listeners, ends a running timer
// and forgets the pending review.
class WorldReviewScheduler final : public Module<WorldReviewScheduler>, public IModule {
public:
    using Interfaces = ModuleInterfaces<WorldReviewScheduler>;

    static constexpr double ReviewDelayInMinutes = 5.0;
    static constexpr double MinReviewDelayInMinutes = 1.0;
    static constexpr int TickInterval = 3000;  // milliseconds

    struct PendingWorldReview {
        std::shared_ptr<ql::WorldInfo> WorldInfo;
        std::chrono::milliseconds TimeSpent{0};
    };

    // Replaces the pending review; starts nothing until a room loads. While
    // a timer runs, its end reads the new review.
    void SetPendingReview(std::shared_ptr<WorldInfo> worldInfo, std::chrono::milliseconds timeSpent);
    const std::optional<PendingWorldReview>& PendingReview() const { return _pendingReview; }
    bool IsTiming() const { return static_cast<bool>(_pendingReviewContext); }

    // Two addresses, each possibly none, name the same place when their
    // values are equal and their world flags are too (absent for none).
    static bool IsSameRoom(const RoomAddress* a, const RoomAddress* b);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnRoomLoaded(const RoomLoaded& signal);
    void OnRoomUnloading(const RoomUnloading& signal);
    base::Task<> RunTimer(std::shared_ptr<AsyncContext> ctx);
    const RoomAddress* PendingAddress() const;

    std::optional<PendingWorldReview> _pendingReview;
    std::shared_ptr<AsyncContext> _pendingReviewContext;
};

}  // namespace ql
