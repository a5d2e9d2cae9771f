/*
 * Checks the text helpers by comparing exact output: rich text tags, whitespace and capitals,
 * character counts, size parsing, name badges, content languages and emoji detection. Most tests
 * are tables of input and expected result. The culture, the badge decorations and the localization
 * manager are shared state, so tests that set them also depend on when they are set and cleared.
 * Failed size parses are observed through a log recorder as well as the return value.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "app/localization/BuiltInLocalization.h"
#include "app/localization/ContentLanguage.h"
#include "app/text/EmojiUtils.h"
#include "app/text/StringExtensions.h"
#include "engine/Debug.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

TEST(StringExtensions, WrapsTextsInTags) {
    EXPECT_EQ(StringExtensions::Boldened("x"), "<b>x</b>");
    EXPECT_EQ(StringExtensions::Italicized("x"), "<i>x</i>");
    EXPECT_EQ(StringExtensions::Sized("x", 40), "<size=40>x</size>");
    // Unlike the other wrappers, this one writes no closing tag, so the line height stays in force
    // for the text that follows.
    EXPECT_EQ(StringExtensions::WithLineHeight("x", 12), "<line-height=12px>x");
    EXPECT_EQ(StringExtensions::Colored("x", {1, 0, 0, 1}), "<color=#FF0000FF>x</color>");
    // Channels are clamped to 0..1 before conversion: 2 becomes FF and -1 becomes 00. Alpha 0.5
    // gives 127.5, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(StringExtensions::Colored("x", {2, -1, 0, 0.5f}), "<color=#FF000080>x</color>");
    // Without an id the text itself serves as the link target.
    EXPECT_EQ(StringExtensions::Link("Ann"), "<link=Ann>Ann</link>");
    EXPECT_EQ(StringExtensions::Link("Ann", "u42"), "<link=u42>Ann</link>");
    EXPECT_EQ(StringExtensions::WithGradient("x", TextGradient::MythicalGradient),
              "<gradient=\"MythicalGradient\">x</gradient>");
    EXPECT_EQ(StringExtensions::WithGradient("x", TextGradient::MythicalGradientLightMode),
              "<gradient=\"MythicalGradientLightMode\">x</gradient>");
    // Alpha is ended by setting it back to FF, so text after the wrapped part is fully opaque
    // whatever it was before.
    EXPECT_EQ(StringExtensions::WithAlpha("x", 0), "<alpha=#00>x<alpha=#FF>");
    EXPECT_EQ(StringExtensions::WithAlpha("x", 1), "<alpha=#FF>x<alpha=#FF>");
    EXPECT_EQ(StringExtensions::Rotated("x", -15), "<rotate=-15>x</rotate>");
    EXPECT_EQ(StringExtensions::WithNoBreak("x y"), "<nobr>x y</nobr>");
}

TEST(StringExtensions, NormalizesTexts) {
    // A run of mixed whitespace becomes one plain space, and the no-break space counts as
    // whitespace too.
    EXPECT_EQ(StringExtensions::WithCollapsedWhitespace("one\t\n\ntwo  three\u00A0four"),
              "one two three four");
    // Collapsing is not trimming: a leading space survives.
    EXPECT_EQ(StringExtensions::WithCollapsedWhitespace(" lead"), " lead");
    // Only ASCII letters and digits are kept, so the accented letter is dropped, not turned into a
    // plain e.
    EXPECT_EQ(StringExtensions::OnlyAlphaNumeric("café-42!"), "caf42");
    // A word wholly in capitals is left alone, while mixed case is evened out, and the hyphen
    // starts a new word.
    EXPECT_EQ(StringExtensions::EachWordCapitalized("hello WORLD of mIxEd-case"),
              "Hello WORLD Of Mixed-Case");
}

TEST(StringExtensions, TitleCaseLowersArticlesEvenInsideWords) {
    CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo("en-US"));
    // "orange" and "theatre" begin with "or" and "the", and both stay in lower case, while "Of"
    // keeps its capital. The first word is exempt, as the next two checks show.
    EXPECT_EQ(StringExtensions::ToTitleCase("a tale of love and orange theatre"),
              "A Tale Of Love and orange theatre");
    EXPECT_EQ(StringExtensions::ToTitleCase("the end"), "The End");
    EXPECT_EQ(StringExtensions::ToTitleCase("or else"), "Or Else");
    // Clears the culture for later tests. EXPECT failures do not end the test, so this line is
    // reached even after one.
    CultureInfo::SetCurrentCulture(nullptr);
}

TEST(StringExtensions, CountsUserPerceivedCharacters) {
    struct Case {
        const char* text;
        int expected;
    };
    // One user-perceived character may span several code points: e plus a combining accent, two
    // regional indicators, a thumb with a skin tone, or a family held together by joiners. Each
    // counts as 1, so "a😀b" is 3.
    const Case cases[] = {
        {"", 0},    {"abc", 3}, {"e\u0301", 1}, {"🇵🇱", 1}, {"👍🏽", 1}, {"👨‍👩‍👧", 1},
        {"a😀b", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringExtensions::TextElementsLength(c.text), c.expected) << c.text;
    }
}

TEST(StringExtensions, ParsesSizes) {
    struct Case {
        const char* input;
        bool ok;
        int64_t size;
    };
    // Units are powers of 1024 in either case: 1.5 GB is 1.5 * 1073741824 = 1610612736. The number
    // may sit anywhere in the text. A number without a unit succeeds with size 0, so success alone
    // does not mean a usable size.
    const Case cases[] = {
        {"1.5 GB", true, 1610612736},
        {"20mb", true, 20971520},
        {"about 3 Mb left", true, 3145728},
        {"2.", true, 0},
        {"7", true, 0},
        {"no digits", false, 0},
        {"", false, 0},
        // Beyond 64 bits: refused instead of converting out of range.
        {"99999999999999999999 GB", false, 0},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each row keeps an error logged by one from counting against the
        // next.
        engine::LogRecorder log;
        // Starts at -1 to prove that a failed parse also writes the size, setting it to 0.
        int64_t size = -1;
        EXPECT_EQ(StringExtensions::TryParseSizeInBytes(c.input, size), c.ok) << c.input;
        EXPECT_EQ(size, c.size) << c.input;
        // An entry is expected exactly when parsing fails.
        EXPECT_EQ(log.Entries().empty(), c.ok) << c.input;
    }
    engine::LogRecorder log;
    int64_t size = 0;
    StringExtensions::TryParseSizeInBytes("none", size);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "TryParseSizeInBytes: No match"));
}

// Returns fixed, easily recognised tags, so the badge test can see which decoration was used and
// in what order.
class FakeBadges : public IUserNameBadgeDecorations {
public:
    std::string Spacing(UserNameBadge) const override { return "<space=4>"; }
    std::string Sprite(UserNameBadge badge) const override {
        return "<sprite=" + std::to_string(static_cast<int>(badge)) + ">";
    }
    std::string VerboseSprite(UserNameBadge) const override { return "<sprite=verbose>"; }
    engine::Color Whitefish() const override { return {1, 1, 1, 1}; }
};

TEST(StringExtensions, BadgesComeFromTheInstalledDecorations) {
    const auto badge = static_cast<UserNameBadge>(3);
    // Needs to run before any decorations are installed: the name then comes back unchanged.
    EXPECT_EQ(StringExtensions::WithBadge("Ann", badge), "Ann");
    StringExtensions::SetBadgeDecorations(std::make_shared<FakeBadges>());
    EXPECT_EQ(StringExtensions::WithBadge("Ann", UserNameBadge::None), "Ann");
    EXPECT_EQ(StringExtensions::WithBadge("Ann", badge), "<color=#FFFFFFFF>Ann</color><space=4><sprite=3>");
    // The last argument drops the colour tags around the name but keeps the spacing and sprite.
    EXPECT_EQ(StringExtensions::WithBadge("Ann", badge, true), "Ann<space=4><sprite=3>");
    EXPECT_EQ(StringExtensions::WithVerboseBadge("Ann", badge), "Ann <sprite=verbose>");
    EXPECT_EQ(StringExtensions::WithVerboseBadge("Ann", UserNameBadge::None), "Ann");
    // The decorations are static, so leaving the fake installed would change names in later tests.
    StringExtensions::SetBadgeDecorations(nullptr);
}

class ContentLanguageTest : public test::LocalizationTest {};

TEST_F(ContentLanguageTest, ShowsTheNativeNameOrUnknown) {
    LoadManager(BuiltInLocalization::CreateDatabase(), "en");
    EXPECT_EQ(ContentLanguage("de").DisplayName(), "Deutsch");
    EXPECT_EQ(ContentLanguage("pt-BR").DisplayName(), "português (Brasil)");
    EXPECT_EQ(ContentLanguage("pl").Code(), "pl");
    ContentLanguage unknownInEnglish("qq");
    EXPECT_EQ(unknownInEnglish.DisplayName(), "Unknown");
    // The English manager is unloaded before the Polish one is loaded, while unknownInEnglish
    // lives on for the comparison below.
    UnloadManager();

    LoadManager(BuiltInLocalization::CreateDatabase(), "pl");
    ContentLanguage unknownInPolish("qq");
    EXPECT_EQ(unknownInPolish.DisplayName(), "Nieznany");
    // The same language, but not the same content language.
    EXPECT_TRUE(unknownInPolish.SameCode(unknownInEnglish));
    EXPECT_FALSE(unknownInPolish.Equals(unknownInEnglish));
    EXPECT_FALSE(unknownInPolish == unknownInEnglish);
    // Codes are compared case-sensitively.
    EXPECT_FALSE(ContentLanguage("pt-br").SameCode(ContentLanguage("pt-BR")));

    // The set needs hash and equality to agree: the two "de" entries fall together, leaving 2.
    std::unordered_set<ContentLanguage> set{ContentLanguage("de"), ContentLanguage("de"),
                                            ContentLanguage("pl")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(EmojiUtils, FindsEmojiAnywhereInTheText) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Pieces that only build emoji are treated differently: a lone skin tone counts, but a single
    // regional indicator, a bare joiner or a plain digit does not. A digit or # needs the
    // enclosing keycap mark after it.
    const Case cases[] = {
        {"😀", true},
        {"hi 😀", true},
        {"❤", true},
        {"❤️", true},
        {"👍🏽", true},
        {"🏽", true},
        {"🇵🇱", true},
        {"1️⃣", true},
        {"#⃣", true},
        {"👨‍👩‍👧", true},
        {"🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", true},
        {"", false},
        {"hello", false},
        {"123 #*", false},
        {"🇵", false},
        {"\u200D", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmojiUtils::IsEmoji(c.text), c.expected) << c.text;
    }
    // The escaped backslash makes this six literal characters, not one code point. The text has to
    // begin with a backslash followed by u, so a lone backslash, the reverse order and an empty
    // text are refused.
    EXPECT_TRUE(EmojiUtils::IsInternalEmoji("\\uE0A1"));
    EXPECT_FALSE(EmojiUtils::IsInternalEmoji("\\"));
    EXPECT_FALSE(EmojiUtils::IsInternalEmoji("u\\E0A1"));
    EXPECT_FALSE(EmojiUtils::IsInternalEmoji(""));
}

}  // namespace
}  // namespace ql
