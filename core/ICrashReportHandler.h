#pragma once

#include <string>

#include "core/LogLevel.h"

namespace ql {

// A crash-reporting back end that CrashManager feeds. Log may be called on
// any thread, also concurrently; SetMetaData, EndAppStartup and Dispose come
// from the thread that drives the crash manager (the main thread).
// CrashManager::IsLoggingMessage() is true while Log runs.
class ICrashReportHandler {
public:
    virtual ~ICrashReportHandler() = default;

    virtual void Log(LogLevel logType, const std::string& message) = 0;
    virtual void SetMetaData(const std::string& key, const std::string& value) = 0;
    virtual void EndAppStartup() {}
    // Called once by CrashManager::Unload; no call follows it from there.
    virtual void Dispose() = 0;
};

}  // namespace ql
