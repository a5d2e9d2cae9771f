#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Delegate.h"
#include "core/LogLevel.h"
#include "core/detail/SnapshotCell.h"

namespace ql {

// The client's leveled log over the engine's log (or standard output), plus
// the LogAdded event that sees every message, also those the level filters
// out; the crash manager listens there.
//
// A call that neither the level nor a LogAdded handler wants costs one
// comparison, made inline before anything is built. Lines written to
// standard output are flushed at the end of every frame once
// AttachToFrameLoop has run, at once around a warning, an error or an
// exception (so the lines before it are out first), and on the way out
// (CrashManager::Unload and the last-chance handler call Flush).
//
// Threading: every member may be used from any thread, except the frame-loop
// pair (main thread). Writing takes no lock: the level, the console flag and
// the prefix are read atomically, and LogAdded's handler list is an immutable
// snapshot, so a handler added or removed during a write is or is not called
// for it, never half. Handlers run on the logging thread, in the order they
// were added; one that throws stops the later ones and the exception reaches
// the code that logged.
class Log {
public:
    using LogAddedHandler = base::Delegate<void(LogLevel, const std::string&)>;

    // The event LogAdded: handlers receive the level and the (prefixed) text.
    class LogAddedEvent {
    public:
        constexpr LogAddedEvent() = default;
        // An empty handler is ignored.
        void Add(LogAddedHandler handler);
        // Removes the most recently added equal handler; nothing when none.
        void Remove(const LogAddedHandler& handler);

    private:
        friend class Log;
        detail::SnapshotCell<std::vector<LogAddedHandler>> _handlers;
    };

    static LogAddedEvent LogAdded;

    static void Verbose(std::string_view message) {
        if (IsWanted(LogLevel::Verbose))
            Write(LogLevel::Verbose, message);
    }
    static void Info(std::string_view message) {
        if (IsWanted(LogLevel::Info))
            Write(LogLevel::Info, message);
    }
    static void Warning(std::string_view message) {
        if (IsWanted(LogLevel::Warning))
            Write(LogLevel::Warning, message);
    }
    static void Error(std::string_view message) {
        if (IsWanted(LogLevel::Error))
            Write(LogLevel::Error, message);
    }

    // Straight to the engine's exception log: no level, no prefix, no event.
    static void Exception(const std::exception_ptr& e);

    // One "QL_STUDIO: " line on standard output for the tools that read it:
    // no level, no prefix, no event.
    static void Studio(std::string_view message);

    static LogLevel Level();
    static void SetLevel(LogLevel level);

    static bool ShouldWriteToConsole();
    static void SetShouldWriteToConsole(bool value);

    static std::optional<std::string> Prefix();
    static void SetPrefix(std::optional<std::string> prefix);

    // Hands what standard output still holds to the system.
    static void Flush();

    // Main thread, with a live engine: Flush at the end of each of its
    // frames (the last entry of its PostLateUpdate phase). Attaching again
    // keeps one entry; an engine made later needs its own call. Detaching
    // removes the entry and flushes.
    static void AttachToFrameLoop();
    static void DetachFromFrameLoop();

private:
    // The highest level that anything takes: Level, or Verbose while
    // LogAdded has handlers, since they hear every level.
    static inline constinit std::atomic<std::int32_t> s_wantedLevel{static_cast<std::int32_t>(LogLevel::Info)};

    static bool IsWanted(LogLevel level) {
        return static_cast<std::int32_t>(level) <= s_wantedLevel.load(std::memory_order_relaxed);
    }
    static void UpdateWantedLevel();
    static void Write(LogLevel level, std::string_view message);
};

}  // namespace ql
