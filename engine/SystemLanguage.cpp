/*
 * Maps language codes to enumerators and works out the current language. An override held in one
 * atomic wins; without it, the locale variables are read afresh on each call, cut down to their
 * language part and looked up in a fixed table. Anything the table lacks becomes Unknown.
 */
#include "engine/SystemLanguage.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>

namespace ql::engine {

namespace {

struct CodeEntry {
    const char* code;
    SystemLanguage language;
};

// Scanned from the top by exact match, so codes must be written in lower case. Several codes may
// share a language, as "no" and "nb" do.
constexpr CodeEntry kCodes[] = {
    {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},     {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},  {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese},    {"cs", SystemLanguage::Czech},
    {"da", SystemLanguage::Danish},     {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},    {"et", SystemLanguage::Estonian},
    {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},     {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},     {"hi", SystemLanguage::Hindi},
    {"hu", SystemLanguage::Hungarian},  {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese},   {"ko", SystemLanguage::Korean},
    {"lv", SystemLanguage::Latvian},    {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},  {"nb", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},   {"ru", SystemLanguage::Russian},
    {"sk", SystemLanguage::Slovak},     {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish},    {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},  {"vi", SystemLanguage::Vietnamese},
};

// -1 means "not overridden"; otherwise the enumerator's value.
std::atomic<int> g_override{-1};

}  // namespace

SystemLanguage SystemLanguageFromCode(std::string_view code) {
    std::string lower;
    for (char c : code) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& entry : kCodes) {
        if (lower == entry.code) {
            return entry.language;
        }
    }
    return SystemLanguage::Unknown;
}

SystemLanguage GetSystemLanguage() {
    int overridden = g_override.load();
    // Unknown is enumerator 0, so it can itself be set as an override; only -1 falls through to
    // the locale.
    if (overridden >= 0) {
        return static_cast<SystemLanguage>(overridden);
    }
    // The first variable that is set and not empty decides, even when its code is not in the
    // table: LC_ALL=C gives Unknown and LANG is not consulted.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string_view locale(value);
        // Cuts off territory, encoding and modifier: "pt_BR.UTF-8" is cut at index 2 and leaves
        // "pt". With no separator, find_first_of returns npos and substr keeps the whole value.
        size_t end = locale.find_first_of("_.@-");
        return SystemLanguageFromCode(locale.substr(0, end));
    }
    return SystemLanguage::Unknown;
}

void SetSystemLanguage(std::optional<SystemLanguage> language) {
    g_override.store(language ? static_cast<int>(*language) : -1);
}

}  // namespace ql::engine
