/*
 * Delivers log entries to a list of sinks that is replaced, not edited. AddSink and RemoveSink
 * build a new list under the table's mutex and swap it in; Write takes the current list under the
 * same mutex, then calls the sinks unlocked. LogRecorder is one such sink, registered for its own
 * lifetime and guarding its entries with a separate mutex.
 */
#include "engine/Debug.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/Exceptions.h"

namespace ql::engine {

namespace {

struct SinkEntry {
    int id;
    Debug::Sink sink;
};

struct SinkTable {
    std::mutex mutex;
    // The list is const once published, so a Write that holds it can iterate without the lock.
    std::shared_ptr<const std::vector<SinkEntry>> sinks = std::make_shared<std::vector<SinkEntry>>();
    int nextId = 1;
};

SinkTable& Table() {
    static SinkTable* table = new SinkTable();  // outlives static destructors that may still log
    return *table;
}

std::atomic<bool> g_cloudDiagnostics{true};

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    // Reached only for a value outside the enum.
    return "Log";
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }

void Debug::LogException(const std::exception_ptr& e) {
    Write(LogType::Exception, base::ExceptionTypeName(e) + ": " + base::ExceptionMessage(e));
}

void Debug::Write(LogType type, std::string_view message) {
    std::shared_ptr<const std::vector<SinkEntry>> sinks;
    {
        // The lock covers just the pointer copy. An entry being delivered keeps its list, so a
        // sink removed meanwhile may still receive that entry, and one added meanwhile does not.
        std::lock_guard lock(Table().mutex);
        sinks = Table().sinks;
    }
    const std::string text(message);
    if (sinks->empty()) {
        std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), text.c_str());
        return;
    }
    for (const auto& entry : *sinks) entry.sink(type, text);
}

int Debug::AddSink(Sink sink) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto next = std::make_shared<std::vector<SinkEntry>>(*table.sinks);
    // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
    // sink.
    const int id = table.nextId++;
    next->push_back({id, std::move(sink)});
    table.sinks = std::move(next);
    return id;
}

void Debug::RemoveSink(int id) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto next = std::make_shared<std::vector<SinkEntry>>(*table.sinks);
    // An unknown id matches nothing and leaves the same sinks registered.
    next->erase(std::remove_if(next->begin(), next->end(), [id](const SinkEntry& e) { return e.id == id; }),
                next->end());
    table.sinks = std::move(next);
}

bool Debug::CloudDiagnosticsEnabled() { return g_cloudDiagnostics.load(); }
void Debug::SetCloudDiagnosticsEnabled(bool enabled) { g_cloudDiagnostics.store(enabled); }

LogRecorder::LogRecorder() {
    // The sink captures this recorder's address, which is why the class cannot be copied and its
    // destructor removes the sink.
    _sinkId = Debug::AddSink([this](LogType type, const std::string& message) {
        std::lock_guard lock(_mutex);
        _entries.push_back({type, message});
    });
}

LogRecorder::~LogRecorder() { Debug::RemoveSink(_sinkId); }

std::vector<LogRecorder::Entry> LogRecorder::Entries() const {
    std::lock_guard lock(_mutex);
    return _entries;
}

std::vector<std::string> LogRecorder::Messages(LogType type) const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto& e : _entries)
        if (e.type == type) out.push_back(e.message);
    return out;
}

bool LogRecorder::Contains(LogType type, std::string_view message) const {
    std::lock_guard lock(_mutex);
    // Matches the whole message, not a part of it.
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Entry& e) { return e.type == type && e.message == message; });
}

void LogRecorder::Clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

}  // namespace ql::engine
