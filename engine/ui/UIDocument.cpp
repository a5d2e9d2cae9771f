/*
 * Builds the panel and its root on the first call to panel(), then fills the root from the asset.
 * Settings and assets set earlier are only stored and take effect then; later ones apply at once.
 * Activation shows or hides the root.
 */
#include "engine/ui/UIDocument.h"

#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/VisualTreeAsset.h"

namespace ql::engine {

// Defined here, where Panel is a complete type, as unique_ptr needs to delete it.
UIDocument::~UIDocument() = default;

Panel& UIDocument::panel() {
    if (!_panel) {
        _panel = std::make_unique<Panel>(_settings);
        _root = std::make_shared<VisualElement>("document-root");
        _root->style().flexGrow = 1;
        _panel->visualTree()->Add(_root);
        Rebuild();
        RefreshActivation();
    }
    return *_panel;
}

VisualElement& UIDocument::rootVisualElement() {
    panel();
    return *_root;
}

void UIDocument::SetPanelSettings(const PanelSettings& settings) {
    _settings = settings;
    if (_panel)
        _panel->SetSettings(settings);
}

void UIDocument::SetVisualTreeAsset(std::shared_ptr<const VisualTreeAsset> asset) {
    _asset = std::move(asset);
    if (_panel)
        Rebuild();
}

void UIDocument::Rebuild() {
    _root->Clear();
    // Style sheets left on the root would also style the next clone.
    while (!_root->StyleSheets().empty())
        _root->RemoveStyleSheet(_root->StyleSheets().back().get());
    if (_asset)
        _asset->CloneTree(*_root);
}

void UIDocument::RefreshActivation() {
    if (_root)
        _root->style().display = IsActiveAndEnabled() ? DisplayStyle::Flex : DisplayStyle::None;
}

}  // namespace ql::engine
