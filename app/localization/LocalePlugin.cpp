/*
 * Answers the device culture and input language from configured values, or else from the process
 * environment. The configured values are shared by all callers, and each public method holds the
 * mutex while using them.
 */
#include "app/localization/LocalePlugin.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace ql {

namespace {

std::mutex g_mutex;
std::optional<std::string> g_cultureName;
std::optional<std::string> g_language;

std::string ProcessCultureName() {
    // The variables are tried in order of precedence, and the first one that is set and not empty
    // decides.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        // Drops the encoding and modifier: "de_DE.UTF-8" becomes "de_DE" here and "de-DE" after
        // the loop below.
        std::string name(std::string_view(value).substr(0, std::string_view(value).find_first_of(".@")));
        // Stops rather than continues, so LC_ALL=C gives "en-US" even if LANG names another
        // locale.
        if (name == "C" || name == "POSIX") {
            break;
        }
        for (char& c : name) {
            if (c == '_') {
                c = '-';
            }
        }
        return name;
    }
    return "en-US";
}

}  // namespace

std::string LocalePlugin::GetCultureName() {
    std::lock_guard lock(g_mutex);
    return g_cultureName ? *g_cultureName : ProcessCultureName();
}

std::string LocalePlugin::GetLanguage() {
    std::lock_guard lock(g_mutex);
    if (g_language) {
        return *g_language;
    }
    std::string culture = g_cultureName ? *g_cultureName : ProcessCultureName();
    // Without a dash, find returns npos and the whole name is kept.
    return culture.substr(0, culture.find('-'));
}

void LocalePlugin::Configure(std::optional<std::string> cultureName, std::optional<std::string> language) {
    std::lock_guard lock(g_mutex);
    g_cultureName = std::move(cultureName);
    g_language = std::move(language);
}

}  // namespace ql
