#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "engine/Debug.h"

namespace ql::test {

// Records every line the client logs, through the log's event (which sees
// what the level filters out too) and the engine's console, and finds those
// that carry a secret: a watched token or password, or the socket URL's
// "udid=" parameter. A suite's fixture makes one and fails the test on
// Violations() in its tear-down.
//
// Threading: lines arrive on any thread.
class SecretLogRecorder {
public:
    SecretLogRecorder() {
        _handler = Log::LogAddedHandler([this](LogLevel, const std::string& line) { Record(line); });
        Log::LogAdded.Add(_handler);
        _sink = engine::Debug::AddSink([this](engine::LogType, const std::string& line) { Record(line); });
    }
    ~SecretLogRecorder() {
        Log::LogAdded.Remove(_handler);
        engine::Debug::RemoveSink(_sink);
    }
    SecretLogRecorder(const SecretLogRecorder&) = delete;
    SecretLogRecorder& operator=(const SecretLogRecorder&) = delete;

    void Watch(std::string secret) {
        std::lock_guard lock(_mutex);
        if (!secret.empty())
            _secrets.push_back(std::move(secret));
    }

    std::vector<std::string> Lines() const {
        std::lock_guard lock(_mutex);
        return _lines;
    }

    bool Contains(const std::string& text) const {
        std::lock_guard lock(_mutex);
        for (const auto& line : _lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> Violations() const {
        std::lock_guard lock(_mutex);
        std::vector<std::string> found;
        for (const auto& line : _lines) {
            bool bad = line.find("udid=") != std::string::npos;
            for (const auto& secret : _secrets)
                bad = bad || line.find(secret) != std::string::npos;
            if (bad)
                found.push_back(line);
        }
        return found;
    }

private:
    void Record(const std::string& line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(line);
    }

    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    std::vector<std::string> _secrets;
    Log::LogAddedHandler _handler;
    int _sink = 0;
};

}  // namespace ql::test
