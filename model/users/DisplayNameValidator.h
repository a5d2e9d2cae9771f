#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The rules the display-name step applies while the name is typed; the
// server's check decides the rest. Lengths count UTF-16 units. Pure; any
// thread.
class DisplayNameValidator {
public:
    static constexpr int MinCharacters = 1;
    static constexpr int MaxCharacters = 30;
    // What HasCorrectCharacters accepts, for the screens that show it.
    static constexpr std::string_view Pattern = "^[a-zA-Z0-9 ._]*$";

    // A display name is never corrected: the output is the input and the
    // answer false.
    static bool Correct(std::optional<std::string_view> input, std::optional<std::string>& output);
    // False for no name and for an empty one.
    static bool HasCorrectLength(std::optional<std::string_view> name);
    // Whether every character of the whole name is an ASCII letter or digit,
    // a blank, a full stop or an underscore; the empty name passes (the
    // length rule refuses it). A trailing newline fails like any other.
    static bool HasCorrectCharacters(std::string_view name);
    // The same text as the username's, with 1 and 30.
    static std::string GetLengthError();
};

}  // namespace ql
