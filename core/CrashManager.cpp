#include "core/CrashManager.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

#include "core/Log.h"
#include "core/detail/SnapshotCell.h"
#include "engine/Debug.h"

namespace ql {

namespace {

using HandlerList = std::vector<std::shared_ptr<ICrashReportHandler>>;

// Null before Load and after Unload: "not loaded" and "no handler" differ.
constinit detail::SnapshotCell<HandlerList> g_handlers;
constinit std::atomic<int> g_messagesInFlight{0};

template <class Fn>
void ForEachHandler(Fn&& fn) {
    g_handlers.Read([&](const HandlerList* handlers) {
        if (!handlers)
            return;
        for (const auto& handler : *handlers)
            fn(*handler);
    });
}

// The managed platform's invariant general format of a float: the shortest
// digits that round-trip, fixed notation while the decimal exponent stays
// within [-5, max(9, digit count)), scientific ("1E+20", "1.5E-07") outside.
// std::to_chars never looks at the locale, unlike printf and iostreams.
std::string InvariantFloatText(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";

    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    std::string out;
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);

    if (digits == "0") {
        out += '0';
        return out;
    }

    // Position of the decimal point relative to the first digit.
    const int scale = exponent + 1;
    const int maxDigits = std::max<int>(9, static_cast<int>(digits.size()));
    if (scale > maxDigits || scale < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (scale <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out += digits;
    } else if (static_cast<std::size_t>(scale) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(scale) - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(scale));
        out += '.';
        out.append(digits, static_cast<std::size_t>(scale));
    }
    return out;
}

struct InFlight {
    InFlight() { g_messagesInFlight.fetch_add(1); }
    ~InFlight() { g_messagesInFlight.fetch_sub(1); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

}  // namespace

void CrashManager::Load() {
    g_handlers.Write().Replace(HandlerList{});
    Log::LogAdded.Add(&CrashManager::OnLog);
}

void CrashManager::Unload() {
    HandlerList handlers;
    {
        auto scope = g_handlers.Write();
        if (const auto* current = scope.Current()) {
            handlers = *current;
            scope.Clear();
        }
    }
    Log::LogAdded.Remove(&CrashManager::OnLog);
    // The way out: no line the log still holds may be lost after this.
    Log::Flush();

    // The list is already gone, so no message reaches a handler that is
    // being disposed; one failing Dispose must not keep the rest alive.
    std::exception_ptr first;
    for (const auto& handler : handlers) {
        try {
            handler->Dispose();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void CrashManager::DisableCloudDiagnosticsOnMobile() {
    Log::Info("CrashManager.DisableCloudDiagnosticsOnMobile: diagnostics disabled");
    engine::Debug::SetCloudDiagnosticsEnabled(false);
}

void CrashManager::AddHandler(std::shared_ptr<ICrashReportHandler> handler) {
    auto scope = g_handlers.Write();
    const auto* current = scope.Current();
    if (!current)
        return;
    HandlerList next = *current;
    next.push_back(std::move(handler));
    scope.Replace(std::move(next));
}

void CrashManager::RemoveHandler(const std::shared_ptr<ICrashReportHandler>& handler) {
    auto scope = g_handlers.Write();
    const auto* current = scope.Current();
    if (!current)
        return;
    auto it = std::find(current->begin(), current->end(), handler);
    if (it == current->end())
        return;
    HandlerList next = *current;
    next.erase(next.begin() + (it - current->begin()));
    scope.Replace(std::move(next));
}

void CrashManager::SetMetaData(std::string_view key, std::string_view value) {
    const std::string k(key), v(value);
    ForEachHandler([&](ICrashReportHandler& handler) { handler.SetMetaData(k, v); });
}

void CrashManager::SetMetaData(std::string_view key, std::int32_t value) {
    SetMetaData(key, std::string_view(std::to_string(value)));
}

void CrashManager::SetMetaData(std::string_view key, float value) {
    SetMetaData(key, std::string_view(InvariantFloatText(value)));
}

void CrashManager::EndAppStartup() {
    ForEachHandler([](ICrashReportHandler& handler) { handler.EndAppStartup(); });
}

bool CrashManager::IsLoggingMessage() {
    return g_messagesInFlight.load() > 0;
}

void CrashManager::OnLog(LogLevel level, const std::string& message) {
    g_handlers.Read([&](const HandlerList* handlers) {
        if (!handlers)
            return;
        // A count rather than a flag: messages from two threads, or a handler
        // that logs while handling one, must not clear it for the others.
        InFlight inFlight;
        for (const auto& handler : *handlers)
            handler->Log(level, message);
    });
}

}  // namespace ql
