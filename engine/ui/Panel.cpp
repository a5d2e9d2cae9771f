/*
 * Drives a UI tree from frame to frame: a change to an element sets dirty flags and counters, and
 * the next update turns them into styles, layout and events. Update runs the scheduled actions,
 * then compares the watched inline styles, then calls UpdateLayoutNow, so what an action changes
 * is laid out in the same frame. The geometry counter tells Pick when its cached bounds are out of
 * date. The scheduled and watched lists hold elements by raw pointer, which is why OnDetached has
 * to run before an element goes away.
 */
#include "engine/ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/Time.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/detail/FlexLayout.h"
#include "engine/ui/detail/StyleResolver.h"
#include "engine/ui/detail/TransitionRunner.h"

namespace ql::engine {

namespace {
// A function-local static is built at first use, so a panel constructed during static
// initialisation still finds the list. The constructor appends, which gives the oldest-first order
// AllPanels promises.
std::vector<Panel*>& LivePanels() {
    static std::vector<Panel*> panels;
    return panels;
}

constexpr uint32_t kStyleBits =
    static_cast<uint32_t>(VersionChangeType::Styles) | static_cast<uint32_t>(VersionChangeType::StyleSheet);
}  // namespace

// The result is positive and finite for any settings, because DisplayRect divides by it.
float PanelSettings::ComputeScale(int screenWidth, int screenHeight, float screenDpi) const {
    float s = 1;
    switch (scaleMode) {
        case PanelScaleMode::ConstantPixelSize:
            s = scale;
            break;
        case PanelScaleMode::ConstantPhysicalSize: {
            // A DPI of 0 means unknown and falls back. With a reference of 100, a screen of 200
            // DPI gives a scale of 2.
            const float dpi = screenDpi > 0 ? screenDpi : fallbackDpi;
            s = referenceDpi > 0 ? dpi / referenceDpi : 1;
            break;
        }
        case PanelScaleMode::ScaleWithScreenSize: {
            // Leaves s at 1, so `scale` is not applied either; the logarithms below need positive
            // sizes.
            if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 ||
                screenHeight <= 0)
                break;
            const float lw =
                std::log2(static_cast<float>(screenWidth) / static_cast<float>(referenceResolution.x));
            const float lh =
                std::log2(static_cast<float>(screenHeight) / static_cast<float>(referenceResolution.y));
            const float m = std::clamp(match, 0.0f, 1.0f);
            // Blends the two ratios as powers of two, so doubling one axis and halving the other
            // cancel out. With lw = 1, lh = -1 and match 0.5 the exponent is 0 and the factor 1,
            // where a plain average of 2 and 0.5 would give 1.25.
            s = std::exp2(lw + (lh - lw) * m) * scale;
            break;
        }
    }
    // NaN fails the first comparison, so it ends as 1 along with zero, negative and infinite
    // values.
    return s > 0 && std::isfinite(s) ? s : 1;
}

Panel::Panel(PanelSettings settings)
    : _settings(settings),
      _root(std::make_shared<VisualElement>("root")),
      _transitions(std::make_unique<detail::TransitionRunner>()) {
    _scale = _settings.ComputeScale(_screenWidth, _screenHeight, _dpi);
    _root->SetPseudoState(PseudoStates::Root, true);
    LivePanels().push_back(this);
    _root->SetPanelRecursive(this);
}

Panel::~Panel() {
    // Leaves the list before the tree is detached, so code run by the detaching does not find this
    // panel there. The tree may outlive the panel through a copy of visualTree(), so its elements
    // must drop their panel pointer.
    std::erase(LivePanels(), this);
    _root->SetPanelRecursive(nullptr);
}

int Panel::RunningTransitionCount() const noexcept {
    return _transitions->Count();
}

void Panel::SetSettings(const PanelSettings& settings) {
    _settings = settings;
    // Goes through the size setter with unchanged values to recompute the scale and mark the
    // layout.
    SetScreenSize(_screenWidth, _screenHeight, _dpi);
}

void Panel::SetScreenSize(int width, int height, float dpi) {
    // At least one pixel each way, so the panel never has an empty or negative size.
    _screenWidth = std::max(1, width);
    _screenHeight = std::max(1, height);
    _dpi = dpi;
    _scale = _settings.ComputeScale(_screenWidth, _screenHeight, _dpi);
    _layoutDirty = true;
}

Rect Panel::DisplayRect() const noexcept {
    return {0, 0, static_cast<float>(_screenWidth) / _scale, static_cast<float>(_screenHeight) / _scale};
}

// Records what the next update has to do and does no work itself. A layout change also moves the
// geometry counter at once, so a Pick before that update rebuilds its bounds.
void Panel::OnElementChanged(VisualElement&, VersionChangeType change) {
    const auto bits = static_cast<uint32_t>(change);
    if (bits & kStyleBits)
        _styleDirty = true;
    if (bits & static_cast<uint32_t>(VersionChangeType::Layout)) {
        _layoutDirty = true;
        ++_geometryGeneration;
    }
    ++_repaintVersion;
}

void Panel::OnSchedulerChanged(VisualElement& e) {
    if (std::find(_scheduled.begin(), _scheduled.end(), &e) == _scheduled.end())
        _scheduled.push_back(&e);
}

// Drops the references the event state, the transitions and the two raw-pointer lists keep to the
// element. A new container of element pointers that lasts between frames needs its cleanup here
// too.
void Panel::OnDetached(VisualElement& e) {
    OnEventsDetached(e);
    if (!_transitions->Empty())
        _transitions->OnDetached(e, _timeMs);
    std::erase(_scheduled, &e);
    std::erase_if(_watched, [&](const WatchedStyle& w) { return w.element == &e; });
}

namespace {
// The plain values of an inline style, from its first member up to the first
// that owns memory (the background picture): what tweens write.
std::pair<const unsigned char*, size_t> PlainPart(const Style& style) {
    // The range follows the declaration order in Style: a plain member is watched only if it is
    // declared from translate on and before backgroundImage.
    const auto* begin = reinterpret_cast<const unsigned char*>(&style.translate);
    const auto* end = reinterpret_cast<const unsigned char*>(&style.backgroundImage);
    return {begin, static_cast<size_t>(end - begin)};
}
}  // namespace

void Panel::WatchInlineStyle(VisualElement& e) {
    for (const auto& w : _watched)
        if (w.element == &e)
            return;
    const auto [data, size] = PlainPart(std::as_const(e).style());
    // The copy taken now is the baseline, so values written earlier do not count as a change.
    _watched.push_back({&e, std::vector<unsigned char>(data, data + size)});
}

void Panel::CheckWatchedStyles() {
    for (auto& w : _watched) {
        const auto [data, size] = PlainPart(std::as_const(*w.element).style());
        // Compares bytes rather than values, so going from 0.0 to -0.0 restyles as well. The copy
        // is refreshed before the element is told, so one write is reported once.
        if (std::memcmp(w.seen.data(), data, size) != 0) {
            std::memcpy(w.seen.data(), data, size);
            w.element->IncrementVersion(VersionChangeType::Styles);
        }
    }
}

void Panel::Update() {
    // Summed in seconds and rounded, so float frame times do not drift.
    _timeSeconds += static_cast<double>(Time::UnscaledDeltaTime());
    // At 60 frames a second, adding a rounded 17 ms per frame would reach 1020 ms after one
    // second; rounding the sum gives 1000.
    _timeMs = std::llround(_timeSeconds * 1000.0);
    // By index: an action may schedule on another element.
    for (size_t i = 0; i < _scheduled.size(); ++i)
        if (auto* s = _scheduled[i]->SchedulerIfAny())
            s->Update(_timeMs);
    CheckWatchedStyles();
    UpdateLayoutNow();
}

void Panel::UpdateLayoutNow() {
    // Boxes and transforms may change anywhere in here: bounds picked with
    // during the update (from a geometry callback) are not kept after it.
    ++_geometryGeneration;
    // The destructor moves the counter on every way out of the function, the early returns
    // included.
    struct Changed {
        uint64_t& generation;
        ~Changed() { ++generation; }
    } changed{_geometryGeneration};
    // When handlers still change things in the last pass, the dirty flags stay set and the next
    // update carries on from there.
    for (int pass = 0; pass < MaxLayoutPasses; ++pass) {
        // The generation is shared by all panels and each keeps the value it last saw, so a
        // rewritten sheet restyles every panel once even if none of its elements was marked.
        const uint64_t generation = StyleSheet::RewriteGeneration();
        const bool rewrite = generation != _sheetGeneration;
        _sheetGeneration = generation;
        if (_styleDirty || rewrite) {
            detail::ResolveStats stats;
            stats.transitions = &_transitions->Requests();
            stats.restyledElements = &_transitions->Restyled();
            stats.customStyleListeners = &_customStyleListeners;
            // Cleared before the styles are resolved, so a mark set by a callback further down
            // survives for the next pass.
            _styleDirty = false;
            detail::ResolveStyles(*_root, rewrite, stats);
            // Before any callback runs: the requests name elements by pointer.
            _transitions->Start(_timeMs);
            SendCustomStyleResolved(_customStyleListeners);
            _transitions->Flush();
            _lastRestyled = stats.restyled;
            if (stats.restyled > 0)
                _layoutDirty = true;
        }
        if (!_transitions->Empty()) {
            ++_repaintVersion;
            // Running transitions always ask for a repaint, but cost a layout only when Advance
            // returns true.
            if (_transitions->Advance(_timeMs))
                _layoutDirty = true;
        }
        if (!_layoutDirty)
            return;
        // Cleared before the handlers run: if the flag is set again after SendGeometryEvents, a
        // handler changed something and another pass is due.
        _layoutDirty = false;
        RunLayout();
        SendGeometryEvents(pass);
        if (!_layoutDirty && !_styleDirty)
            return;
    }
}

void Panel::RunLayout() {
    const Rect r = DisplayRect();
    ++_layoutPasses;
    detail::LayoutTree(*_root, r.width, r.height);
    ++_repaintVersion;
}

// Collects first and sends afterwards, because a handler may add or remove elements while the tree
// would still be walked. Parents get their event before their children, and siblings in order,
// since children are pushed in reverse.
void Panel::SendGeometryEvents(int pass) {
    _stack.clear();
    _stack.push_back(_root.get());
    std::vector<std::shared_ptr<VisualElement>> changed;
    while (!_stack.empty()) {
        VisualElement* e = _stack.back();
        _stack.pop_back();
        if (e->LastReportedRect() != e->layout())
            changed.push_back(e->shared_from_this());
        for (auto it = e->HierarchyChildren().rbegin(); it != e->HierarchyChildren().rend(); ++it)
            _stack.push_back(it->get());
    }
    for (auto& e : changed) {
        const Rect old = e->LastReportedRect();
        // Stored before sending, so a nested layout started by the handler does not report the
        // same change again. A negative old width marks an element that has not been reported yet;
        // its event carries an empty old rectangle.
        e->LastReportedRect() = e->layout();
        e->SendEvent(GeometryChangedEvent{e.get(), old.width < 0 ? Rect{} : old, e->layout(), pass});
    }
}

void Panel::SendCustomStyleResolved(std::vector<VisualElement*>& listeners) {
    if (listeners.empty())
        return;
    // Kept alive first: a callback may remove the others from the tree.
    std::vector<std::shared_ptr<VisualElement>> keep;
    keep.reserve(listeners.size());
    // weak_from_this gives null where shared_from_this would throw, for an element no shared_ptr
    // owns; the loop below then skips it unless it is the root.
    for (VisualElement* e : listeners)
        keep.push_back(e->weak_from_this().lock());
    for (size_t i = 0; i < listeners.size(); ++i)
        if (keep[i] || listeners[i] == _root.get())
            listeners[i]->SendEvent(CustomStyleResolvedEvent{});
    listeners.clear();
}

// Works without panel state: one pass, no transitions, and NaN in place of an available width and
// height. What a handler changes is not laid out again here, and the custom-style events come
// after the geometry events, the reverse of UpdateLayoutNow.
void Panel::LayoutDetached(VisualElement& root) {
    std::vector<VisualElement*> listeners;
    detail::ResolveStats stats;
    stats.customStyleListeners = &listeners;
    detail::ResolveStyles(root, false, stats);
    detail::LayoutTree(root, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::quiet_NaN());
    std::vector<VisualElement*> stack{&root};
    std::vector<std::shared_ptr<VisualElement>> changed;
    while (!stack.empty()) {
        VisualElement* e = stack.back();
        stack.pop_back();
        e->ClearPending();
        if (e->LastReportedRect() != e->layout())
            changed.push_back(e->shared_from_this());
        for (const auto& c : e->HierarchyChildren())
            stack.push_back(c.get());
    }
    for (auto& e : changed) {
        const Rect old = e->LastReportedRect();
        e->LastReportedRect() = e->layout();
        e->SendEvent(GeometryChangedEvent{e.get(), old.width < 0 ? Rect{} : old, e->layout(), 0});
    }
    for (VisualElement* e : listeners)
        e->SendEvent(CustomStyleResolvedEvent{});
}

const std::vector<Panel*>& Panel::AllPanels() {
    return LivePanels();
}

void Panel::UpdateAllPanels() {
    // By index, without a copy (steady frames allocate nothing): when an
    // action makes or destroys a panel, another may miss this frame's update.
    auto& panels = LivePanels();
    for (size_t i = 0; i < panels.size(); ++i)
        panels[i]->Update();
}

}  // namespace ql::engine
