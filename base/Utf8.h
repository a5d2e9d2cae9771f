#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ql::base {

// Appends the UTF-8 bytes of one code point; callers pass scalar values
// (surrogates and values past U+10FFFF are theirs to refuse first).
void AppendUtf8(std::string& out, char32_t c);

// Decodes one code point at `at`, moving `at` past it; none for bytes that
// are not well-formed UTF-8 (overlong forms and surrogates included), and
// `at` is then left where it was.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at);

// Unicode's White_Space property, which is what text boxes trim.
bool IsWhiteSpace(char32_t c);

// Takes white space off both ends. Text that is not UTF-8 is left as it is
// from the first bad byte on, so a damaged line is never emptied.
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace ql::base
