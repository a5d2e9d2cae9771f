/*
 * Checks TrimWhiteSpace against a table of inputs, then decodes text with NextCodePoint and
 * encodes it again with AppendUtf8. NextCodePoint takes its offset by reference and moves it past
 * what it decoded, so a caller loops until the offset reaches the text's size.
 */
#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace ql::base {
namespace {

TEST(Utf8Test, TrimmingTakesUnicodeWhiteSpaceOffBothEndsAndKeepsDamagedText) {
    const struct {
        const char* name;
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {"plain", "  hi\t\n", "hi"},
        {"inner spaces stay", " a b ", "a b"},
        {"no-break and ideographic spaces", "\xC2\xA0same\xE3\x80\x80", "same"},
        {"line and paragraph separators", "\xE2\x80\xA8x\xE2\x80\xA9", "x"},
        {"only white space", " \xE3\x80\x80\t", ""},
        {"empty", "", ""},
        {"zero-width space is text", "\xE2\x80\x8B", "\xE2\x80\x8B"},
        {"a bad byte keeps the rest", " \xC2 ", "\xC2 "},
        {"a cut sequence keeps the rest", "x \xE3\x80", "x \xE3\x80"},
        {"an overlong space is not white space", "\xC0\xA0", "\xC0\xA0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimWhiteSpace(c.text), c.trimmed) << c.name;
}

TEST(Utf8Test, DecodingRefusesMalformedSequencesWithoutMoving) {
    // In order: a lone continuation byte, an overlong NUL, the surrogate U+D800, U+110000 just
    // past the last code point, a three-byte sequence cut after two bytes, and a byte that UTF-8
    // does not use.
    const std::string_view bad[] = {"\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"};
    for (const auto text : bad) {
        std::size_t at = 0;
        EXPECT_FALSE(NextCodePoint(text, at).has_value());
        EXPECT_EQ(at, 0u);
    }
    const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8B";
    std::size_t at = 0;
    std::u32string decoded;
    while (at < text.size())
        decoded += *NextCodePoint(text, at);
    EXPECT_EQ(decoded, U"a\u00E9\u20AC\U0001F44B");
    std::string back;
    for (const char32_t c : decoded)
        AppendUtf8(back, c);
    EXPECT_EQ(back, text);
}

}  // namespace
}  // namespace ql::base
