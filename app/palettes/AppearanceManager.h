#pragma once

#include <memory>
#include <string>

#include "app/Appearance.h"

namespace ql::engine {
class VisualElement;
}

namespace ql {

class AppFocusChanged;

// Turns the user's appearance choice into the process-wide dark flag, marks
// the root UI element "darkmode" or "lightmode", follows the device's dark
// mode on every focus change, drops the asset cache and announces each real
// change with exactly one AppearanceChanged signal.
//
// Lifetime: before Load the flag is false (light). Load fixes the first
// state without a signal; afterwards only SetAppearance and focus changes
// move the flag. The root element is held weakly: a tree that went away is
// simply no longer marked.
//
// Threading: static state, main thread only; the signals arrive there.
class AppearanceManager {
public:
    static constexpr const char* UssDarkMode = "darkmode";
    static constexpr const char* UssLightMode = "lightmode";

    static bool IsLightModeEnabled();
    static std::string RootUssClass();

    static void Load(const std::shared_ptr<engine::VisualElement>& visualTree);
    static void Unload();
    static void SetAppearance(Appearance appearance);
    static Appearance CurrentAppearance();

    static void SetVisualTreeAppearance(const std::shared_ptr<engine::VisualElement>& tree, bool isDark);
    static void SetStatusBarAppearance(bool isDark);

    // Back to the state at process start; for tests.
    static void ResetForTests();

private:
    static void OnAppFocusChanged(const AppFocusChanged& signal);
    static void UpdateIsDark(bool isDark);
};

}  // namespace ql
