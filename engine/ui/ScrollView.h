#pragma once

#include <string>

#include "engine/math/Vector2.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

// The axes a scroll view moves along: vertical 0, horizontal 1, both 2.
enum class ScrollViewMode : int { Vertical = 0, Horizontal = 1, VerticalAndHorizontal = 2 };

// A clipping viewport over a content container that children go into; the
// scroll offset moves the content (drawn only: layout is not redone).
//
// The offset stays within [0, content size - viewport size] on each axis,
// except while a touch drags an elastic view: past an end the content
// follows the finger ever more reluctantly (rubber band), and on release it
// springs back, taking about `elasticity` seconds. Unrestricted views keep
// any offset; clamped ones never pass an end. Input (once on a panel): the
// mouse wheel scrolls by mouseWheelScrollSize per step, touches drag.
class ScrollView : public VisualElement {
public:
    enum class TouchScrollBehavior { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    static constexpr const char* ussClassName = "scroll-view";
    static constexpr const char* viewportUssClassName = "scroll-view__content-viewport";
    static constexpr const char* contentUssClassName = "scroll-view__content-container";

    explicit ScrollView(ScrollViewMode mode = ScrollViewMode::Vertical, std::string name = {});
    ~ScrollView() override;
    const char* TypeName() const noexcept override { return "ScrollView"; }

    VisualElement* contentContainer() noexcept override { return _content; }
    VisualElement* contentViewport() const noexcept { return _viewport; }
    ScrollViewMode mode() const noexcept { return _mode; }
    void SetScrollViewMode(ScrollViewMode mode);

    TouchScrollBehavior touchScrollBehavior = TouchScrollBehavior::Clamped;
    // Seconds an elastic view takes to spring back (about); at least 0.
    float elasticity() const noexcept { return _elasticity; }
    void SetElasticity(float seconds);
    float mouseWheelScrollSize = 18;

    Vector2 scrollOffset() const noexcept { return _offset; }
    // Clamped to the range unless the view is unrestricted; stops a spring.
    void SetScrollOffset(Vector2 offset);
    // The largest offset on each axis the current layout allows.
    Vector2 MaxScrollOffset() const;

    // What the input does, in panel units.
    void ScrollByWheel(Vector2 steps);
    void BeginDrag(Vector2 pointer);
    void DragTo(Vector2 pointer);
    void EndDrag();
    bool isDragging() const noexcept { return _dragging; }
    // Springing back after an elastic drag.
    bool isSettling() const noexcept { return _settling; }
    // How far a touch moves before it drags (a shorter one is a tap).
    static constexpr float kDragStartDistance = 5;

private:
    void Apply();
    Vector2 Clamped(Vector2 offset) const;
    Vector2 Axes() const;
    void Settle(int64_t nowMs);
    void RegisterInput();

    VisualElement* _viewport;
    VisualElement* _content;
    ScrollViewMode _mode = ScrollViewMode::Vertical;
    float _elasticity = 0.1f;
    Vector2 _offset;
    bool _dragging = false;
    int _dragPointer = -1;
    Vector2 _pressPointer;
    Vector2 _dragStartPointer;
    Vector2 _dragStartOffset;
    bool _settling = false;
    Vector2 _velocity;
    int64_t _lastSettleMs = -1;
    IVisualElementScheduledItem _spring;
};

}  // namespace ql::engine
