#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/detail/StyleResolver.h"
#include "engine/ui/detail/TransitionStyle.h"

namespace ql::engine::detail {

// The running style transitions of one panel, in panel time. A restyle
// hands in the changed transitioned properties (requests) and the elements
// it restyled; Start replaces or cancels what those changes touch, Advance
// writes the current values into the resolved styles. Events go out after
// the runner's own state is settled, so a callback may restyle freely.
class TransitionRunner {
public:
    // Filled by the restyle, emptied by Start; kept to reuse their storage.
    std::vector<TransitionRequest>& Requests() noexcept { return _requests; }
    std::vector<VisualElement*>& Restyled() noexcept { return _restyled; }

    // Settles the runner's state; the run and cancel events wait for Flush.
    void Start(int64_t nowMs);
    // Sends the events waiting (Advance sends its own).
    void Flush();
    // Returns whether a length moved (the panel then lays out again).
    bool Advance(int64_t nowMs);
    // An element leaving the panel: its transitions are cancelled now.
    void OnDetached(VisualElement& e, int64_t nowMs);
    int Count() const noexcept { return static_cast<int>(_running.size()); }
    bool Empty() const noexcept { return _running.empty(); }

private:
    // Elements by plain pointer: one leaves the panel (OnDetached) before it
    // can be destroyed, and takes its transitions with it.
    struct Running {
        VisualElement* raw = nullptr;
        int property = 0;
        float from[4] = {};
        float to[4] = {};
        int64_t start = 0;  // panel ms, after the delay
        int64_t duration = 0;
        Easing easing = Easing::Ease;
        bool started = false;
    };
    enum class Kind { Run, Start, End, Cancel };
    struct Pending {
        std::shared_ptr<VisualElement> element;
        Kind kind;
        int property;
        float elapsed;
    };
    void Cancel(size_t index, int64_t nowMs);

    std::vector<Running> _running;
    std::vector<TransitionRequest> _requests;
    std::vector<VisualElement*> _restyled;
    std::vector<Pending> _events;
    std::vector<Pending> _sending;
};

}  // namespace ql::engine::detail
