#pragma once

#include <string>

namespace ql::base {

// Appends the UTF-8 bytes of one code point; callers pass scalar values
// (surrogates and values past U+10FFFF are theirs to refuse first).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace ql::base
