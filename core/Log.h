#pragma once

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
// Threading: every member may be used from any thread. Writing takes no
// lock: the level, the console flag and the prefix are read atomically, and
// LogAdded's handler list is an immutable snapshot, so a handler added or
// removed during a write is or is not called for it, never half. Handlers
// run on the logging thread, in the order they were added; one that throws
// stops the later ones and the exception reaches the code that logged.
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

    static void Verbose(std::string_view message);
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);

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

private:
    static void Write(LogLevel level, std::string_view message);
};

}  // namespace ql
