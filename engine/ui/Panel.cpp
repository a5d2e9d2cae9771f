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

namespace ql::engine {

namespace {
std::vector<Panel*>& LivePanels() {
    static std::vector<Panel*> panels;
    return panels;
}

constexpr uint32_t kStyleBits =
    static_cast<uint32_t>(VersionChangeType::Styles) | static_cast<uint32_t>(VersionChangeType::StyleSheet);
}  // namespace

float PanelSettings::ComputeScale(int screenWidth, int screenHeight, float screenDpi) const {
    float s = 1;
    switch (scaleMode) {
        case PanelScaleMode::ConstantPixelSize:
            s = scale;
            break;
        case PanelScaleMode::ConstantPhysicalSize: {
            const float dpi = screenDpi > 0 ? screenDpi : fallbackDpi;
            s = referenceDpi > 0 ? dpi / referenceDpi : 1;
            break;
        }
        case PanelScaleMode::ScaleWithScreenSize: {
            if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 ||
                screenHeight <= 0)
                break;
            const float lw =
                std::log2(static_cast<float>(screenWidth) / static_cast<float>(referenceResolution.x));
            const float lh =
                std::log2(static_cast<float>(screenHeight) / static_cast<float>(referenceResolution.y));
            const float m = std::clamp(match, 0.0f, 1.0f);
            s = std::exp2(lw + (lh - lw) * m) * scale;
            break;
        }
    }
    return s > 0 && std::isfinite(s) ? s : 1;
}

Panel::Panel(PanelSettings settings) : _settings(settings), _root(std::make_shared<VisualElement>("root")) {
    _scale = _settings.ComputeScale(_screenWidth, _screenHeight, _dpi);
    _root->SetPseudoState(PseudoStates::Root, true);
    LivePanels().push_back(this);
    _root->SetPanelRecursive(this);
}

Panel::~Panel() {
    std::erase(LivePanels(), this);
    _root->SetPanelRecursive(nullptr);
}

void Panel::SetSettings(const PanelSettings& settings) {
    _settings = settings;
    SetScreenSize(_screenWidth, _screenHeight, _dpi);
}

void Panel::SetScreenSize(int width, int height, float dpi) {
    _screenWidth = std::max(1, width);
    _screenHeight = std::max(1, height);
    _dpi = dpi;
    _scale = _settings.ComputeScale(_screenWidth, _screenHeight, _dpi);
    _layoutDirty = true;
}

Rect Panel::DisplayRect() const noexcept {
    return {0, 0, static_cast<float>(_screenWidth) / _scale, static_cast<float>(_screenHeight) / _scale};
}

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

void Panel::OnDetached(VisualElement& e) {
    OnEventsDetached(e);
    std::erase(_scheduled, &e);
    std::erase_if(_watched, [&](const WatchedStyle& w) { return w.element == &e; });
}

namespace {
// The plain values of an inline style, from its first member up to the first
// that owns memory (the background picture): what tweens write.
std::pair<const unsigned char*, size_t> PlainPart(const Style& style) {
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
    _watched.push_back({&e, std::vector<unsigned char>(data, data + size)});
}

void Panel::CheckWatchedStyles() {
    for (auto& w : _watched) {
        const auto [data, size] = PlainPart(std::as_const(*w.element).style());
        if (std::memcmp(w.seen.data(), data, size) != 0) {
            std::memcpy(w.seen.data(), data, size);
            w.element->IncrementVersion(VersionChangeType::Styles);
        }
    }
}

void Panel::Update() {
    // Summed in seconds and rounded, so float frame times do not drift.
    _timeSeconds += static_cast<double>(Time::UnscaledDeltaTime());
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
    struct Changed {
        uint64_t& generation;
        ~Changed() { ++generation; }
    } changed{_geometryGeneration};
    for (int pass = 0; pass < MaxLayoutPasses; ++pass) {
        const uint64_t generation = StyleSheet::RewriteGeneration();
        const bool rewrite = generation != _sheetGeneration;
        _sheetGeneration = generation;
        if (_styleDirty || rewrite) {
            std::vector<detail::TransitionRequest> requests;
            detail::ResolveStats stats;
            stats.transitions = &requests;
            stats.customStyleListeners = &_customStyleListeners;
            _styleDirty = false;
            detail::ResolveStyles(*_root, rewrite, stats);
            SendCustomStyleResolved(_customStyleListeners);
            _lastRestyled = stats.restyled;
            if (stats.restyled > 0)
                _layoutDirty = true;
            StartTransitions(requests);
        }
        AdvanceTransitions();
        if (!_layoutDirty)
            return;
        _layoutDirty = false;
        RunLayout();
        SendGeometryEvents(pass);
        if (!_layoutDirty && !_styleDirty)
            return;
    }
}

namespace {
int EasingOf(const std::string& name) {
    if (name == "linear")
        return 0;
    if (name == "ease-in")
        return 1;
    if (name == "ease-out")
        return 2;
    return 3;  // ease, ease-in-out
}

float Ease(int easing, float t) {
    switch (easing) {
        case 0:
            return t;
        case 1:
            return t * t * t;
        case 2:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        default:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    }
}
}  // namespace

void Panel::StartTransitions(const std::vector<detail::TransitionRequest>& requests) {
    for (const auto& r : requests) {
        // A restyle that keeps the target leaves a running transition alone.
        const bool same =
            std::any_of(_transitions.begin(), _transitions.end(), [&](const RunningTransition& t) {
                return t.element.lock().get() == r.element && t.property == r.property &&
                       std::equal(std::begin(t.to), std::end(t.to), std::begin(r.to));
            });
        if (same)
            continue;
        // A new change of the same property replaces the running one and
        // starts from where it had got to (the value before the restyle).
        for (auto it = _transitions.begin(); it != _transitions.end();) {
            auto e = it->element.lock();
            if (e.get() == r.element && it->property == r.property) {
                e->SendEvent(TransitionEndEvent{e.get(), detail::TransitionPropertyName(it->property)});
                it = _transitions.erase(it);
            } else {
                ++it;
            }
        }
        RunningTransition t;
        t.element = r.element->shared_from_this();
        t.property = r.property;
        std::copy(std::begin(r.from), std::end(r.from), t.from);
        std::copy(std::begin(r.to), std::end(r.to), t.to);
        t.start = _timeMs + static_cast<int64_t>(std::lround(r.delay * 1000));
        t.duration = r.duration * 1000;
        t.easing = EasingOf(r.easing);
        _transitions.push_back(t);
        r.element->SendEvent(TransitionRunEvent{r.element, detail::TransitionPropertyName(r.property)});
    }
}

void Panel::AdvanceTransitions() {
    if (_transitions.empty())
        return;
    ++_repaintVersion;
    for (size_t i = 0; i < _transitions.size();) {
        auto& t = _transitions[i];
        auto e = t.element.lock();
        if (!e || e->panel() != this) {
            _transitions.erase(_transitions.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        const float linear = std::clamp(static_cast<float>(_timeMs - t.start) / t.duration, 0.0f, 1.0f);
        const float k = Ease(t.easing, linear);
        float value[4];
        for (int c = 0; c < 4; ++c)
            value[c] = t.from[c] + (t.to[c] - t.from[c]) * k;
        // Units of a translation switch at the end, never midway.
        if (t.property == detail::kTranslate) {
            value[2] = linear < 1 ? t.from[2] : t.to[2];
            value[3] = linear < 1 ? t.from[3] : t.to[3];
        }
        detail::WriteTransitionValue(e->MutableResolved(), t.property, value);
        if (linear >= 1) {
            const int property = t.property;
            _transitions.erase(_transitions.begin() + static_cast<ptrdiff_t>(i));
            e->SendEvent(TransitionEndEvent{e.get(), detail::TransitionPropertyName(property)});
            continue;
        }
        ++i;
    }
}

void Panel::RunLayout() {
    const Rect r = DisplayRect();
    ++_layoutPasses;
    detail::LayoutTree(*_root, r.width, r.height);
    ++_repaintVersion;
}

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
    for (VisualElement* e : listeners)
        keep.push_back(e->weak_from_this().lock());
    for (size_t i = 0; i < listeners.size(); ++i)
        if (keep[i] || listeners[i] == _root.get())
            listeners[i]->SendEvent(CustomStyleResolvedEvent{});
    listeners.clear();
}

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
