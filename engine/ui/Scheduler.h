#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ql::engine {

class VisualElement;

// Times of one run of a scheduled action, in panel milliseconds.
struct TimerState {
    int64_t start = 0;
    int64_t now = 0;
    int64_t deltaTime() const { return now - start; }
};

namespace detail {
struct ScheduledItemState;
}

// A handle to one scheduled action of an element. Modifiers return the
// handle so they chain: Execute(f).StartingIn(100).Every(50).Until(done).
// A default-constructed handle does nothing.
class IVisualElementScheduledItem {
public:
    IVisualElementScheduledItem() = default;
    explicit IVisualElementScheduledItem(std::shared_ptr<detail::ScheduledItemState> state)
        : _state(std::move(state)) {}

    // First run `delayMs` after the item was scheduled or resumed.
    IVisualElementScheduledItem& StartingIn(int64_t delayMs);
    // Runs again every `intervalMs` (0: every update) instead of once.
    IVisualElementScheduledItem& Every(int64_t intervalMs);
    // Stops for good, before a run, once `stop` returns true.
    IVisualElementScheduledItem& Until(std::function<bool()> stop);
    // Stops for good once this long has passed since the first run.
    IVisualElementScheduledItem& ForDuration(int64_t durationMs);
    void Pause();
    // Active again, its delay counted from now.
    void Resume();
    // Resumes with a new delay.
    void ExecuteLater(int64_t delayMs);
    bool isActive() const;
    VisualElement* element() const;

private:
    std::shared_ptr<detail::ScheduledItemState> _state;
};

class IVisualElementScheduler {
public:
    virtual ~IVisualElementScheduler() = default;
    virtual IVisualElementScheduledItem Execute(std::function<void(TimerState)> action) = 0;
    IVisualElementScheduledItem Execute(std::function<void()> action) {
        return Execute(std::function<void(TimerState)>([a = std::move(action)](TimerState) { a(); }));
    }
};

// The scheduler of one element: its items, run by the panel's update while
// the element is attached. An action may schedule, pause or resume items;
// new items run from the next update on.
class VisualElementScheduler final : public IVisualElementScheduler {
public:
    explicit VisualElementScheduler(VisualElement& owner) : _owner(owner) {}
    ~VisualElementScheduler() override;
    using IVisualElementScheduler::Execute;
    IVisualElementScheduledItem Execute(std::function<void(TimerState)> action) override;

    // Runs what is due at panel time `nowMs`.
    void Update(int64_t nowMs);
    bool Empty() const noexcept { return _items.empty(); }

private:
    VisualElement& _owner;
    std::vector<std::shared_ptr<detail::ScheduledItemState>> _items;
};

}  // namespace ql::engine
