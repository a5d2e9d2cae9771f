#pragma once

#include <string>
#include <string_view>

namespace ql {

// Conversions between the UTF-8 text of the client's APIs and the UTF-16
// code units on which rich-text nodes, shaping and length limits are defined.
// Malformed input becomes U+FFFD; neither direction throws.
class Utf16 {
public:
    static std::u16string FromUtf8(std::string_view text);
    static std::string ToUtf8(std::u16string_view text);
};

}  // namespace ql
