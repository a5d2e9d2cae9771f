#pragma once

#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Settings.h"
#include "core/Log.h"

namespace ql {

// The optional JSON values of the settings, typed by their owners (who give
// T its nlohmann to_json and from_json). Kept out of Settings.h so that the
// JSON library is compiled only where a value is read or written.
//
// Reading an absent or empty value gives none; a value that does not parse
// is logged as an exception and reads as none. Writing none stores an empty
// value; a value that cannot be serialised is logged and nothing is written.
// Main thread only.
class SettingsJson {
public:
    template <class T>
    static std::optional<T> Get(const std::string& key) {
        const auto text = Settings::GetJsonText(key);
        if (!text)
            return std::nullopt;
        try {
            return nlohmann::json::parse(*text).get<T>();
        } catch (const std::exception&) {
            Log::Exception(std::current_exception());
            return std::nullopt;
        }
    }

    template <class T>
    static void Set(const std::string& key, const std::optional<T>& value) {
        if (!value) {
            Settings::SetJsonText(key, std::nullopt);
            return;
        }
        std::string text;
        try {
            text = nlohmann::json(*value).dump();
        } catch (const std::exception&) {
            Log::Exception(std::current_exception());
            return;
        }
        Settings::SetJsonText(key, text);
    }
};

}  // namespace ql
