/*
 * Scrolls a content element inside a clipping viewport by moving it with a translate. Offsets set
 * directly, by the wheel or by dragging are masked to the axes the mode allows, limited as the
 * input and touch behaviour require, stored in `_offset` and pushed to the style by Apply. An
 * elastic drag released past an end hands over to a scheduled spring, which Settle steps on each
 * update until the offset is back in range. A new drag, wheel step or direct offset cancels that
 * spring.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace ql::engine {

namespace {

// Where a drag of `raw` past an end shows the content: ever closer to one
// viewport, never beyond.
float Rubber(float raw, float viewport) {
    // Avoids dividing by zero before the viewport has a size.
    if (viewport <= 0)
        return 0;
    const float a = std::fabs(raw);
    // With a viewport of 200, a raw overshoot of 100 gives (1 - 1 / 1.275) * 200, about 43;
    // copysign keeps the side.
    return std::copysign((1 - 1 / (a * 0.55f / viewport + 1)) * viewport, raw);
}

// One step of a critically damped spring toward `target` (smoothTime in
// seconds, dt in seconds).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the elasticity is 0; the spring then arrives in
    // practically one step.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for long frames too, so a large dt cannot
    // make the spring blow up.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    return target + (change + temp) * decay;
}

}  // namespace

ScrollView::ScrollView(ScrollViewMode mode, std::string name) : VisualElement(std::move(name)) {
    AddToClassList(ussClassName);
    auto viewport = std::make_shared<VisualElement>("content-viewport");
    viewport->AddToClassList(viewportUssClassName);
    viewport->style().overflow = Overflow::Hidden;
    viewport->style().flexGrow = 1.0f;
    auto content = std::make_shared<VisualElement>("content-container");
    content->AddToClassList(contentUssClassName);
    // Without this, flex layout could squeeze the content to the viewport's size and leave nothing
    // to scroll.
    content->style().flexShrink = 0.0f;
    // The raw pointers must be taken before the shared_ptrs are moved into the hierarchy, and set
    // before SetScrollViewMode uses them.
    _viewport = viewport.get();
    _content = content.get();
    viewport->HierarchyAdd(std::move(content));
    HierarchyAdd(std::move(viewport));
    SetScrollViewMode(mode);
    RegisterInput();
}

ScrollView::~ScrollView() {
    // The scheduled action captures `this`, so it must not run again once the view is gone.
    _spring.Pause();
}

void ScrollView::SetScrollViewMode(ScrollViewMode mode) {
    _mode = mode;
    auto& s = _content->style();
    auto& v = _viewport->style();
    // Vertical: the content is as wide as the viewport and as tall as it
    // needs; horizontal the other way round; both: its own size.
    v.flexDirection = mode == ScrollViewMode::Horizontal ? FlexDirection::Row : FlexDirection::Column;
    s.flexDirection = mode == ScrollViewMode::Horizontal ? FlexDirection::Row : FlexDirection::Column;
    s.alignSelf = mode == ScrollViewMode::Vertical ? StyleEnum<Align>(StyleKeyword::Null)
                                                   : StyleEnum<Align>(Align::FlexStart);
    s.position = mode == ScrollViewMode::VerticalAndHorizontal ? StyleEnum<Position>(Position::Absolute)
                                                               : StyleEnum<Position>(StyleKeyword::Null);
    // Reapplies the offset under the new mode, which zeroes an axis that no longer scrolls.
    SetScrollOffset(_offset);
}

void ScrollView::SetElasticity(float seconds) {
    _elasticity = std::max(0.0f, seconds);
}

Vector2 ScrollView::Axes() const {
    return {_mode == ScrollViewMode::Vertical ? 0.0f : 1.0f,
            _mode == ScrollViewMode::Horizontal ? 0.0f : 1.0f};
}

// Content 600 high in a viewport 200 high gives 400. Content smaller than the viewport gives 0,
// never a negative value, which Clamped relies on since std::clamp needs low <= high. Both sizes
// come from the layout as it stands at the call.
Vector2 ScrollView::MaxScrollOffset() const {
    const Rect c = _content->layout();
    const Rect v = _viewport->contentRect();
    const Vector2 axes = Axes();
    return {axes.x * std::max(0.0f, c.width - v.width), axes.y * std::max(0.0f, c.height - v.height)};
}

Vector2 ScrollView::Clamped(Vector2 offset) const {
    const Vector2 max = MaxScrollOffset();
    return {std::clamp(offset.x, 0.0f, max.x), std::clamp(offset.y, 0.0f, max.y)};
}

void ScrollView::SetScrollOffset(Vector2 offset) {
    _settling = false;
    _spring.Pause();
    const Vector2 axes = Axes();
    offset = {offset.x * axes.x, offset.y * axes.y};
    _offset = touchScrollBehavior == TouchScrollBehavior::Unrestricted ? offset : Clamped(offset);
    Apply();
}

void ScrollView::Apply() {
    // Negated because a growing offset moves the content up or left.
    _content->style().translate = Translate{Length(-_offset.x), Length(-_offset.y)};
}

void ScrollView::ScrollByWheel(Vector2 steps) {
    // The wheel never pulls past an end, whatever the touch behaviour.
    const Vector2 to = _offset + steps * mouseWheelScrollSize;
    _settling = false;
    _spring.Pause();
    const Vector2 axes = Axes();
    _offset = Clamped({to.x * axes.x, to.y * axes.y});
    Apply();
}

void ScrollView::BeginDrag(Vector2 pointer) {
    _settling = false;
    _spring.Pause();
    _dragging = true;
    _dragStartPointer = pointer;
    _dragStartOffset = _offset;
}

void ScrollView::DragTo(Vector2 pointer) {
    if (!_dragging)
        return;
    const Vector2 axes = Axes();
    // Measured from the start of the drag, not from the last move, so the rubber effect does not
    // compound and moving the pointer back retraces the path. A start offset of 100 and a pointer
    // going from 300 to 260 give 140.
    Vector2 raw = _dragStartOffset - (pointer - _dragStartPointer);
    raw = {raw.x * axes.x, raw.y * axes.y};
    switch (touchScrollBehavior) {
        case TouchScrollBehavior::Unrestricted:
            _offset = raw;
            break;
        case TouchScrollBehavior::Clamped:
            _offset = Clamped(raw);
            break;
        case TouchScrollBehavior::Elastic: {
            const Vector2 max = MaxScrollOffset();
            const Rect v = _viewport->contentRect();
            // Only the part beyond an end is damped: with a maximum of 400 and a viewport of 200,
            // a raw 500 shows as about 443.
            auto axis = [](float r, float hi, float size) {
                if (r < 0)
                    return Rubber(r, size);
                if (r > hi)
                    return hi + Rubber(r - hi, size);
                return r;
            };
            _offset = {axis(raw.x, max.x, v.width), axis(raw.y, max.y, v.height)};
            break;
        }
    }
    Apply();
}

void ScrollView::EndDrag() {
    if (!_dragging)
        return;
    _dragging = false;
    if (touchScrollBehavior != TouchScrollBehavior::Elastic || Clamped(_offset) == _offset)
        return;
    _settling = true;
    _velocity = {};
    // Marks that no step has been timed yet, so the time since an earlier settle does not count as
    // one huge step.
    _lastSettleMs = -1;
    // A handle that already has an element is resumed, so repeated drags share one scheduled item
    // instead of adding more.
    if (_spring.element())
        _spring.Resume();
    else
        _spring = schedule().Execute([this](TimerState t) { Settle(t.now); }).Every(0);
}

void ScrollView::Settle(int64_t nowMs) {
    if (!_settling) {
        _spring.Pause();
        return;
    }
    if (_lastSettleMs < 0) {
        _lastSettleMs = nowMs;
        return;
    }
    // Subtracts as integers first, since large millisecond counts would lose precision as floats.
    const float dt = static_cast<float>(nowMs - _lastSettleMs) / 1000.0f;
    _lastSettleMs = nowMs;
    if (dt <= 0)
        return;
    // Recomputed at each step, so the spring follows a layout change; an axis already in range
    // targets itself.
    const Vector2 target = Clamped(_offset);
    Vector2 next{SmoothDamp(_offset.x, target.x, _velocity.x, _elasticity, dt),
                 SmoothDamp(_offset.y, target.y, _velocity.y, _elasticity, dt)};
    // Close enough to see no difference: there.
    if (std::fabs(next.x - target.x) < 0.5f && std::fabs(next.y - target.y) < 0.5f) {
        next = target;
        _settling = false;
        _spring.Pause();
    }
    _offset = next;
    Apply();
}

}  // namespace ql::engine
