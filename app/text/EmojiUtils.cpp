#include "app/text/EmojiUtils.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace ql {

namespace {

// One emoji: a keycap; a pair of regional indicators; a black flag with tag
// characters; or emoji elements joined by ZWJ, where an element is a
// modifier base with its skin tone, an emoji character with an optional
// U+FE0F, or a lone skin tone.
constexpr char16_t kEmojiPattern[] =
    u"(?:[0-9#*]\\x{FE0F}?\\x{20E3})"
    u"|(?:\\p{Regional_Indicator}\\p{Regional_Indicator})"
    u"|(?:\\x{1F3F4}[\\x{E0020}-\\x{E007E}]+\\x{E007F})"
    u"|(?:(?:\\p{Emoji_Modifier_Base}\\p{Emoji_Modifier}|[\\p{Emoji}-[0-9#*\\p{Regional_Indicator}]]\\x{FE0F}"
    u"?)"
    u"(?:\\x{200D}(?:\\p{Emoji_Modifier_Base}\\p{Emoji_Modifier}|[\\p{Emoji}-[0-9#*\\p{Regional_Indicator}]]"
    u"\\x{"
    u"FE0F}?))*)";

const icu::RegexPattern& EmojiRegex() {
    static const auto pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString(kEmojiPattern), 0, error, status));
        if (U_FAILURE(status)) {
            throw std::logic_error("emoji pattern does not compile");
        }
        return compiled;
    }();
    return *pattern;
}

}  // namespace

bool EmojiUtils::IsEmoji(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(EmojiRegex().matcher(input, status));
    return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

}  // namespace ql
