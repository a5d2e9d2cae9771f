#include "app/Settings.h"

#include <map>
#include <mutex>

namespace ql {

namespace {

std::mutex g_mutex;

std::map<std::string, std::string>& Store() {
    static std::map<std::string, std::string> store;
    return store;
}

std::optional<std::string> Get(const char* key) {
    std::lock_guard lock(g_mutex);
    auto it = Store().find(key);
    if (it == Store().end()) {
        return std::nullopt;
    }
    return it->second;
}

void Set(const char* key, std::optional<std::string> value) {
    std::lock_guard lock(g_mutex);
    if (value) {
        Store()[key] = std::move(*value);
    } else {
        Store().erase(key);
    }
}

}  // namespace

std::optional<std::string> Settings::Language() { return Get(LanguageKey); }

void Settings::SetLanguage(std::optional<std::string> code) { Set(LanguageKey, std::move(code)); }

std::optional<std::string> Settings::InputLanguage() { return Get(InputLanguageKey); }

void Settings::SetInputLanguage(std::string language) { Set(InputLanguageKey, std::move(language)); }

}  // namespace ql
