#include "app/signals/AppFocusForwarder.h"

#include "app/signals/AppFocusChanged.h"
#include "core/Signal.h"
#include "engine/Application.h"

namespace ql {

namespace {

void OnFocusChanged(bool hasFocus) {
    Signal<>::Dispatch(AppFocusChanged(hasFocus));
}

bool g_installed = false;

}  // namespace

void AppFocusForwarder::Install() {
    if (g_installed)
        return;
    engine::Application::AddFocusChangedListener(&OnFocusChanged);
    g_installed = true;
}

void AppFocusForwarder::Uninstall() {
    if (!g_installed)
        return;
    engine::Application::RemoveFocusChangedListener(&OnFocusChanged);
    g_installed = false;
}

}  // namespace ql
