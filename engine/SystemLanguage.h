#pragma once

#include <optional>
#include <string_view>

namespace ql::engine {

// The device language as the engine reports it. String tables declare the
// value they serve, and the localization layer matches it against the device.
enum class SystemLanguage {
    Unknown,
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hindi,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
};

// The language for a two- or three-letter language code ("pl", "pt"), or
// Unknown. Case-insensitive.
SystemLanguage SystemLanguageFromCode(std::string_view code);

// The device language: the one set by SetSystemLanguage when set, otherwise
// the language of the process locale (LC_ALL, LC_MESSAGES, LANG in that
// order). Thread-safe.
SystemLanguage GetSystemLanguage();

// Overrides the reported device language (player configuration and tests);
// nullopt returns to the process locale.
void SetSystemLanguage(std::optional<SystemLanguage> language);

}  // namespace ql::engine
