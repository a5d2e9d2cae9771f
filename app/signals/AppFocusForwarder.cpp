#include "app/signals/AppFocusForwarder.h"

#include "app/signals/AppFocusChanged.h"
#include "core/Signal.h"
#include "engine/Application.h"

namespace ql {

namespace {

void OnFocusChanged(bool hasFocus) {
    Signal<>::Dispatch(AppFocusChanged(hasFocus));
}

}  // namespace

void AppFocusForwarder::Install() {
    // The engine keeps its listeners; removing first keeps it to one.
    engine::Application::RemoveFocusChangedListener(&OnFocusChanged);
    engine::Application::AddFocusChangedListener(&OnFocusChanged);
}

void AppFocusForwarder::Uninstall() {
    engine::Application::RemoveFocusChangedListener(&OnFocusChanged);
}

}  // namespace ql
