#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/PanelSettings.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/VersionChangeType.h"

namespace ql::engine {

class VisualElement;
class Texture2D;
class FocusController;
class UIEvent;
struct PointerInput;
enum class KeyCode : int;
enum class EventModifiers : uint8_t;
namespace detail {
class TransitionRunner;
struct PanelEvents;
}  // namespace detail

// One UI panel: a root element with the class-free ":root" state, a screen
// size in pixels and the scale from its settings; the panel's size in panel
// units is the screen size divided by the scale.
//
// Update (run by the engine once per frame, after the late updates and the
// tweens, for every live panel) runs the due scheduled actions, restyles what
// was marked, starts and advances the transitions of visual properties
// (opacity, colours, translate, scale, rotate) that changed on elements that
// ask for them, lays the tree out when anything that affects layout changed
// and sends geometry-changed events, repeating layout while those handlers
// change it (at most MaxLayoutPasses passes; the event carries the pass).
// Main thread only.
class Panel {
public:
    static constexpr int MaxLayoutPasses = 5;

    explicit Panel(PanelSettings settings = {});
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    const std::shared_ptr<VisualElement>& visualTree() const noexcept { return _root; }
    const PanelSettings& settings() const noexcept { return _settings; }
    void SetSettings(const PanelSettings& settings);

    // The screen in pixels and its DPI (0: unknown).
    void SetScreenSize(int width, int height, float dpi = 0);
    float Scale() const noexcept { return _scale; }
    // The panel's rectangle in panel units.
    Rect DisplayRect() const noexcept;

    // Milliseconds of panel time: unscaled frame time summed by Update.
    int64_t TimeMs() const noexcept { return _timeMs; }

    void Update();
    // Restyle, layout and geometry events now, without running the scheduler.
    void UpdateLayoutNow();

    // Statistics for tests and benchmarks.
    int LayoutPassCount() const noexcept { return _layoutPasses; }
    int LastRestyleCount() const noexcept { return _lastRestyled; }
    uint32_t RepaintVersion() const noexcept { return _repaintVersion; }
    int RunningTransitionCount() const noexcept;

    // Draws the panel into a new picture of the screen's pixel size.
    UiImage Render() const;
    // The same into `image`, reusing its buffer (steady frames allocate no
    // picture).
    void Render(UiImage& image) const;
    // Draws and writes a PNG (compression level 1); false with nothing
    // written when the file cannot be written.
    bool SaveAsPng(const std::string& path) const;

    // ---- Events ----
    // The topmost element under `point` (panel units) in drawing order that
    // can be picked: displayed, visible, picking by position, the point
    // inside it (its transforms undone) and inside every clipping ancestor.
    // Null when none. Reads the layout and styles of the last update.
    VisualElement* Pick(Vector2 point) const;
    // Pointer capture, one element per pointer id. Capturing sends
    // capture-out to the element that held it, then capture to the new one;
    // releasing sends capture-out.
    void CapturePointer(int pointerId, VisualElement* element);
    void ReleasePointer(int pointerId);
    VisualElement* GetCapturingElement(int pointerId) const;
    FocusController& focusController();

    // Input of a device, positions in panel units. Pointer events go to the
    // capturing element or else the picked one, and keep the hover
    // (enter, leave and the hover pseudo-state) up to date; an up or cancel
    // releases the pointer's capture. Keys, text and navigation go to the
    // focused element, or the root. Each returns the element the event was
    // sent to, null for none.
    VisualElement* SendPointerDown(const PointerInput& input);
    VisualElement* SendPointerMove(const PointerInput& input);
    VisualElement* SendPointerUp(const PointerInput& input);
    VisualElement* SendPointerCancel(const PointerInput& input);
    VisualElement* SendWheel(Vector2 position, Vector3 delta, EventModifiers modifiers);
    VisualElement* SendKeyDown(KeyCode key, char32_t character, EventModifiers modifiers);
    VisualElement* SendKeyUp(KeyCode key, char32_t character, EventModifiers modifiers);
    VisualElement* SendTextInput(const std::string& text);
    // The element under the pointer as last seen, null for none.
    VisualElement* HoveredElement(int pointerId) const;
    // Run by the dispatcher after an event of an element of this panel
    // whose default was not prevented: focus changes and navigation.
    void ExecuteDefaultAction(UIEvent& e);

    // Lays out a tree that is on no panel, at its root's own size.
    static void LayoutDetached(VisualElement& root);
    // Every live panel, for the engine's frame loop.
    static void UpdateAllPanels();
    // Every live panel, oldest first (the last one is drawn on top).
    static const std::vector<Panel*>& AllPanels();

    // Called by elements.
    void OnElementChanged(VisualElement& e, VersionChangeType change);
    void OnSchedulerChanged(VisualElement& e);
    void OnDetached(VisualElement& e);
    // Follows an element's inline style from now on: code (a tween) may keep
    // the style and write to it frame after frame, so each update compares
    // its plain values with the last seen and restyles on a change.
    void WatchInlineStyle(VisualElement& e);

private:
    void RunLayout();
    void SendGeometryEvents(int pass);

    PanelSettings _settings;
    std::shared_ptr<VisualElement> _root;
    int _screenWidth = 390;
    int _screenHeight = 844;
    float _dpi = 0;
    float _scale = 1;
    int64_t _timeMs = 0;
    double _timeSeconds = 0;
    bool _layoutDirty = true;
    bool _styleDirty = true;
    uint64_t _sheetGeneration = 0;
    int _layoutPasses = 0;
    int _lastRestyled = 0;
    uint32_t _repaintVersion = 0;
    std::vector<VisualElement*> _scheduled;
    std::vector<VisualElement*> _stack;
    std::unique_ptr<detail::TransitionRunner> _transitions;
    struct WatchedStyle {
        VisualElement* element;
        std::vector<unsigned char> seen;
    };
    std::vector<WatchedStyle> _watched;
    void CheckWatchedStyles();
    void OnEventsDetached(VisualElement& e);
    void SendCustomStyleResolved(std::vector<VisualElement*>& listeners);
    std::vector<VisualElement*> _customStyleListeners;
    struct EventsDeleter {
        void operator()(detail::PanelEvents* events) const noexcept;
    };
    mutable std::unique_ptr<detail::PanelEvents, EventsDeleter> _events;
    // Changes with every update and tree change: picking bounds older than
    // it are worked out again.
    uint64_t _geometryGeneration = 1;
    detail::PanelEvents& Events() const;
};

}  // namespace ql::engine
