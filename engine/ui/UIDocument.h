#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/ui/PanelSettings.h"

namespace ql::engine {

class Panel;
class VisualElement;
class VisualTreeAsset;

// The scene component that shows a UI: it owns a panel made from its panel
// settings, whose root holds a clone of its source asset (when it has one).
// The panel is made on first use and shown while the component is enabled
// and its scene object active. Main thread only.
class UIDocument final : public Behaviour {
public:
    ~UIDocument() override;

    const PanelSettings& panelSettings() const noexcept { return _settings; }
    void SetPanelSettings(const PanelSettings& settings);
    const std::shared_ptr<const VisualTreeAsset>& visualTreeAsset() const noexcept { return _asset; }
    // Replaces the root's content with a fresh clone of `asset`.
    void SetVisualTreeAsset(std::shared_ptr<const VisualTreeAsset> asset);

    // The root element the document's content goes under.
    VisualElement& rootVisualElement();
    Panel& panel();

protected:
    void RefreshActivation() override;

private:
    void Rebuild();
    PanelSettings _settings;
    std::shared_ptr<const VisualTreeAsset> _asset;
    std::unique_ptr<Panel> _panel;
    std::shared_ptr<VisualElement> _root;
};

}  // namespace ql::engine
