// The username and display-name rules of the registration and settings
// screens.

#include "app/localization/Strings.h"
#include "app/text/Utf16.h"
#include "model/users/DisplayNameValidator.h"
#include "model/users/UserNameValidator.h"

namespace ql {

namespace {

// Counted in UTF-16 units, as the server counts them: a letter outside the
// basic plane counts two, an accented letter one however many UTF-8 bytes
// it takes.
bool LengthWithin(std::optional<std::string_view> name, int min, int max) {
    if (!name || name->empty())
        return false;
    const auto units = Utf16::FromUtf8(*name).size();
    return units >= static_cast<std::size_t>(min) && units <= static_cast<std::size_t>(max);
}

bool IsDisplayNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '.' || c == '_';
}

}  // namespace

bool UserNameValidator::Correct(std::optional<std::string_view> input, std::optional<std::string>& output) {
    if (!input) {
        output.reset();
        return false;
    }
    std::string corrected;
    corrected.reserve(input->size());
    for (const char c : *input) {
        if (c == '\n')
            continue;
        corrected.push_back(c == ' ' ? '_' : c);
    }
    const bool changed = corrected != *input;
    output = std::move(corrected);
    return changed;
}

bool UserNameValidator::HasCorrectLength(std::optional<std::string_view> name) {
    return LengthWithin(name, MinCharacters, MaxCharacters);
}

std::string UserNameValidator::GetLengthError() {
    return Strings::username_char_num.Format(MinCharacters, MaxCharacters);
}

bool DisplayNameValidator::Correct(std::optional<std::string_view> input,
                                   std::optional<std::string>& output) {
    if (input)
        output = std::string(*input);
    else
        output.reset();
    return false;
}

bool DisplayNameValidator::HasCorrectLength(std::optional<std::string_view> name) {
    return LengthWithin(name, MinCharacters, MaxCharacters);
}

bool DisplayNameValidator::HasCorrectCharacters(std::string_view name) {
    // Checked by hand rather than with a regular expression: the pattern is
    // one character class, and some engines let "$" match before a final
    // newline, which would let "name\n" through.
    for (const char c : name)
        if (!IsDisplayNameCharacter(c))
            return false;
    return true;
}

std::string DisplayNameValidator::GetLengthError() {
    return Strings::username_char_num.Format(MinCharacters, MaxCharacters);
}

}  // namespace ql
