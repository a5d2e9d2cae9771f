/*
 * Checks the text that LocalizedValue makes from numbers, durations, dates and strings, and how
 * string handles take arguments. Numbers and dates follow the culture of the loaded language, so
 * tests of them load English or a one-key database for another culture first. Without a loaded
 * language they use the invariant culture, and some tests leave out the load to show this.
 * Clock-style durations are checked without a language and take their minus sign from the process
 * culture. A test that switches language unloads the first manager before it loads the second.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <string_view>

#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizedValue.h"
#include "app/localization/Strings.h"
#include "app/text/TextLimits.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

class LocalizedValueTest : public test::LocalizationTest {
protected:
    void LoadEnglish() { LoadManager(BuiltInLocalization::CreateDatabase(), "en"); }

    // A one-key database whose only language is code, for culture checks.
    void LoadCulture(const std::string& code) {
        auto index = StringIndex::Create({"k"});
        // The system language is Unknown, so the code reaches the database only through the table
        // name, "strings-" plus code. The same code is stored as the user's language, which makes
        // the load choose this table.
        auto table = test::MakeTable("strings-" + code, engine::SystemLanguage::Unknown, {{"k", {"{0}"}}});
        LoadManager(std::make_shared<LocalizationDatabase>(
                        index, table, std::vector<std::shared_ptr<const StringTable>>{}, nullptr),
                    code);
    }
};

TEST_F(LocalizedValueTest, NumericGroupsRoundsAndAbbreviates) {
    LoadEnglish();
    struct Case {
        double value;
        int decimals;
        bool abbreviated;
        const char* expected;
    };
    // The unit is chosen before rounding: 999999 is below a million, so it becomes 999.999
    // thousand and rounds to "1,000K", not "1M". Negative values are not abbreviated here. Halves
    // round away from zero for both signs, so 2.5 gives "3" and -2.5 gives "-3".
    const Case cases[] = {
        {999999, 0, true, "1,000K"}, {1500000, 1, true, "1.5M"}, {-5000, 0, true, "-5,000"},
        {1000, 0, true, "1K"},       {999, 0, true, "999"},      {1234567, 2, false, "1,234,567.00"},
        {2.5, 0, false, "3"},        {-2.5, 0, false, "-3"},     {0.125, 2, false, "0.13"},
        {12, 0, false, "12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizedValue::Numeric(c.value, c.decimals, c.abbreviated).Value, c.expected) << c.value;
    }
}

TEST_F(LocalizedValueTest, NumbersFollowTheLanguageCulture) {
    LoadEnglish();
    // Integers show no decimals and floats show two, unless Numeric is given a count.
    EXPECT_EQ(LocalizedValue(1234).Value, "1,234");
    EXPECT_EQ(LocalizedValue(2.5f).Value, "2.50");
    UnloadManager();

    LoadCulture("de");
    EXPECT_EQ(LocalizedValue(1234).Value, "1.234");
    EXPECT_EQ(LocalizedValue(2.5f).Value, "2,50");
    // The culture changes the separator but not the unit letter: 1500000 is 1.5 million, shown as
    // "1,5M".
    EXPECT_EQ(LocalizedValue::Numeric(1500000, 1, true).Value, "1,5M");
}

// Rounding happens twice, first to seven significant digits and then to two decimals. 16777215 has
// eight digits, so it becomes 16777220 before grouping, and 123456.789 becomes 123456.8 and shows
// as "123,456.80".
TEST_F(LocalizedValueTest, FloatsBecomeDecimalsOfSevenDigitsBeforeTheyShow) {
    LoadEnglish();
    struct Case {
        float value;
        const char* expected;
    };
    // 2.675f is 2.67499995... in binary; as a decimal it is 2.675.
    const Case cases[] = {
        {2.675f, "2.68"},
        {1.005f, "1.01"},
        {0.285f, "0.29"},
        {-2.675f, "-2.68"},
        {2.5f, "2.50"},
        {0.125f, "0.13"},
        {0.0f, "0.00"},
        {1234.5f, "1,234.50"},
        {16777215.0f, "16,777,220.00"},
        {1e-9f, "0.00"},
        {123456.789f, "123,456.80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizedValue(c.value).Value, c.expected) << c.value;
    }
}

TEST_F(LocalizedValueTest, TimeLeftIsACompactCountdown) {
    struct Case {
        int seconds;
        const char* expected;
    };
    // The two largest units are shown and the rest is cut, not rounded: 190000 s is 2 days, 4
    // hours and 2800 s, so "2d 4h". A zero second unit stays, as in "1m 0s", and negative time
    // counts as zero.
    const Case cases[] = {{0, "0s"},          {-10, "0s"},      {1, "1s"},         {59, "59s"},
                          {60, "1m 0s"},      {125, "2m 5s"},   {3599, "59m 59s"}, {3600, "1h 0m"},
                          {86399, "23h 59m"}, {86400, "1d 0h"}, {190000, "2d 4h"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizedValue::TimeLeft(c.seconds).Value, c.expected) << c.seconds;
    }
}

TEST_F(LocalizedValueTest, DurationsAsClockAndHoursMinutes) {
    EXPECT_EQ(LocalizedValue::HoursMinutesSeconds(65).Value, "1:05");
    EXPECT_EQ(LocalizedValue::HoursMinutesSeconds(0).Value, "0:00");
    EXPECT_EQ(LocalizedValue::HoursMinutesSeconds(3725).Value, "1:02:05");
    // Hours do not roll over into days: 90000 s is 25 hours.
    EXPECT_EQ(LocalizedValue::HoursMinutesSeconds(90000).Value, "25:00:00");
    EXPECT_EQ(LocalizedValue::HoursMinutes(59).Value, "0m");
    EXPECT_EQ(LocalizedValue::HoursMinutes(3599).Value, "59m");
    EXPECT_EQ(LocalizedValue::HoursMinutes(7500).Value, "2h 5m");
}

TEST_F(LocalizedValueTest, NegativeDurationsSignEachPart) {
    // Below an hour, "{0}:{1:00}" of the negative minutes and seconds; under
    // "00" a negative value keeps its sign before the padded digits.
    struct Case {
        int seconds;
        const char* clock;
        const char* hoursMinutes;
    };
    // The parts are what remains after whole hours, and the hours themselves are not shown for
    // negative input. -7265 s is -2 h, -1 m and -5 s, giving "-1:-05"; INT_MIN leaves -848 s,
    // which is -14 m and -8 s. A zero part has no sign, so -5 gives "0:-05".
    const Case cases[] = {
        {-65, "-1:-05", "-1m"},   {-5, "0:-05", "0m"},          {-60, "-1:00", "-1m"},
        {-59, "0:-59", "0m"},     {-3600, "0:00", "0m"},        {-3661, "-1:-01", "-1m"},
        {-7265, "-1:-05", "-1m"}, {INT_MIN, "-14:-08", "-14m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizedValue::HoursMinutesSeconds(c.seconds).Value, c.clock) << c.seconds;
        EXPECT_EQ(LocalizedValue::HoursMinutes(c.seconds).Value, c.hoursMinutes) << c.seconds;
    }
    // The sign is the process culture's.
    CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo("sv-SE"));
    // Swedish writes its minus as U+2212 and not as the ASCII hyphen, and the sign appears on both
    // parts.
    EXPECT_EQ(LocalizedValue::HoursMinutesSeconds(-65).Value, "\u22121:\u221205");
    EXPECT_EQ(LocalizedValue::HoursMinutesSeconds(65).Value, "1:05");
    CultureInfo::SetCurrentCulture(nullptr);
}

TEST_F(LocalizedValueTest, TextValuesAreCutAtTheLengthLimit) {
    // The letters are single bytes, so size() equals the number of characters. The three
    // constructors (string, string_view and C string) must cut at the same place, and text exactly
    // at the limit stays whole.
    std::string longText(TextLimits::MaxInputLength + 10, 'a');
    EXPECT_EQ(LocalizedValue(longText).Value.size(), TextLimits::MaxInputLength);
    EXPECT_EQ(LocalizedValue(std::string_view(longText)).Value.size(), TextLimits::MaxInputLength);
    EXPECT_EQ(LocalizedValue(longText.c_str()).Value.size(), TextLimits::MaxInputLength);
    std::string atLimit(TextLimits::MaxInputLength, 'b');
    EXPECT_EQ(LocalizedValue(atLimit).Value, atLimit);
}

TEST_F(LocalizedValueTest, TimeSpanNamesTheLargestUnitInEnglish) {
    EXPECT_EQ(LocalizedValue::TimeSpan(24h).Value, "1 day");
    // Only the largest unit is kept and the remainder dropped, so 50 hours is 2 days. Zero takes
    // the singular, "0 second".
    EXPECT_EQ(LocalizedValue::TimeSpan(50h).Value, "2 days");
    EXPECT_EQ(LocalizedValue::TimeSpan(3h + 10min).Value, "3 hours");
    EXPECT_EQ(LocalizedValue::TimeSpan(1min + 5s).Value, "1 minute");
    EXPECT_EQ(LocalizedValue::TimeSpan(45s).Value, "45 seconds");
    EXPECT_EQ(LocalizedValue::TimeSpan(0s).Value, "0 second");
}

TEST_F(LocalizedValueTest, TimeAgoAndTimeIn) {
    LoadEnglish();
    // TimeAgo and TimeIn get only a time point, so they measure against a later clock reading than
    // this one. Ages can only grow by that gap, while remaining times shrink, hence the small
    // margins added in the TimeIn checks.
    const auto now = Clock::now();
    struct Case {
        Clock::duration ago;
        const char* shortForm;
        const char* longForm;
    };
    // A time in the future (-5min) reads like one that has just passed. The long form moves to
    // weeks where the short one keeps counting days: 30 days is "30d ago" but 30 / 7 = 4 weeks.
    const Case pastCases[] = {
        {90s, "1m ago", "1 minute ago"},        {30s, "<1m ago", "Just now"},
        {-5min, "<1m ago", "Just now"},         {2h + 5min, "2h ago", "2 hours ago"},
        {24h * 3 + 1h, "3d ago", "3 days ago"}, {24h * 14 + 1h, "14d ago", "2 weeks ago"},
        {24h * 30, "30d ago", "4 weeks ago"},
    };
    for (const auto& c : pastCases) {
        EXPECT_EQ(LocalizedValue::TimeAgo(now - c.ago).Value, c.shortForm);
        EXPECT_EQ(LocalizedValue::TimeAgo(now - c.ago, false).Value, c.longForm);
    }
    // From 31 days on, the short form is the date itself.
    auto old = now - 24h * 31 - 1h;
    // The expected date depends on the day of the run, so it is formatted here instead of being
    // written out.
    EXPECT_EQ(LocalizedValue::TimeAgo(old).Value,
              CultureInfo::GetCultureInfo("en-US")->FormatDate(old, "MMM dd"));
    EXPECT_EQ(LocalizedValue::TimeAgo(old, false).Value, "4 weeks ago");
    EXPECT_EQ(LocalizedValue::TimeAgo(now - 24h * 800, false).Value, "2 years ago");

    EXPECT_EQ(LocalizedValue::TimeIn(now + 90s + 500ms).Value, "1m");
    EXPECT_EQ(LocalizedValue::TimeIn(now + 3h + 1min, false).Value, "3 hours");
    EXPECT_EQ(LocalizedValue::TimeIn(now + 24h * 8 + 1h, false).Value, "1 week");
    EXPECT_EQ(LocalizedValue::TimeIn(now - 1h).Value, "<1m");
}

TEST_F(LocalizedValueTest, DatesUseTheCultureMonthNames) {
    // 2024-03-05 12:00 UTC: the 5th in every time zone from UTC-11 to UTC+11.
    const Clock::time_point date = Clock::from_time_t(1709640000);
    LoadEnglish();
    EXPECT_EQ(LocalizedValue::MonthAndYear(date).Value, "March 2024");
    EXPECT_EQ(LocalizedValue::MonthAndYear(date, true).Value, "Mar 2024");
    EXPECT_EQ(LocalizedValue::DayAndMonthAndYear(date).Value, "05 Mar 24");
    EXPECT_EQ(LocalizedValue::DayAndMonthAndFullYear(date).Value, "05 Mar 2024");
    EXPECT_EQ(LocalizedValue::DayAndMonth(date).Value, "05 Mar");
    UnloadManager();

    LoadCulture("pl");
    // The stand-alone month name without a day, the genitive with one.
    EXPECT_EQ(LocalizedValue::MonthAndYear(date).Value, "marzec 2024");
    EXPECT_EQ(LocalizedValue::DayAndMonthAndFullYear(date).Value, "05 mar 2024");
}

TEST_F(LocalizedValueTest, BeforeALanguageLoadsDatesAndNumbersAreInvariantEnglish) {
    const Clock::time_point date = Clock::from_time_t(1709640000);
    EXPECT_EQ(LocalizedValue::MonthAndYear(date).Value, "March 2024");
    EXPECT_EQ(LocalizedValue::MonthAndYear(date, true).Value, "Mar 2024");
    EXPECT_EQ(LocalizedValue::DayAndMonthAndYear(date).Value, "05 Mar 24");
    EXPECT_EQ(LocalizedValue::DayAndMonthAndFullYear(date).Value, "05 Mar 2024");
    EXPECT_EQ(LocalizedValue::DayAndMonth(date).Value, "05 Mar");
    // The date is far more than 31 days back, so TimeAgo gives the date itself, month first.
    EXPECT_EQ(LocalizedValue::TimeAgo(date).Value, "Mar 05");
    EXPECT_EQ(LocalizedValue::Numeric(-1234567.891, 2).Value, "-1,234,567.89");

    auto invariant = CultureInfo::InvariantCulture();
    EXPECT_EQ(invariant->Name(), "");
    // 30 December 2024 falls in ISO week 1 of 2025, so a year taken from the week would print 2025
    // here.
    EXPECT_EQ(invariant->FormatDate(Clock::from_time_t(1735560000), "dd MMMM yyyy"), "30 December 2024");
    EXPECT_EQ(invariant->FormatNumber(0.5, 0), "1");
    EXPECT_EQ(invariant->NegativeSign(), "-");
}

TEST_F(LocalizedValueTest, FormatPluralPassesEachArgumentToItsPlace) {
    auto index = StringIndex::Create({"k"});
    auto table = test::MakeTable("strings-en", engine::SystemLanguage::English,
                                 {{"k", {"{0}:{1}{2}{3}{4}{5}{6}", "{0}|{1}|{2}|{3}|{4}|{5}|{6}"}, true}});
    LoadManager(std::make_shared<LocalizationDatabase>(
                    index, table, std::vector<std::shared_ptr<const StringTable>>{}, nullptr),
                "en");
    LocalizedString k(0);
    // The count both picks the form (1 takes the first, 2 the second) and fills "{0}", so the
    // further arguments start at "{1}". Places without an argument come out empty, which leaves
    // the three bars at the end.
    EXPECT_EQ(k.FormatPlural(2, "a", "b", "c"), "2|a|b|c|||");
    EXPECT_EQ(k.FormatPlural(1, "a", "b", "c", "d"), "1:abcd");
    EXPECT_EQ(k.FormatPlural(1), "1:");
}

TEST_F(LocalizedValueTest, HandlesAreEmptyWithoutALoadedManager) {
    EXPECT_EQ(Strings::report.ToString(), "");
    EXPECT_EQ(Strings::num_minutes.FormatPlural(3), "");
    EXPECT_EQ(LocalizedString::None.Format("x"), "");
    // Numbers still format (in the invariant culture) rather than failing.
    EXPECT_EQ(LocalizedValue::Numeric(1234.5, 1).Value, "1,234.5");
    LoadEnglish();
    // The same handle gave "" before the load, so its text is looked up at each conversion. None
    // stays empty even with a language loaded.
    EXPECT_EQ(Strings::report.ToString(), "Report");
    EXPECT_EQ(static_cast<std::string>(Strings::cancel), "Cancel");
    EXPECT_EQ(LocalizedString::None.Format("x", "y"), "");
}

}  // namespace
}  // namespace ql
