/*
 * Checks the stateless color, integer, date, sequence, regex and URI helpers against literal
 * results, so a change in rounding, byte order or separators shows up as a failed comparison. The
 * number formatting tests first install a CultureScope, because the expected separators depend on
 * ICU's process-wide default locale. The sequence tests also count predicate calls, which pins
 * down laziness and early exit as well as the returned values. Apart from that locale, which the
 * scope puts back, the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <list>
#include <optional>
#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/Exceptions.h"
#include "core/extensions/ColorExtensions.h"
#include "core/extensions/DateTimeExtensions.h"
#include "core/extensions/IntExtensions.h"
#include "core/extensions/LinqExtensions.h"
#include "core/extensions/ListExtensions.h"
#include "core/extensions/RegexExtensions.h"
#include "core/extensions/UriExtensions.h"

namespace ql {
namespace {

using base::DateTime;
using base::DateTimeKind;
using engine::Color;
using engine::Color32;

// Formatting follows ICU's default locale; each test picks its culture.
class CultureScope {
public:
    // The initializer copies the current default before the body replaces it; the destructor
    // depends on that order.
    explicit CultureScope(const char* name) : _saved(icu::Locale::getDefault()) {
        // ICU calls do nothing when handed a status that already holds a failure, so it must start
        // as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    // Scopes in one test unwind in reverse: with english declared before german, german first
    // restores en_US, then english restores the locale that was there before the test.
    ~CultureScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(_saved, status);
    }

private:
    icu::Locale _saved;
};

TEST(ColorExtensionsTest, ArgbIntegersAndByteWords) {
    // The top byte is the alpha, so 0xFF0000 is fully transparent red; the next line sets that
    // byte to 0xFF to get opaque red.
    EXPECT_EQ(ColorExtensions::ToColor(0xFF0000), Color(1, 0, 0, 0));
    EXPECT_EQ(ColorExtensions::ToColor(static_cast<int32_t>(0xFFFF0000u)), Color(1, 0, 0, 1));
    EXPECT_EQ(ColorExtensions::ToInt(Color(1, 0, 0, 1)), static_cast<int32_t>(0xFFFF0000u));
    // 0.5 * 255 is 127.5. ToInt drops the fraction and gives 127, while ToHex on the next line
    // rounds up to 128, which is 0x80.
    EXPECT_EQ(ColorExtensions::ToInt(Color(0, 0, 0.5f, 0)), 127);
    EXPECT_EQ(ColorExtensions::ToHex(Color(0, 0, 0.5f, 0)), "#000080");
    // Channels are clamped before formatting: 1.2 becomes FF, -0.1 becomes 00, and 0.2 * 255 = 51
    // is 33 in hex. Alpha does not appear in the text.
    EXPECT_EQ(ColorExtensions::ToHex(Color(1.2f, -0.1f, 0.2f, 1)), "#FF0033");
    // ToUInt uses the opposite channel order to ToInt: red sits in the lowest byte and alpha in
    // the highest, so bytes 10, 20, 30, 40 pack to 0x40302010.
    EXPECT_EQ(ColorExtensions::ToUInt(Color(1, 0, 0, 1)), 0xFF0000FFu);
    EXPECT_EQ(ColorExtensions::ToUInt(Color32(0x10, 0x20, 0x30, 0x40)), 0x40302010u);
    EXPECT_EQ(ColorExtensions::ToColor32(0x40302010u), Color32(0x10, 0x20, 0x30, 0x40));
    EXPECT_EQ(ColorExtensions::Alpha(Color32(1, 2, 3, 4), 9), Color32(1, 2, 3, 9));
    // These values are exact in binary floating point, so the plain equality is reliable.
    EXPECT_EQ(ColorExtensions::MultiplyAlpha(Color(1, 1, 1, 0.5f), 0.5f).a, 0.25f);
}

TEST(ColorExtensionsTest, TextStateOnBackgrounds) {
    struct Case {
        Color bg;
        const char* state;
    };
    // The second white background differs from the first in alpha alone, which shows that
    // transparency enters the choice. Pure green and pure red land on different sides, so the
    // channels do not count equally.
    const std::vector<Case> cases = {
        {Color(1, 1, 1, 1), "text-dark"},
        {Color(1, 1, 1, 0.4f), "text-light"},
        {Color(0, 1, 0, 1), "text-dark"},
        {Color(1, 0, 0, 1), "text-light"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorExtensions::ToTextState(c.bg), c.state);
    EXPECT_EQ(ColorExtensions::ToTextColor(Color(1, 0, 0, 1)), Color(1, 1, 1, 1));
    EXPECT_EQ(ColorExtensions::ToTextColor(Color(1, 1, 1, 1)), Color(0, 0, 0, 1));
}

TEST(ColorExtensionsTest, ComposeSourceOver) {
    // Two transparent colors have a combined alpha of 0. The result must be plain zeros rather
    // than the outcome of dividing by that alpha.
    EXPECT_EQ(ColorExtensions::ComposeWith(Color(1, 0, 0, 0), Color(0, 1, 0, 0)), Color(0, 0, 0, 0));
    // The second argument is the layer on top: opaque green hides the red entirely.
    EXPECT_EQ(ColorExtensions::ComposeWith(Color(1, 0, 0, 1), Color(0, 1, 0, 1)), Color(0, 1, 0, 1));
    // Half-transparent blue over opaque red gives alpha 0.5 + 1 * 0.5 = 1, with red and blue
    // contributing 0.5 each.
    const Color half = ColorExtensions::ComposeWith(Color(1, 0, 0, 1), Color(0, 0, 1, 0.5f));
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.b, 0.5f);
    EXPECT_FLOAT_EQ(half.a, 1.0f);
}

TEST(IntExtensionsTest, AbbreviateVectors) {
    CultureScope english("en_US");
    // 1250 is 1.25K and rounds away from zero to 1.3K; 99999 is still counted in thousands and
    // rounds to 100K, while 150000 is counted in millions, 0.15M shown as 0.2M.
    const std::vector<std::pair<int, const char*>> cases = {
        {999, "999"},     {1000, "1K"},    {1250, "1.3K"}, {99999, "100K"},
        {150000, "0.2M"}, {1000000, "1M"}, {-5, "-5"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntExtensions::Abbreviate(value), text) << value;
    CultureScope german("de_DE");
    EXPECT_EQ(IntExtensions::Abbreviate(1250), "1,3K");
}

TEST(IntExtensionsTest, SizeInBytesVectors) {
    CultureScope english("en_US");
    // 2304 / 1024 is 2.25 and gives 2.2, so a tie goes to the even digit here, unlike in
    // Abbreviate. The unit is chosen before rounding, hence 1024KB for 1048575. The sign is
    // dropped, and INT64_MIN matters because its magnitude, 2^63, does not fit in int64_t.
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {0, "0B"},           {1023, "1023B"},  {1024, "1KB"},  {1536, "1.5KB"},    {2304, "2.2KB"},
        {1048575, "1024KB"}, {1048576, "1MB"}, {-2048, "2KB"}, {INT64_MIN, "8EB"}, {1099511627776, "1TB"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntExtensions::ToSizeInBytes(value), text) << value;
    EXPECT_EQ(IntExtensions::ToSizeInBytes(int32_t{-2048}), "2KB");
    EXPECT_EQ(IntExtensions::ToSizeInBytes(uint64_t{1536}), "1.5KB");
}

TEST(IntExtensionsTest, WithCommasFollowsTheCulture) {
    CultureScope english("en_US");
    EXPECT_EQ(IntExtensions::WithCommas(1234567), "1,234,567");
    EXPECT_EQ(IntExtensions::WithCommas(int64_t{-9876543210}), "-9,876,543,210");
    // The largest uint64_t would print as -1 if it passed through a signed 64-bit type.
    EXPECT_EQ(IntExtensions::WithCommas(uint64_t{18446744073709551615ull}), "18,446,744,073,709,551,615");
    // This second scope takes over the default while english is still alive, so from here on the
    // group separator is a dot.
    CultureScope german("de_DE");
    EXPECT_EQ(IntExtensions::WithCommas(1234567u), "1.234.567");
}

TEST(DateTimeExtensionsTest, DatesAsTextIntegersAndAges) {
    const DateTime march5(2024, 3, 5, 13, 45, 30, DateTimeKind::Utc);
    EXPECT_EQ(DateTimeExtensions::ToDateString(march5), "2024-03-05");
    // The digits are year * 10000 + month * 100 + day: 20240000 + 300 + 5.
    EXPECT_EQ(DateTimeExtensions::IntDate(march5), 20240305);
    // Flooring clears the 30 seconds and also loses the Utc kind, so a caller that needs the kind
    // has to set it again.
    const DateTime floored = DateTimeExtensions::FloorSeconds(march5);
    EXPECT_EQ(floored, DateTime(2024, 3, 5, 13, 45, 0));
    EXPECT_EQ(floored.Kind(), DateTimeKind::Unspecified);

    const DateTime leapBirth(2004, 2, 29);
    // Someone born on 29 February has not had the birthday on 28 February of a common year: 2023 -
    // 2004 = 19, less one. The age goes up on 1 March.
    EXPECT_EQ(DateTimeExtensions::GetAge(leapBirth, DateTime(2023, 2, 28)), 18);
    EXPECT_EQ(DateTimeExtensions::GetAge(leapBirth, DateTime(2023, 3, 1)), 19);
    EXPECT_EQ(DateTimeExtensions::GetAge(DateTime(2000, 6, 15), DateTime(2024, 6, 14)), 23);
    EXPECT_EQ(DateTimeExtensions::GetAge(DateTime(2000, 6, 15), DateTime(2024, 6, 15)), 24);
    EXPECT_THROW(DateTime(2023, 2, 29), base::ArgumentOutOfRangeException);
}

TEST(DateTimeExtensionsTest, RangeIsHalfOpenInUtc) {
    const DateTime start(2024, 1, 1, 0, 0, 0, DateTimeKind::Utc);
    const DateTime end(2024, 1, 2, 0, 0, 0, DateTimeKind::Utc);
    // The start belongs to the range and the end does not, so adjacent ranges never both contain
    // their shared boundary.
    EXPECT_TRUE(DateTimeExtensions::IsInRange(start, start, end));
    EXPECT_FALSE(DateTimeExtensions::IsInRange(end, start, end));
    // The same instant written as local time is in range too.
    const DateTime noonUtc(2024, 1, 1, 12, 0, 0, DateTimeKind::Utc);
    EXPECT_TRUE(DateTimeExtensions::IsInRange(noonUtc.ToLocalTime(), start, end));
    const auto later = DateTimeExtensions::ToDateTimeRelative(3600);
    EXPECT_EQ(later.Kind(), DateTimeKind::Local);
    EXPECT_GT(later, DateTime::Now());
}

TEST(SequenceExtensionsTest, ListLookups) {
    const std::vector<int> values = {5, 8, 3, 8, 1};
    // The predicate accepts everything, so -1 can come only from the list being empty.
    EXPECT_EQ(ListExtensions::IndexOf(std::vector<int>{}, [](int) { return true; }), -1);
    // 8 stands at positions 1 and 3; the first match wins.
    EXPECT_EQ(ListExtensions::IndexOf(values, [](int v) { return v == 8; }), 1);
    EXPECT_EQ(ListExtensions::GetOrNull(values, 5), nullptr);
    EXPECT_EQ(ListExtensions::GetOrNull(values, -1), nullptr);
    EXPECT_EQ(*ListExtensions::GetOrNull(values, 2), 3);
    // Counts predicate runs to show that IndexesOf is lazy: zero after the call, then five, one
    // for each element, once the loop has drained the sequence.
    int calls = 0;
    auto indexes = ListExtensions::IndexesOf(values, [&calls](int v) {
        ++calls;
        return v == 8;
    });
    EXPECT_EQ(calls, 0);
    std::vector<size_t> found;
    for (size_t i : indexes)
        found.push_back(i);
    EXPECT_EQ(found, (std::vector<size_t>{1, 3}));
    EXPECT_EQ(calls, 5);

    // A std::list has no random access, so this covers plain iteration. The search stops at the
    // match: two elements visited out of four.
    int visited = 0;
    EXPECT_EQ(ListExtensions::IndexOf(std::list<int>{1, 2, 3, 4},
                                      [&visited](int v) {
                                          ++visited;
                                          return v == 2;
                                      }),
              1);
    EXPECT_EQ(visited, 2);
}

TEST(SequenceExtensionsTest, DistinctByAndKeyEquality) {
    struct Item {
        std::string key;
        int value;
    };
    const std::vector<Item> items = {{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}};
    // The first item of each key survives, in source order: values 1, 2 and 4 stay, while 3 and 5
    // repeat the keys a and b.
    const auto distinct = LinqExtensions::DistinctBy(items, [](const Item& i) { return i.key; });
    ASSERT_EQ(distinct.size(), 3u);
    EXPECT_EQ(distinct[0].value, 1);
    EXPECT_EQ(distinct[1].value, 2);
    EXPECT_EQ(distinct[2].value, 4);

    auto byKey = LinqExtensions::By([](const Item& i) { return i.key; });
    EXPECT_TRUE(byKey(items[0], items[2]));
    EXPECT_FALSE(byKey(items[0], items[1]));
    // The same object serves as hasher and as equality, so both look at the key alone. A set needs
    // this agreement: items that compare equal must hash alike.
    std::unordered_set<Item, decltype(byKey), decltype(byKey)> set(8, byKey, byKey);
    for (const auto& i : items)
        set.insert(i);
    EXPECT_EQ(set.size(), 3u);
}

TEST(SequenceExtensionsTest, RegexAndQueries) {
    // Starts with a leftover value so that the failed match below proves the output is cleared,
    // not left untouched.
    std::string match = "stale";
    // The pattern is searched for inside the text, and the output is the first capture group, 42,
    // not the whole match id=42.
    EXPECT_TRUE(RegexExtensions::TryMatch(std::regex("id=(\\d+)"), "x id=42 y", match));
    EXPECT_EQ(match, "42");
    EXPECT_FALSE(RegexExtensions::TryMatch(std::regex("id=(\\d+)"), "none", match));
    EXPECT_EQ(match, "");
    EXPECT_TRUE(RegexExtensions::TryMatch(std::regex("o"), "foo"));

    // The separator is & when a query exists and ? otherwise; the addition goes in front of a
    // fragment, since text after # is not part of the query.
    EXPECT_EQ(UriExtensions::AddQuery("https://h/p?a=1", "b=2"), "https://h/p?a=1&b=2");
    EXPECT_EQ(UriExtensions::AddQuery("https://h/p", "b=2"), "https://h/p?b=2");
    EXPECT_EQ(UriExtensions::AddQuery("https://h/p#f", "b=2"), "https://h/p?b=2#f");
}

}  // namespace
}  // namespace ql
