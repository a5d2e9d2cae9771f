#pragma once

namespace ql {

// The device's own dark mode, asked afresh on every call through the
// device-information plug-in's "isDarkModeEnabled". Where that plug-in does
// not exist (the desktop player has no Android runtime) the system counts as
// light. The status bar style is left to the system here. Calling thread; a
// Java failure reaches the caller.
class NativeSystemAppearance {
public:
    static bool IsDark();
    static bool IsDarkAndroid();
    static void ChangeStatusBarStyle(bool darkAppearance);
};

}  // namespace ql
