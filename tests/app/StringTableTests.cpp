/*
 * Checks how localized text is assembled from flat tables and how those tables are searched and
 * validated. An entry leads to a range, the range to parts, and the parts to text made of
 * constants, arguments and style tags; the style table supplies the tags for a key found by name.
 * Some tables are built by hand to expose the raw indices, others come from MakeTable, where only
 * the template text matters. For plurals, a language rule first picks which range is formatted.
 */
#include <gtest/gtest.h>

#include "app/localization/EmojiTable.h"
#include "app/localization/StringIndex.h"
#include "app/localization/StringStyles.h"
#include "app/localization/StringTable.h"
#include "base/Exceptions.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

using Part = StringTable::Part;
using PT = StringTable::PartType;
using SS = StringStyles;

// Key "greet" has two ranges: bold + red, and a link; "plain" has none.
std::shared_ptr<const StringStyles> TwoRangeStyles() {
    // Keys point to ranges and ranges to styles, both as a start and a count. "greet" owns ranges
    // 0 and 1: range 0 covers styles 0 and 1, range 1 covers style 2. "sized" owns range 2 with
    // style 3, and "unstyled" owns range 3, which covers nothing. Colour and link styles hold an
    // index into the last two lists; the size style holds the size itself, 40.
    return StringStyles::Create({{"greet", 0, 2}, {"sized", 2, 1}, {"unstyled", 3, 1}},
                                {{0, 2}, {2, 1}, {3, 1}, {-1, 0}},
                                {{SS::StyleType::Bold, 0},
                                 {SS::StyleType::Color, 0},
                                 {SS::StyleType::Link, 0},
                                 {SS::StyleType::Size, 40}},
                                {engine::Color{1, 0, 0, 1}}, {"u42"});
}

TEST(StringTable, FormatsConstantsArgumentsAndStyles) {
    auto styles = TwoRangeStyles();
    // Part numbers count differently by type: a constant is a zero-based index into the texts,
    // while arguments and style marks count from 1. BeginStyle 1 thus opens the key's range 0 and
    // BeginStyle 2 its range 1.
    auto table = StringTable::Create("strings-en", engine::SystemLanguage::English, {"Hello, ", "!", "Only"},
                                     {{PT::Constant, 0},
                                      {PT::Param, 1},
                                      {PT::BeginStyle, 1},
                                      {PT::Param, 2},
                                      {PT::EndStyle, 1},  // 0..4
                                      {PT::Constant, 2},  // 5
                                      {PT::Constant, 0},
                                      {PT::Constant, 1},  // 6..7
                                      {PT::BeginStyle, 2},
                                      {PT::Param, 7},
                                      {PT::EndStyle, 2}},  // 8..10
                                     {{0, 5}, {5, 1}, {6, 2}, {8, 3}}, {{"greet", 0, 0}}, false);
    int greet = -1;
    ASSERT_TRUE(styles->TryGetStyleIndex("greet", greet));
    LocalizedStyle style{styles.get(), greet};

    // Parts 0 to 4 give constant 0, argument 1, the opening tags, argument 2 and the closing tags.
    EXPECT_EQ(table->Format(StringTable::Range{0, 5}, style, "Ann", "Bob"),
              "Hello, Ann<b><color=#FF0000FF>Bob</b></color>");
    EXPECT_EQ(table->Format(StringTable::Range{5, 1}, style), "Only");
    EXPECT_EQ(table->Format(StringTable::Range{6, 2}, style), "Hello, !");
    EXPECT_EQ(table->Format(StringTable::Range{8, 3}, style, "", "", "", "", "", "", "seven"),
              "<link=\"u42\">seven</link>");
    // A key without styles formats its style marks to nothing.
    EXPECT_EQ(table->Format(StringTable::Range{0, 5}, LocalizedStyle{styles.get(), -1}, "Ann", "Bob"),
              "Hello, AnnBob");
    // Without a style table or a second argument, the style marks and part 3 add nothing instead
    // of failing.
    EXPECT_EQ(table->Format(StringTable::Range{0, 5}, LocalizedStyle{}, "Ann"), "Hello, Ann");
}

// Calls the style table directly, where key and range are both zero-based. Closing tags follow the
// order of the opening ones, so bold closes before colour; mirroring them would change the
// expected text.
TEST(StringTable, StylesOpenAndCloseInTheSameOrder) {
    auto styles = TwoRangeStyles();
    std::string out;
    styles->Begin(0, 0, out);
    out += "x";
    styles->End(0, 0, out);
    EXPECT_EQ(out, "<b><color=#FF0000FF>x</b></color>");

    out.clear();
    styles->Begin(1, 0, out);
    styles->End(1, 0, out);
    EXPECT_EQ(out, "<size=40></size>");

    // A range without styles, negative indices and indices past the tables
    // append nothing.
    out.clear();
    // Key 2 exists but its one range is empty. Key 7 is past the three keys, and range 5 is past
    // the ranges of key 2.
    styles->Begin(2, 0, out);
    styles->Begin(-1, 0, out);
    styles->Begin(0, -1, out);
    styles->Begin(7, 0, out);
    styles->Begin(2, 5, out);
    styles->End(2, 5, out);
    EXPECT_EQ(out, "");
}

TEST(StringTable, ArgumentNumbersOutsideOneToSevenAreNotSupported) {
    // 0 and 8 lie just outside the limits on either side. Create stands outside the EXPECT_THROW,
    // so it has to accept such a part; the error comes only from formatting it.
    for (int index : {0, 8}) {
        auto table =
            StringTable::Create("strings-en", engine::SystemLanguage::English, {"a"},
                                {{PT::Constant, 0}, {PT::Param, index}}, {{0, 2}}, {{"k", 0, 0}}, false);
        EXPECT_THROW(table->Format(StringTable::Range{0, 2}, LocalizedStyle{}), base::NotSupportedException)
            << index;
    }
}

TEST(StringTable, PluralEntriesNeedFormatPlural) {
    auto table = test::MakeTable("strings-en", engine::SystemLanguage::English,
                                 {{"plain", {"{0} apples and {1}"}},
                                  {"num", {"{0} item", "{0} items"}, true},
                                  {"three", {"{0} {1} {2} {3}", "{0}: {1}, {2}, {3}"}, true}});
    const StringTable::Entry* plain = nullptr;
    const StringTable::Entry* num = nullptr;
    const StringTable::Entry* three = nullptr;
    ASSERT_TRUE(table->TryGetEntry("plain", plain));
    ASSERT_TRUE(table->TryGetEntry("num", num));
    ASSERT_TRUE(table->TryGetEntry("three", three));

    try {
        table->Format(*num, LocalizedStyle{});
        ADD_FAILURE() << "no error";
    } catch (const base::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "FormatPlural should be used for localized strings with plurals");
    }
    // The count both chooses the form and fills {0}: 1 takes the first form, 3 and 1234 the
    // second, and 1234 gains a thousands separator.
    EXPECT_EQ(table->FormatPlural(*num, LocalizedStyle{}, 1), "1 item");
    EXPECT_EQ(table->FormatPlural(*num, LocalizedStyle{}, 3), "3 items");
    EXPECT_EQ(table->FormatPlural(*num, LocalizedStyle{}, 1234), "1,234 items");
    // A plain entry takes the count as its first argument.
    EXPECT_EQ(table->FormatPlural(*plain, LocalizedStyle{}, 2, "pears"), "2 apples and pears");
    // Further arguments keep their places.
    EXPECT_EQ(table->FormatPlural(*three, LocalizedStyle{}, 5, "a", "b", "c"), "5: a, b, c");
}

TEST(StringTable, AnUnanswerableRuleFallsBackToTheFirstForm) {
    // English has no answer for five forms: the first one is used.
    auto table = test::MakeTable("strings-en", engine::SystemLanguage::English,
                                 {{"five", {"a{0}", "b{0}", "c{0}", "d{0}", "e{0}"}, true}});
    const StringTable::Entry* five = nullptr;
    ASSERT_TRUE(table->TryGetEntry("five", five));
    EXPECT_EQ(table->FormatPlural(*five, LocalizedStyle{}, 2), "a2");
    // Polish needs four forms; a table giving two falls back for index 2 and 3.
    auto polish =
        test::MakeTable("strings-pl", engine::SystemLanguage::Polish, {{"n", {"one", "few"}, true}});
    const StringTable::Entry* n = nullptr;
    ASSERT_TRUE(polish->TryGetEntry("n", n));
    // The fallback is decided for each count, not once for the table: 3 leads to the second form,
    // which exists, while the form for 5 lies beyond the two given.
    EXPECT_EQ(polish->FormatPlural(*n, LocalizedStyle{}, 3), "few");
    EXPECT_EQ(polish->FormatPlural(*n, LocalizedStyle{}, 5), "one");
}

// The rule follows the language code in the name, which is the text after the first "-", or the
// whole name when there is none; case is ignored. "Strings-PL" therefore gives Polish. A code
// without a rule, like the one in "strings-mk", makes building the table throw.
TEST(StringTable, EnablingTakesThePluralRuleFromTheName) {
    EXPECT_EQ(test::MakeTable("strings-pt-br", engine::SystemLanguage::Portuguese, {})->PluralRule(),
              &PluralRules::DualOneOther);
    EXPECT_EQ(test::MakeTable("Strings-PL", engine::SystemLanguage::Polish, {})->PluralRule(),
              &PluralRules::Polish);
    EXPECT_EQ(test::MakeTable("ar", engine::SystemLanguage::Arabic, {})->PluralRule(), &PluralRules::Arabic);
    EXPECT_THROW(test::MakeTable("strings-mk", engine::SystemLanguage::Unknown, {}), base::ArgumentException);
    // "pt-br" alone names Breton: the code is what follows the first "-".
    EXPECT_EQ(test::MakeTable("pt-br", engine::SystemLanguage::Portuguese, {})->PluralRule(),
              &PluralRules::Breton);
}

TEST(StringTable, LookupKeepsTheLastEntryOfAKey) {
    auto table =
        test::MakeTable("strings-en", engine::SystemLanguage::English, {{"k", {"first"}}, {"k", {"second"}}});
    const StringTable::Entry* entry = nullptr;
    ASSERT_TRUE(table->TryGetEntry("k", entry));
    EXPECT_EQ(table->Format(*entry, LocalizedStyle{}), "second");
    // A failed lookup still leaves a readable pointer: it now leads to an empty entry, no longer
    // to the one found above.
    EXPECT_FALSE(table->TryGetEntry("missing", entry));
    EXPECT_EQ(entry->Id, "");
    EXPECT_EQ(entry->Index, 0);
    EXPECT_EQ(entry->Plurals, 0);
}

TEST(StringTable, RecordsPointingOutsideTheTableAreRefused) {
    // The single constant stays fixed while each refused case puts just one record out of bounds,
    // so the exception can be traced to that record.
    auto make = [](std::vector<Part> parts, std::vector<StringTable::Range> ranges,
                   std::vector<StringTable::Entry> entries) {
        return StringTable::Create("strings-en", engine::SystemLanguage::English, {"a"}, std::move(parts),
                                   std::move(ranges), std::move(entries), false);
    };
    EXPECT_THROW(make({{PT::Constant, 1}}, {{0, 1}}, {{"k", 0, 0}}), base::ArgumentException);
    EXPECT_THROW(make({{PT::Constant, 0}}, {{0, 2}}, {{"k", 0, 0}}), base::ArgumentException);
    // Two plural forms starting at range 0 need ranges 0 and 1, but only range 0 exists. One form
    // fits, as the last case shows.
    EXPECT_THROW(make({{PT::Constant, 0}}, {{0, 1}}, {{"k", 0, 2}}), base::ArgumentException);
    EXPECT_THROW(make({{PT::Constant, 0}}, {{0, 1}}, {{"k", 1, 0}}), base::ArgumentException);
    EXPECT_NO_THROW(make({{PT::Constant, 0}}, {{0, 1}}, {{"k", 0, 1}}));
}

TEST(StringIndex, ListsKeysInOrder) {
    auto index = StringIndex::Create({"a", "b"});
    EXPECT_EQ(index->KeyCount(), 2);
    EXPECT_EQ((*index)[1], "b");
    EXPECT_EQ(StringIndex::Create({})->KeyCount(), 0);
}

TEST(StringStyles, ColoursAreEightHexDigits) {
    // Channels are clamped to 0..1, scaled by 255 and rounded, with alpha last: 0.5 gives 127.5
    // and so 80, and 0.2 gives 51, which is 33.
    EXPECT_EQ(StringStyles::ToHexRGBA({1, 0, 0, 1}), "FF0000FF");
    EXPECT_EQ(StringStyles::ToHexRGBA({0, 0.5f, 1, 0}), "0080FF00");
    EXPECT_EQ(StringStyles::ToHexRGBA({2, -1, 0.2f, 1}), "FF0033FF");
}

TEST(EmojiTable, SkinVariationsFollowTheirEmoji) {
    EmojiUtils::EmojiData wave{.name = "wave", .unified = "1F44B"};
    wave.skin_variations_array = {EmojiUtils::EmojiData{.unified = "1F44B-1F3FB"},
                                  EmojiUtils::EmojiData{.unified = "1F44B-1F3FC"}};
    EmojiUtils::EmojiData smile{.name = "smile", .unified = "1F604"};
    auto table = EmojiTable::Create({wave, smile});
    // Only the base emojis count here. The longer list puts variations right behind their emoji,
    // so "smile" moves from place 1 to place 3.
    ASSERT_EQ(table->AllEmojis().size(), 2u);
    auto all = table->AllEmojisIncludingSkinVariations();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].unified, "1F44B");
    EXPECT_EQ(all[1].unified, "1F44B-1F3FB");
    EXPECT_EQ(all[2].unified, "1F44B-1F3FC");
    EXPECT_EQ(all[3].unified, "1F604");
}

}  // namespace
}  // namespace ql
