/*
 * Runs the transitions that a restyle asks for, from the request to the last written value. Start
 * first drops running entries that the restyle has overtaken, then turns the remaining requests
 * into new ones; Advance computes the value of each entry for the given time, writes it into the
 * element's resolved style and removes the entry at its end. Both only queue their events in
 * _events, and Flush delivers them once the running list is no longer being walked. Times are
 * whole milliseconds inside and seconds in the events.
 */
#include "engine/ui/detail/TransitionRunner.h"

#include <algorithm>

#include "engine/ui/VisualElement.h"

namespace ql::engine::detail {

namespace {

bool Same(const float a[4], const float b[4]) {
    return std::equal(a, a + 4, b);
}

// Whether the element's transitions still cover the property.
bool Covers(const VisualElement& e, int property) {
    // A matching entry with zero duration does not count, so setting the duration to 0 makes Start
    // cancel what is running.
    for (const auto& t : e.resolvedStyle().transitions)
        if ((t.property == "all" || t.property == TransitionPropertyName(property)) && t.duration > 0)
            return true;
    return false;
}

float Seconds(int64_t ms) {
    return static_cast<float>(ms) / 1000.0f;
}

}  // namespace

void TransitionRunner::Cancel(size_t index, int64_t nowMs) {
    Running& t = _running[index];
    // The start already includes the delay, so a cancel during the delay reports 0. With start
    // 1200 and duration 300, a cancel at 1350 reports 0.15 seconds.
    const int64_t ran = std::clamp<int64_t>(nowMs - t.start, 0, t.duration);
    _events.push_back({t.raw->shared_from_this(), Kind::Cancel, t.property, Seconds(ran)});
    // The entries behind move down one place, so callers look at the same index again instead of
    // stepping on.
    _running.erase(_running.begin() + static_cast<ptrdiff_t>(index));
}

void TransitionRunner::OnDetached(VisualElement& e, int64_t nowMs) {
    bool any = false;
    for (size_t i = 0; i < _running.size();) {
        if (_running[i].raw == &e) {
            Cancel(i, nowMs);
            any = true;
        } else {
            ++i;
        }
    }
    if (any)
        Flush();
}

void TransitionRunner::Start(int64_t nowMs) {
    // A restyled element's running transition keeps going while its target
    // stands; a new target, or the property no longer transitioned, stops it
    // (the value then is the restyle's, or the new transition's).
    if (!_running.empty() && !_restyled.empty()) {
        // Sorted for the binary search below; the order carries no other meaning, as the list is
        // emptied afterwards.
        std::sort(_restyled.begin(), _restyled.end());
        for (size_t i = 0; i < _running.size();) {
            Running& t = _running[i];
            if (!std::binary_search(_restyled.begin(), _restyled.end(), t.raw)) {
                ++i;
                continue;
            }
            float now[4];
            ReadTransitionValue(t.raw->resolvedStyle(), t.property, now);
            if (Same(now, t.to) && Covers(*t.raw, t.property))
                ++i;
            else
                Cancel(i, nowMs);
        }
    }
    _restyled.clear();
    // This has to follow the pass above: an outdated entry for the same element and property would
    // otherwise make the new request be skipped.
    for (const auto& r : _requests) {
        const bool running = std::any_of(_running.begin(), _running.end(), [&](const Running& t) {
            return t.raw == r.element && t.property == r.property;
        });
        if (running)
            continue;  // the same target, still on its way
        Running t;
        t.raw = r.element;
        t.property = r.property;
        std::copy(r.from, r.from + 4, t.from);
        std::copy(r.to, r.to + 4, t.to);
        // A request at 5000 with delay 0.1 and duration 0.25 starts at 5100 and ends at 5350.
        t.start = nowMs + std::llround(static_cast<double>(r.delay) * 1000.0);
        // At least 1 ms, because Advance divides by the duration.
        t.duration = std::max<int64_t>(1, std::llround(static_cast<double>(r.duration) * 1000.0));
        if (!ParseEasing(r.easing, t.easing))
            t.easing = Easing::Ease;
        _running.push_back(t);
        _events.push_back({r.element->shared_from_this(), Kind::Run, r.property, 0});
    }
    _requests.clear();
}

bool TransitionRunner::Advance(int64_t nowMs) {
    bool layout = false;
    for (size_t i = 0; i < _running.size();) {
        Running& t = _running[i];
        VisualElement* e = t.raw;
        if (!t.started && nowMs >= t.start) {
            t.started = true;
            _events.push_back({e->shared_from_this(), Kind::Start, t.property, 0});
        }
        // Negative time during the delay clamps to 0, so the starting value is written until the
        // delay is over. With start 1100 and duration 200, time 1150 gives 0.25.
        const float linear =
            std::clamp(static_cast<float>(nowMs - t.start) / static_cast<float>(t.duration), 0.0f, 1.0f);
        const float k = EaseProgress(t.easing, linear);
        float value[4];
        for (int c = 0; c < 4; ++c)
            value[c] = t.from[c] + (t.to[c] - t.from[c]) * k;
        // Units and keywords switch at the end, never midway.
        if (t.property == kTranslate) {
            value[2] = linear < 1 ? t.from[2] : t.to[2];
            value[3] = linear < 1 ? t.from[3] : t.to[3];
        } else if (IsLayoutTransition(t.property)) {
            value[1] = t.to[1];
            value[2] = t.to[2];
            layout = true;
        }
        // The last step writes the target itself, so no rounding from the interpolation stays in
        // the style.
        WriteTransitionValue(e->MutableResolved(), t.property, linear >= 1 ? t.to : value);
        if (linear >= 1) {
            _events.push_back({e->shared_from_this(), Kind::End, t.property, Seconds(t.duration)});
            // The reference t no longer names this entry after the erase, so the event is queued
            // first.
            _running.erase(_running.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    Flush();
    return layout;
}

void TransitionRunner::Flush() {
    // Swapped out first: a callback may restyle and start more.
    if (_events.empty())
        return;
    _sending.swap(_events);
    for (auto& p : _sending) {
        VisualElement* e = p.element.get();
        const char* name = TransitionPropertyName(p.property);
        switch (p.kind) {
            case Kind::Run:
                SendTransitionEvent<TransitionRunEvent>(*e, name, p.elapsed);
                break;
            case Kind::Start:
                SendTransitionEvent<TransitionStartEvent>(*e, name, p.elapsed);
                break;
            case Kind::End:
                SendTransitionEvent<TransitionEndEvent>(*e, name, p.elapsed);
                break;
            case Kind::Cancel:
                SendTransitionEvent<TransitionCancelEvent>(*e, name, p.elapsed);
                break;
        }
    }
    // Releases the shared pointers that kept the elements alive for their events, while the
    // storage stays for the next swap.
    _sending.clear();
}

}  // namespace ql::engine::detail
