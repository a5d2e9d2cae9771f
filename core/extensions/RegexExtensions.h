#pragma once

#include <regex>
#include <string>

namespace ql {

// Pattern matching shortcuts. Thread-safe for a shared, unchanged regex.
class RegexExtensions {
public:
    // Whether the pattern matches somewhere in str.
    static bool TryMatch(const std::regex& regex, const std::string& str) {
        return std::regex_search(str, regex);
    }

    // The same; matchStr gets the first capture group of the first match, or
    // the empty text when there is no match.
    static bool TryMatch(const std::regex& regex, const std::string& str, std::string& matchStr) {
        std::smatch match;
        if (!std::regex_search(str, match, regex)) {
            matchStr.clear();
            return false;
        }
        matchStr = match.size() > 1 ? match[1].str() : std::string();
        return true;
    }
};

}  // namespace ql
