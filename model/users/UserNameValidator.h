#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The rules the registration and settings screens apply to a username while
// it is typed. There is no character rule: beyond the corrections the
// server's NameUnacceptable answer decides. Lengths count UTF-16 units, as
// the server does. Pure; any thread.
class UserNameValidator {
public:
    static constexpr int MinCharacters = 3;
    static constexpr int MaxCharacters = 30;

    // The input with every blank made an underscore and every newline
    // removed; true when that changed anything. No input gives none and
    // false.
    static bool Correct(std::optional<std::string_view> input, std::optional<std::string>& output);
    // False for no name and for an empty one.
    static bool HasCorrectLength(std::optional<std::string_view> name);
    // "Must be 3 to 30 characters long." in the current language.
    static std::string GetLengthError();
};

}  // namespace ql
