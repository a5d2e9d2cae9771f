#include "app/Settings.h"

#include "engine/PlayerPrefs.h"

namespace ql {

namespace {

std::optional<std::string> Get(const char* key) {
    if (!engine::PlayerPrefs::HasKey(key)) {
        return std::nullopt;
    }
    return engine::PlayerPrefs::GetString(key);
}

void Set(const char* key, std::optional<std::string> value) {
    if (value) {
        engine::PlayerPrefs::SetString(key, *value);
    } else {
        engine::PlayerPrefs::DeleteKey(key);
    }
}

}  // namespace

std::optional<std::string> Settings::Language() {
    return Get(LanguageKey);
}

void Settings::SetLanguage(std::optional<std::string> code) {
    Set(LanguageKey, std::move(code));
}

std::optional<std::string> Settings::InputLanguage() {
    return Get(InputLanguageKey);
}

void Settings::SetInputLanguage(std::string language) {
    Set(InputLanguageKey, std::move(language));
}

}  // namespace ql
