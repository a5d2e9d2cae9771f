#pragma once

#include <string>

#include "base/Delegate.h"

namespace ql::engine {

// The running application as scripts see it: file roots, focus and quit.
// Reads the running Engine; every member throws InvalidOperationException
// without one. Main thread only.
class Application {
public:
    static std::string TemporaryCachePath();
    static std::string PersistentDataPath();
    static std::string StreamingAssetsPath();

    static bool IsFocused();
    static void Quit();
    static bool IsQuitRequested();

    // Raised with the new focus state; listeners run in the order added.
    // Remove takes away the first listener equal to the one given.
    static void AddFocusChangedListener(base::Delegate<void(bool)> listener);
    static void RemoveFocusChangedListener(const base::Delegate<void(bool)>& listener);

    // Raised once, when the application is asked to quit or shuts down.
    static void AddQuittingListener(base::Delegate<void()> listener);

    // Whether the platform has paused the application (sent it to the
    // background). Kept apart from the running engine, so any thread may
    // read it, also before an engine runs; the platform layer (or a test)
    // sets it.
    static bool IsPaused();
    static void SetPaused(bool paused);
    static void RemoveQuittingListener(const base::Delegate<void()>& listener);
};

}  // namespace ql::engine
