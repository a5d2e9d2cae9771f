#pragma once

#include <atomic>
#include <cstdint>

#include "app/signals/NativeApplicationStateChanged.h"

namespace ql {

// The platform's own numbers for the application's state.
enum class NativeApplicationState : std::int32_t {
    Unknown = 0,
    Active = 1,
    Inactive = 2,
    Foreground = 3,
    Background = 4,
};

// What the application root knows of the platform's pause and state: the
// state reads Background while the application is paused, otherwise the
// one last reported. Any thread may read them (the session's reader does);
// SetPaused raises AppPauseChanged and SetNativeState raises
// NativeApplicationStateChanged, both on the calling thread, which is the
// main thread.
class ApplicationState {
public:
    static bool IsPaused();
    static void SetPaused(bool paused);
    static NativeApplicationState NativeState();
    static void SetNativeState(NativeApplicationState state);

private:
    static inline std::atomic<NativeApplicationState> s_reported{NativeApplicationState::Unknown};
};

}  // namespace ql
