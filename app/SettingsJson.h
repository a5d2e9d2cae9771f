#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace ql {

// The optional JSON values of the settings, typed by their owners (who give
// T its nlohmann to_json and from_json, and so include <nlohmann/json.hpp>).
//
// Reading an absent or empty value gives none; a value that does not parse
// or does not convert into T is logged as an exception and reads as none.
// Writing none stores an empty value; a value that cannot be serialised is
// logged and nothing is written. Main thread only.
//
// Parsing and serialising are compiled once, in SettingsJson.cpp; the
// generic lambdas keep the conversion to and from T in the owner's file, so
// this header needs only the library's forward declarations.
class SettingsJson {
public:
    template <class T>
    static std::optional<T> Get(const std::string& key) {
        std::optional<T> value;
        Read(key, [&value](const auto& json) { value.emplace(json.template get<T>()); });
        return value;
    }

    template <class T>
    static void Set(const std::string& key, const std::optional<T>& value) {
        if (!value) {
            Clear(key);
            return;
        }
        Write(key, [&value](auto& json) { json = *value; });
    }

private:
    // Calls convert with the parsed value; nothing when it is absent.
    static void Read(const std::string& key, const std::function<void(const nlohmann::json&)>& convert);
    // Stores the text of what fill made of a null value.
    static void Write(const std::string& key, const std::function<void(nlohmann::json&)>& fill);
    static void Clear(const std::string& key);
};

}  // namespace ql
