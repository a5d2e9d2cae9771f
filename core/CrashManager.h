#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ICrashReportHandler.h"
#include "core/LogLevel.h"

namespace ql {

// The hub between the client and crash reporting: it forwards every log
// message, every metadata pair and the end of start-up to the registered
// handlers, in registration order. It keeps no metadata itself, so a handler
// added late does not hear what was set before it.
//
// Lifetime: between Load and Unload; outside that window every call does
// nothing. Threading: Load, Unload, AddHandler, RemoveHandler, SetMetaData and
// EndAppStartup belong to the main thread; log messages arrive on any thread.
// The handler list is an immutable snapshot replaced on change, so a change
// never disturbs a message being passed on.
class CrashManager {
public:
    static void Load();
    // Disposes every handler (all of them, even when one throws; the first
    // exception is rethrown afterwards) and stops listening to the log,
    // whose buffered lines it flushes.
    static void Unload();

    static void DisableCloudDiagnosticsOnMobile();

    static void AddHandler(std::shared_ptr<ICrashReportHandler> handler);
    static void RemoveHandler(const std::shared_ptr<ICrashReportHandler>& handler);

    static void SetMetaData(std::string_view key, std::string_view value);
    // A null text is passed on as an empty one.
    static void SetMetaData(std::string_view key, const char* value) {
        SetMetaData(key, value ? std::string_view(value) : std::string_view());
    }
    // Constrained so that a pointer or a double never lands here by an
    // implicit conversion to bool.
    template <std::same_as<bool> B>
    static void SetMetaData(std::string_view key, B value) {
        SetMetaData(key, std::string_view(value ? "True" : "False"));
    }
    static void SetMetaData(std::string_view key, std::int32_t value);
    // Invariant text, whatever the process locale: the shortest text that
    // reads back as the same float ("1.5", "1E+20", "NaN", "-Infinity").
    static void SetMetaData(std::string_view key, float value);

    static void EndAppStartup();

    // True while a log message is being passed to the handlers (on any
    // thread), so a handler can tell its own back end's echo of it apart.
    static bool IsLoggingMessage();

private:
    static void OnLog(LogLevel level, const std::string& message);
};

}  // namespace ql
