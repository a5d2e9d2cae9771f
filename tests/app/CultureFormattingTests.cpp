#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/globalization/CultureInfo.h"

namespace ql {
namespace {

using Clock = std::chrono::system_clock;
using Culture = std::shared_ptr<const CultureInfo>;

Culture Named(const std::string& name) {
    auto culture = name.empty() ? CultureInfo::InvariantCulture() : CultureInfo::GetCultureInfo(name);
    EXPECT_TRUE(culture) << name;
    return culture;
}

// The "N<decimals>" text as ICU's own formatter writes it for the culture:
// ASCII digits, halves away from zero, groups from 1,000 on.
std::string IcuNumber(const CultureInfo& culture, double value, int decimals) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = culture.Name().empty() ? icu::Locale::getEnglish()
                                                : icu::Locale::forLanguageTag(culture.Name(), status);
    locale.setKeywordValue("numbers", "latn", status);
    const auto formatter = icu::number::NumberFormatter::withLocale(locale)
                               .precision(icu::number::Precision::fixedFraction(decimals))
                               .roundingMode(UNUM_ROUND_HALFUP)
                               .grouping(UNUM_GROUPING_ON_ALIGNED);
    std::string out;
    formatter.formatDouble(value, status).toString(status).toUTF8String(out);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

// Values that reach every branch of rounding and grouping: halves that are
// and are not exact in binary, carries through nines, tiny and huge
// magnitudes, and a spread of ordinary amounts of both signs.
std::vector<double> NumberCases() {
    std::vector<double> values = {
        1000,       1234,         -1234,      9999.5,     -9999.5,     999.5,    0.5,     1.5,    2.5,
        -0.5,       0.125,        0.375,      2.675,      1.005,       1.015,    1.025,   0.045,  99.995,
        -99.995,    999999.999,   0.0004,     0.005,      0.0049,      -0.006,   1e-7,    5e-5,   123.456,
        1234567.891, -1234567.891, 1e15,      123456789012345678.0,    9.999999999999999e22, 1e21, 4.35,
        0.1 + 0.2,  1.0 / 3,      -2.0 / 3,   12345678.5, 100000.05,   7e-3,     0.0,     1e300,  -1e-300,
    };
    uint64_t seed = 42;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double mantissa = static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
        const int magnitude = static_cast<int>((seed >> 3) % 19) - 4;
        double value = mantissa * std::pow(10.0, magnitude);
        if (i % 3 == 0) {
            value = std::round(value * 1000) / 1000 + 0.0005;  // a decimal half, mostly inexact
        }
        values.push_back(i % 2 ? -value : value);
    }
    return values;
}

TEST(CultureFormattingTest, NumbersReadExactlyAsIcuWritesThem) {
    // Separators of one and several bytes (a narrow no-break space, an
    // apostrophe), groups of 3 and then 2, minus signs with direction marks
    // or U+2212, and the invariant culture.
    const std::vector<std::string> cultures = {"",      "en-US", "de-DE", "fr-FR", "de-CH", "hi-IN",
                                               "en-IN", "sv-SE", "he-IL", "ar-EG", "fa-IR", "es-ES",
                                               "pt-BR", "ja-JP", "ru-RU", "bn-BD", "pl",    "it-CH"};
    const auto values = NumberCases();
    for (const auto& name : cultures) {
        const Culture culture = Named(name);
        for (const double value : values) {
            for (const int decimals : {0, 1, 2, 3, 4, 7}) {
                ASSERT_EQ(culture->FormatNumber(value, decimals), IcuNumber(*culture, value, decimals))
                    << "culture '" << name << "', " << value << " with " << decimals << " decimals";
            }
        }
    }
}

TEST(CultureFormattingTest, EverySpecificCultureGroupsAndSignsAsIcuDoes) {
    for (const auto& culture : CultureInfo::GetSpecificCultures()) {
        for (const auto& [value, decimals] : {std::pair{1234.0, 0}, std::pair{-1234567.891, 2},
                                              std::pair{12345678.25, 1}, std::pair{-0.125, 2}}) {
            ASSERT_EQ(culture->FormatNumber(value, decimals), IcuNumber(*culture, value, decimals))
                << culture->Name() << ", " << value;
        }
    }
}

TEST(CultureFormattingTest, ValuesIcuWritesItsOwnWayStayIcus) {
    const Culture english = Named("en-US");
    EXPECT_EQ(english->FormatNumber(-0.4, 0), IcuNumber(*english, -0.4, 0));
    EXPECT_EQ(english->FormatNumber(-0.0, 2), IcuNumber(*english, -0.0, 2));
    EXPECT_EQ(english->FormatNumber(INFINITY, 0), IcuNumber(*english, INFINITY, 0));
    EXPECT_EQ(english->FormatNumber(-INFINITY, 1), IcuNumber(*english, -INFINITY, 1));
    EXPECT_EQ(english->FormatNumber(NAN, 2), IcuNumber(*english, NAN, 2));
    EXPECT_EQ(english->FormatNumber(1.5, 40), IcuNumber(*english, 1.5, 40));
    EXPECT_EQ(english->FormatNumber(1234.5, -3), "1,235");
}

TEST(CultureFormattingTest, NumbersFromSeveralThreadsAtOnceMatch) {
    const std::vector<Culture> cultures = {Named("de-DE"), Named("hi-IN"), Named("fr-FR")};
    const auto values = NumberCases();
    std::vector<std::vector<std::string>> expected(cultures.size());
    for (size_t c = 0; c < cultures.size(); ++c) {
        for (const double value : values) {
            expected[c].push_back(IcuNumber(*cultures[c], value, 2));
        }
    }
    // Fresh cultures, so that their first use (which reads the culture's
    // symbols) races between the threads.
    std::vector<Culture> fresh;
    for (const auto& culture : cultures) {
        fresh.push_back(CultureInfo::GetCultureInfo(culture->Name()));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (size_t c = 0; c < fresh.size(); ++c) {
                const size_t which = (c + static_cast<size_t>(t)) % fresh.size();
                for (size_t v = 0; v < values.size(); ++v) {
                    mismatches[t] += fresh[which]->FormatNumber(values[v], 2) != expected[which][v];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

const std::vector<std::string> kDateCultures = {"", "en-US", "de-DE", "pl", "ru-RU", "ja-JP", "fr-FR", "ar-EG",
                                                "fi"};
const std::vector<std::string> kPatterns = {"dd MMM yyyy", "MMMM yyyy", "MMM dd", "dd MMM yy",
                                            "MMM yyyy",    "dd MMMM yyyy", "yyyy-MM-dd HH:mm", "EEEE d"};
const std::vector<Clock::time_point> kTimes = {Clock::from_time_t(1709640000), Clock::from_time_t(0),
                                               Clock::from_time_t(1735560000) + std::chrono::milliseconds(999),
                                               Clock::from_time_t(951782400)};

// Every date of one culture and pattern, each formatted on a new thread,
// whose first use of the pair is always a format made just for it.
std::vector<std::string> FreshDates(const Culture& culture, const std::string& pattern) {
    std::vector<std::string> out;
    for (const auto time : kTimes) {
        std::thread([&] { out.push_back(culture->FormatDate(time, pattern)); }).join();
    }
    return out;
}

TEST(CultureFormattingTest, KeptDateFormatsWriteWhatANewFormatWrites) {
    std::vector<Culture> cultures;
    std::vector<std::vector<std::vector<std::string>>> expected;
    for (const auto& name : kDateCultures) {
        cultures.push_back(Named(name));
        expected.emplace_back();
        for (const auto& pattern : kPatterns) {
            expected.back().push_back(FreshDates(cultures.back(), pattern));
        }
    }
    EXPECT_EQ(expected[1][0][0], "05 Mar 2024");
    EXPECT_EQ(expected[3][1][0], "marzec 2024");
    EXPECT_EQ(expected[3][5][0], "05 marca 2024");

    // On one thread, culture after culture and pattern after pattern, far
    // more pairs than the thread keeps, twice over and in changing orders.
    for (int round = 0; round < 3; ++round) {
        for (size_t p = 0; p < kPatterns.size(); ++p) {
            for (size_t c = 0; c < cultures.size(); ++c) {
                const size_t culture = round == 1 ? cultures.size() - 1 - c : c;
                for (size_t t = 0; t < kTimes.size(); ++t) {
                    ASSERT_EQ(cultures[culture]->FormatDate(kTimes[t], kPatterns[p]), expected[culture][p][t])
                        << "'" << kDateCultures[culture] << "' " << kPatterns[p] << " round " << round;
                }
            }
        }
    }
    // The same culture and pattern, asked again at once: the kept format.
    EXPECT_EQ(cultures[2]->FormatDate(kTimes[0], kPatterns[0]), expected[2][0][0]);
    EXPECT_EQ(cultures[2]->FormatDate(kTimes[0], kPatterns[0]), expected[2][0][0]);
}

TEST(CultureFormattingTest, ACultureMadeAfterAnotherIsGoneGetsItsOwnDates) {
    const std::string pattern = "dd MMMM yyyy";
    const auto german = FreshDates(Named("de-DE"), pattern);
    const auto french = FreshDates(Named("fr-FR"), pattern);
    ASSERT_NE(german, french);
    // Each culture lives only for its own call, so a new one may well sit
    // where the last one was.
    for (int i = 0; i < 20; ++i) {
        const bool isGerman = i % 2 == 0;
        EXPECT_EQ(CultureInfo::GetCultureInfo(isGerman ? "de-DE" : "fr-FR")->FormatDate(kTimes[0], pattern),
                  (isGerman ? german : french)[0])
            << i;
    }
}

TEST(CultureFormattingTest, DatesFromTwoThreadsAtOnceMatch) {
    const Culture german = Named("de-DE");
    const Culture polish = Named("pl");
    const std::vector<std::vector<std::string>> expected = {FreshDates(german, "dd MMMM yyyy"),
                                                            FreshDates(polish, "dd MMMM yyyy"),
                                                            FreshDates(german, "MMM yyyy")};
    // Both threads use the same cultures and patterns at the same time.
    std::vector<int> mismatches(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const size_t time = static_cast<size_t>(i + t) % kTimes.size();
                mismatches[t] += german->FormatDate(kTimes[time], "dd MMMM yyyy") != expected[0][time];
                mismatches[t] += polish->FormatDate(kTimes[time], "dd MMMM yyyy") != expected[1][time];
                mismatches[t] += german->FormatDate(kTimes[time], "MMM yyyy") != expected[2][time];
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(2, 0));
}

}  // namespace
}  // namespace ql
