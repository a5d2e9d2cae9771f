#pragma once

#include "engine/ui/VisualElement.h"

namespace ql::engine {

enum class TwoPaneSplitViewOrientation : uint8_t { Horizontal = 0, Vertical = 1 };

// Two panes side by side (or stacked): the fixed pane keeps its dimension,
// the other takes the rest. Its first two logical children fill the panes.
class TwoPaneSplitView : public VisualElement {
public:
    explicit TwoPaneSplitView(std::string name = {});
    const char* TypeName() const noexcept override { return "TwoPaneSplitView"; }
    VisualElement* contentContainer() noexcept override;

    int fixedPaneIndex() const noexcept { return _fixedIndex; }
    float fixedPaneInitialDimension() const noexcept { return _dimension; }
    TwoPaneSplitViewOrientation orientation() const noexcept { return _orientation; }
    void Configure(int fixedPaneIndex, float dimension, TwoPaneSplitViewOrientation orientation);
    VisualElement* pane(int index) const noexcept { return index == 0 ? _panes[0] : _panes[1]; }

private:
    void Apply();
    VisualElement* _panes[2];
    int _fixedIndex = 0;
    float _dimension = 100;
    TwoPaneSplitViewOrientation _orientation = TwoPaneSplitViewOrientation::Horizontal;
};

}  // namespace ql::engine
