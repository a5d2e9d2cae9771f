#pragma once

#include <optional>
#include <string>

namespace ql {

// Stand-in for the device's locale plug-in: answers the device culture name
// ("en-US") and the keyboard input language ("en"). On this platform both
// come from the process locale (LC_ALL, LC_MESSAGES, LANG) unless configured;
// without one the answers are "en-US" and "en". Thread-safe.
class LocalePlugin {
public:
    static std::string GetCultureName();
    static std::string GetLanguage();

    // Player configuration and tests: nullopt returns to the process locale.
    static void Configure(std::optional<std::string> cultureName, std::optional<std::string> language);
};

}  // namespace ql
