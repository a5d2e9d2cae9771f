/*
 * Routes each message that passes the inline level check through Write, which adds the prefix,
 * sends the text to standard output or the engine's log if the level allows, and then hands it to
 * the LogAdded handlers. The level, console flag, prefix and handler list are shared by all
 * threads. Changing the level or the handler list must end in UpdateWantedLevel, because the
 * inline check looks only at the value computed there.
 */
#include "core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "base/Exceptions.h"
#include "core/async/PlayerLoopUtility.h"
#include "engine/Debug.h"
#include "engine/LoopLabel.h"

namespace ql {

namespace {

// Constant initialisation makes these usable even by code that logs from another file's static
// constructor.
constinit std::atomic<LogLevel> g_level{LogLevel::Info};
constinit std::atomic<bool> g_writeToConsole{false};
constinit detail::SnapshotCell<std::string> g_prefix;
// Serialises the changes of the wanted level; writes never take it.
constinit std::mutex g_wantedMutex;

// The text and its line end under the stream's lock, so that lines of
// concurrent writers do not interleave; no flush, the stream buffers.
void WriteLine(std::string_view text) {
    flockfile(stdout);
    fwrite_unlocked(text.data(), 1, text.size(), stdout);
    putc_unlocked('\n', stdout);
    funlockfile(stdout);
}

// The label of the frame-loop entry that flushes.
struct LogFlush {};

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
    // Recomputed only after the new list is installed, so the first handler raises the wanted
    // level to Verbose.
    Log::UpdateWantedLevel();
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
    // Turns the reverse iterator into a forward index: with handlers A, B, A, removing A finds the
    // last one at distance 3 from rend, so index 2 is erased.
    next.erase(next.begin() + (std::distance(it, current->rend()) - 1));
    if (next.empty())
        scope.Clear();
    else
        scope.Replace(std::move(next));
    Log::UpdateWantedLevel();
}

void Log::Exception(const std::exception_ptr& e) {
    Flush();
    engine::Debug::LogException(e);
    Flush();
}

void Log::Studio(std::string_view message) {
    std::string line = "QL_STUDIO: ";
    line.append(message);
    WriteLine(line);
    // The tools that read these lines wait for each one.
    Flush();
}

LogLevel Log::Level() {
    return g_level.load();
}
void Log::SetLevel(LogLevel level) {
    g_level.store(level);
    UpdateWantedLevel();
}

void Log::UpdateWantedLevel() {
    // Both inputs are read under the lock and callers change them beforehand, so whichever thread
    // computes last sees both changes and no outdated result stays behind.
    std::lock_guard lock(g_wantedMutex);
    const bool heard = LogAdded._handlers.Read([](const std::vector<LogAddedHandler>* handlers) {
        return handlers != nullptr && !handlers->empty();
    });
    const auto level = static_cast<std::int32_t>(g_level.load());
    // With Level at Error (1), one handler raises the result to 4; without handlers it stays 1.
    s_wantedLevel.store(heard ? std::max(level, static_cast<std::int32_t>(LogLevel::Verbose)) : level,
                        std::memory_order_relaxed);
}

void Log::Flush() {
    std::fflush(stdout);
}

void Log::AttachToFrameLoop() {
    // Taking out an earlier entry first keeps a repeated attach from flushing twice per frame.
    PlayerLoopUtility::Remove(PlayerLoopUtility::UpdateFunction(&Log::Flush));
    PlayerLoopUtility::Add(PlayerLoopUtility::PostLateUpdate, engine::LoopLabel::Of<LogFlush>(),
                           PlayerLoopUtility::UpdateFunction(&Log::Flush));
}

void Log::DetachFromFrameLoop() {
    PlayerLoopUtility::Remove(PlayerLoopUtility::UpdateFunction(&Log::Flush));
    Flush();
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
    // An empty string still counts as a prefix; only nullopt clears the cell, which Write then
    // reads as null.
    if (prefix)
        scope.Replace(std::move(*prefix));
    else
        scope.Clear();
}

void Log::Write(LogLevel level, std::string_view message) {
    std::string prefixed;
    // The prefix is copied inside the callback, so the text built here does not depend on the
    // snapshot once Read returns.
    const bool hasPrefix = g_prefix.Read([&](const std::string* prefix) {
        if (prefix == nullptr)
            return false;
        prefixed.reserve(prefix->size() + message.size());
        prefixed.append(*prefix).append(message);
        return true;
    });
    const std::string_view text = hasPrefix ? std::string_view(prefixed) : message;

    // The level is tested again because the inline check also admits messages that only handlers
    // want: at Level Error with a handler, an Info message skips this block but still reaches the
    // event.
    if (static_cast<std::int32_t>(g_level.load()) >= static_cast<std::int32_t>(level)) {
        // A warning or an error is out at once, after the lines before it.
        const bool urgent = level == LogLevel::Warning || level == LogLevel::Error;
        if (urgent)
            Flush();
        if (g_writeToConsole.load()) {
            WriteLine(text);
        } else {
            // Write's callers pass just these four levels; a new level needs its own branch here,
            // or it throws before the handlers hear the message.
            if (level == LogLevel::Info || level == LogLevel::Verbose)
                engine::Debug::Log(text);
            else if (level == LogLevel::Error)
                engine::Debug::LogError(text);
            else if (level == LogLevel::Warning)
                engine::Debug::LogWarning(text);
            else
                throw base::NotImplementedException();
        }
        if (urgent)
            Flush();
    }

    // The event hears every level, filtered or not: crash reports want the
    // verbose trail even when the log itself stays quiet.
    LogAdded._handlers.Read([&](const std::vector<LogAddedHandler>* handlers) {
        if (!handlers)
            return;
        // Handlers take a std::string, so an unprefixed message is copied only now, when there is
        // a list to call.
        if (!hasPrefix)
            prefixed.assign(message);
        for (const auto& handler : *handlers)
            handler(level, prefixed);
    });
}

}  // namespace ql
