#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ql::engine {

// The kinds of entry in the engine's log.
enum class LogType { Error, Assert, Warning, Log, Exception };

const char* LogTypeName(LogType type);

// The engine's log. Entries go to every registered sink, in registration
// order, on the logging thread; with no sink registered they are written to
// standard error. Thread-safe: sinks are copied out under a lock and called
// without it, so a sink may log or remove itself.
class Debug {
public:
    using Sink = std::function<void(LogType, const std::string&)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogException(const std::exception_ptr& e);
    static void Write(LogType type, std::string_view message);

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Whether the engine captures unhandled exceptions for its cloud crash
    // reports; the client switches this off at start-up.
    static bool CloudDiagnosticsEnabled();
    static void SetCloudDiagnosticsEnabled(bool enabled);
};

// Records every log entry while it lives; for tests and diagnostics.
class LogRecorder {
public:
    struct Entry {
        LogType type;
        std::string message;
    };

    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<Entry> Entries() const;
    std::vector<std::string> Messages(LogType type) const;
    bool Contains(LogType type, std::string_view message) const;
    void Clear();

private:
    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
    int _sinkId;
};

}  // namespace ql::engine
