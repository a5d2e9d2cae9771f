#pragma once

// Conversions between the client's UTF-8 text and ICU's strings. Included
// only by sources that talk to ICU, so ICU's headers stay out of the rest.

#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace ql::icutext {

inline icu::UnicodeString ToIcu(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string FromIcu(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace ql::icutext
