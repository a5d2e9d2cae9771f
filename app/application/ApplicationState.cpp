/*
 * Keeps the pause flag in the engine and the last reported native state in one atomic; a setter
 * given the value already held returns without raising a signal.
 */
#include "app/application/ApplicationState.h"

#include "app/signals/AppPauseChanged.h"
#include "core/Signal.h"
#include "engine/Application.h"

namespace ql {

bool ApplicationState::IsPaused() {
    return engine::Application::IsPaused();
}

void ApplicationState::SetPaused(bool paused) {
    if (engine::Application::IsPaused() == paused)
        return;
    // Set before the dispatch, so a listener that asks IsPaused already reads the new value.
    engine::Application::SetPaused(paused);
    Signal<>::Dispatch(AppPauseChanged{paused});
}

NativeApplicationState ApplicationState::NativeState() {
    if (IsPaused())
        return NativeApplicationState::Background;
    return s_reported.load(std::memory_order_acquire);
}

void ApplicationState::SetNativeState(NativeApplicationState state) {
    if (s_reported.exchange(state, std::memory_order_acq_rel) == state)
        return;
    Signal<>::Dispatch(NativeApplicationStateChanged{state});
}

}  // namespace ql
