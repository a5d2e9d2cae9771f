#include "core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "base/Exceptions.h"
#include "engine/Debug.h"

namespace ql {

namespace {

constinit std::atomic<LogLevel> g_level{LogLevel::Info};
constinit std::atomic<bool> g_writeToConsole{false};
constinit detail::SnapshotCell<std::string> g_prefix;

// One fwrite per line so that lines of concurrent writers do not interleave.
void WriteLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

constinit Log::LogAddedEvent Log::LogAdded;

void Log::LogAddedEvent::Add(LogAddedHandler handler) {
    if (!handler)
        return;
    auto scope = _handlers.Write();
    std::vector<LogAddedHandler> next;
    if (const auto* current = scope.Current())
        next = *current;
    next.push_back(std::move(handler));
    scope.Replace(std::move(next));
}

void Log::LogAddedEvent::Remove(const LogAddedHandler& handler) {
    auto scope = _handlers.Write();
    const auto* current = scope.Current();
    if (!current)
        return;
    auto it = std::find(current->rbegin(), current->rend(), handler);
    if (it == current->rend())
        return;
    std::vector<LogAddedHandler> next = *current;
    next.erase(next.begin() + (std::distance(it, current->rend()) - 1));
    if (next.empty())
        scope.Clear();
    else
        scope.Replace(std::move(next));
}

void Log::Verbose(std::string_view message) {
    Write(LogLevel::Verbose, message);
}
void Log::Info(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
    Write(LogLevel::Error, message);
}

void Log::Exception(const std::exception_ptr& e) {
    engine::Debug::LogException(e);
}

void Log::Studio(std::string_view message) {
    std::string line = "QL_STUDIO: ";
    line.append(message);
    WriteLine(line);
}

LogLevel Log::Level() {
    return g_level.load();
}
void Log::SetLevel(LogLevel level) {
    g_level.store(level);
}

bool Log::ShouldWriteToConsole() {
    return g_writeToConsole.load();
}
void Log::SetShouldWriteToConsole(bool value) {
    g_writeToConsole.store(value);
}

std::optional<std::string> Log::Prefix() {
    return g_prefix.Read(
        [](const std::string* p) { return p ? std::optional<std::string>(*p) : std::nullopt; });
}

void Log::SetPrefix(std::optional<std::string> prefix) {
    auto scope = g_prefix.Write();
    if (prefix)
        scope.Replace(std::move(*prefix));
    else
        scope.Clear();
}

void Log::Write(LogLevel level, std::string_view message) {
    std::string text = g_prefix.Read([](const std::string* p) { return p ? *p : std::string(); });
    text.append(message);

    if (static_cast<std::int32_t>(g_level.load()) >= static_cast<std::int32_t>(level)) {
        if (g_writeToConsole.load()) {
            WriteLine(text);
        } else {
            if (level == LogLevel::Info || level == LogLevel::Verbose)
                engine::Debug::Log(text);
            else if (level == LogLevel::Error)
                engine::Debug::LogError(text);
            else if (level == LogLevel::Warning)
                engine::Debug::LogWarning(text);
            else
                throw base::NotImplementedException();
        }
    }

    // The event hears every level, filtered or not: crash reports want the
    // verbose trail even when the log itself stays quiet.
    LogAdded._handlers.Read([&](const std::vector<LogAddedHandler>* handlers) {
        if (!handlers)
            return;
        for (const auto& handler : *handlers)
            handler(level, text);
    });
}

}  // namespace ql
