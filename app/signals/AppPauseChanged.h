#pragma once

namespace ql {

// Signal payload: the system paused (true) or resumed (false) the app.
struct AppPauseChanged {
    bool IsPaused = false;
};

}  // namespace ql
