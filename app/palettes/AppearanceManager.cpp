/*
 * Resolves the chosen appearance to dark or light and keeps the result in one static state that
 * the queries read. Load takes the saved choice, marks the visual tree and starts listening for
 * focus changes. Later changes, from SetAppearance or from a focus change, meet in UpdateIsDark,
 * which acts only when the resolved mode flips.
 */
#include "app/palettes/AppearanceManager.h"

#include "app/Settings.h"
#include "app/device/AndroidBridge.h"
#include "app/device/AndroidJavaClass.h"
#include "app/device/DeviceUtility.h"
#include "app/palettes/AppearanceExtensions.h"
#include "app/palettes/NativeSystemAppearance.h"
#include "app/signals/AppFocusChanged.h"
#include "app/signals/AppearanceChanged.h"
#include "core/Signal.h"
#include "core/content/IAssetManager.h"
#include "core/modules/Module.h"
#include "engine/ui/VisualElement.h"

namespace ql {

namespace {

// Indexed by the enumeration's value, so the order must match Appearance: 2 gives "Dark".
constexpr const char* kNames[] = {"None", "System", "Dark", "Light"};

struct State {
    // Weak, so this state does not keep the tree alive; once the tree is gone, lock() gives null
    // and SetVisualTreeAppearance returns early.
    std::weak_ptr<engine::VisualElement> visualTree;
    Appearance appearance = Appearance::None;
    // The resolved mode, not the choice: with System on a dark device, appearance is System and
    // this is true.
    bool isDark = false;
    bool listening = false;
};

State& TheState() {
    static State state;
    return state;
}

}  // namespace

const char* AppearanceExtensions::Name(Appearance appearance) {
    const int i = static_cast<int>(appearance);
    return i >= 0 && i < 4 ? kNames[i] : "";
}

bool AppearanceExtensions::IsDark(Appearance appearance) {
    switch (appearance) {
        case Appearance::Dark:
            return true;
        case Appearance::Light:
            return false;
        default:
            return NativeSystemAppearance::IsDark();
    }
}

bool AppearanceExtensions::IsLight(Appearance appearance) {
    switch (appearance) {
        case Appearance::Dark:
            return false;
        case Appearance::Light:
            return true;
        default:
            return !NativeSystemAppearance::IsDark();
    }
}

bool NativeSystemAppearance::IsDark() {
    // Without the plugin class the device counts as light, and the Java call is not attempted.
    if (!engine::AndroidBridge::FindClass(DeviceUtility::DeviceInfoPluginClass)) return false;
    return IsDarkAndroid();
}

bool NativeSystemAppearance::IsDarkAndroid() {
    engine::AndroidJavaClass plugin(DeviceUtility::DeviceInfoPluginClass);
    auto instance = plugin.GetStatic<engine::AndroidJavaObject>("INSTANCE");
    return instance.Call<bool>("isDarkModeEnabled");
}

void NativeSystemAppearance::ChangeStatusBarStyle(bool) {}

bool AppearanceManager::IsLightModeEnabled() {
    return !TheState().isDark;
}

std::string AppearanceManager::RootUssClass() {
    return TheState().isDark ? UssDarkMode : UssLightMode;
}

Appearance AppearanceManager::CurrentAppearance() {
    return TheState().appearance;
}

void AppearanceManager::Load(const std::shared_ptr<engine::VisualElement>& visualTree) {
    auto& state = TheState();
    state.appearance = Settings::Appearance();
    state.visualTree = visualTree;
    // Set directly, not through UpdateIsDark: the tree needs its class even when the mode equals
    // the default, and loading sends no AppearanceChanged.
    state.isDark = AppearanceExtensions::IsDark(state.appearance);
    SetVisualTreeAppearance(visualTree, state.isDark);
    NativeSystemAppearance::ChangeStatusBarStyle(state.isDark);
    // A second Load replaces the tree and rereads the setting but must not add the listener twice.
    if (!state.listening) {
        Signal<>::AddListener(SignalDelegate<AppFocusChanged>(&AppearanceManager::OnAppFocusChanged));
        state.listening = true;
    }
}

void AppearanceManager::Unload() {
    auto& state = TheState();
    if (!state.listening)
        return;
    // Ends only the listening; the tree, the choice and the resolved mode stay as they are.
    Signal<>::RemoveListener(SignalDelegate<AppFocusChanged>(&AppearanceManager::OnAppFocusChanged));
    state.listening = false;
}

void AppearanceManager::SetAppearance(Appearance appearance) {
    auto& state = TheState();
    if (appearance == state.appearance)
        return;
    state.appearance = appearance;
    Settings::SetAppearance(appearance);
    // The choice is already saved, even if the look stays the same: going from System to Dark on a
    // dark device stores Dark but sends no signal.
    UpdateIsDark(AppearanceExtensions::IsDark(appearance));
}

void AppearanceManager::SetVisualTreeAppearance(const std::shared_ptr<engine::VisualElement>& tree,
                                                bool isDark) {
    if (!tree)
        return;
    // Both classes are set together, so the tree carries exactly one of them after each call.
    tree->EnableInClassList(UssDarkMode, isDark);
    tree->EnableInClassList(UssLightMode, !isDark);
}

void AppearanceManager::SetStatusBarAppearance(bool isDark) {
    NativeSystemAppearance::ChangeStatusBarStyle(isDark);
}

void AppearanceManager::ResetForTests() {
    Unload();
    TheState() = State{};
}

void AppearanceManager::OnAppFocusChanged(const AppFocusChanged&) {
    // The device's mode may have changed while the app was away. With Dark or Light chosen the
    // answer is the same as before, so nothing happens.
    UpdateIsDark(AppearanceExtensions::IsDark(TheState().appearance));
}

void AppearanceManager::UpdateIsDark(bool isDark) {
    auto& state = TheState();
    if (isDark == state.isDark)
        return;
    // Stored before the signal goes out, so listeners that ask IsLightModeEnabled or RootUssClass
    // get the new mode.
    state.isDark = isDark;
    SetVisualTreeAppearance(state.visualTree.lock(), isDark);
    NativeSystemAppearance::ChangeStatusBarStyle(isDark);
    std::shared_ptr<IAssetManager> assets;
    // The asset cache is dropped before the dispatch, so listeners run after it is disposed;
    // without a registered asset manager this step is skipped.
    if (Module<>::TryGet(assets))
        assets->DisposeCache();
    Signal<>::Dispatch(AppearanceChanged(isDark));
}

}  // namespace ql
