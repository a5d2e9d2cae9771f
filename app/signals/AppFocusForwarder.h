#pragma once

namespace ql {

// Turns the engine's focus event into the AppFocusChanged signal, for gains
// and losses alike. The application root installs it once at start-up;
// Install and Uninstall are idempotent, and Install is needed again for a
// new engine. Main thread; needs a running engine.
class AppFocusForwarder {
public:
    static void Install();
    static void Uninstall();
};

}  // namespace ql
