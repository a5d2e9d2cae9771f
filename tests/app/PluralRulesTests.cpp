/*
 * Checks which plural form a language picks for a number. A lookup turns a language code into a
 * rule function, and the rule takes the number and how many forms the text offers, then returns a
 * zero-based form index. One table runs sample counts through the lookup and the rule together;
 * the other tests cover shared rules, refused codes and the range helper.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/localization/PluralRules.h"
#include "base/Exceptions.h"

namespace ql {
namespace {

// One call to a rule. The count is a double because fractions have forms of their own in some
// languages: Polish gives 1.5 form 3, though 1 takes form 0 and 2 takes form 1.
struct PluralCase {
    const char* code;
    double count;
    int forms;
    // Zero-based index of the form, or -1 when the rule has no answer for that number of forms, as
    // for English with 5.
    int expected;
};

TEST(PluralRules, PicksTheFormOfEachLanguage) {
    // The samples sit where rules change. Polish 22 takes form 1 by its last digit, but 12 and 114
    // are teens and take form 2. Polish 21 takes form 2 while Russian 21 takes form 0. English
    // with four forms separates negative, zero, one and the rest.
    const PluralCase cases[] = {
        // Polish
        {"pl", 1, 4, 0},
        {"pl", 2, 4, 1},
        {"pl", 22, 4, 1},
        {"pl", 12, 4, 2},
        {"pl", 5, 4, 2},
        {"pl", 0, 4, 2},
        {"pl", 21, 4, 2},
        {"pl", 114, 4, 2},
        {"pl", 1.5, 4, 3},
        // Arabic
        {"ar", 0, 6, 0},
        {"ar", 1, 6, 1},
        {"ar", 2, 6, 2},
        {"ar", 103, 6, 3},
        {"ar", 10, 6, 3},
        {"ar", 111, 6, 4},
        {"ar", 100, 6, 5},
        {"ar", 2.5, 6, 5},
        // Russian and the other Slavic codes
        {"ru", 1, 3, 0},
        {"ru", 21, 3, 0},
        {"ru", 11, 3, 2},
        {"ru", 2, 3, 1},
        {"ru", 24, 3, 1},
        {"ru", 12, 3, 2},
        {"ru", 2.5, 3, 2},
        {"hr", 3, 3, 1},
        // English and the other one/other languages: the form count decides
        {"en", 1, 2, 0},
        {"en", 0, 2, 1},
        {"en", 2, 2, 1},
        {"en", 1.5, 2, 1},
        {"en", 0, 3, 0},
        {"en", 1, 3, 1},
        {"en", 7, 3, 2},
        {"en", -1, 4, 0},
        {"en", 0, 4, 1},
        {"en", 1, 4, 2},
        {"en", 9, 4, 3},
        {"en", 1, 5, -1},
        {"pt-br", 1, 2, 0},
        {"pt-br", 2, 2, 1},
        // French takes one form for 0 and 1 only, not for 1.5
        {"fr", 0, 2, 0},
        {"fr", 1, 2, 0},
        {"fr", 1.5, 2, 1},
        {"hi", 0, 2, 0},
        {"ja", 100, 1, 0},
        {"ga", 2, 3, 1},
        {"cs", 3, 3, 1},
        {"cs", 5, 3, 2},
        {"sk", 1, 3, 0},
        {"cy", 6, 6, 4},
        {"cy", 7, 6, 5},
        {"br", 3, 6, 3},
        {"gv", 12, 2, 0},
        {"gv", 40, 2, 0},
        {"gv", 13, 2, 1},
        {"lag", 0.5, 3, 1},
        {"lag", 2, 3, 2},
        {"lt", 1, 3, 0},
        {"lt", 11, 3, 2},
        {"lt", 9, 3, 1},
        {"lv", 0, 3, 0},
        {"lv", 21, 3, 1},
        {"lv", 11, 3, 2},
        {"mb", 21, 2, 0},
        {"mb", 11, 2, 1},
        {"mo", 0, 3, 1},
        {"mo", 119, 3, 1},
        {"mo", 120, 3, 2},
        {"mt", 0, 4, 1},
        {"mt", 15, 4, 2},
        {"mt", 20, 4, 3},
        {"ro", 1, 3, 0},
        {"ro", 20, 3, 2},
        {"shi", 0.5, 3, 0},
        {"shi", 10, 3, 1},
        {"shi", 11, 3, 2},
        {"sl", 101, 4, 0},
        {"sl", 102, 4, 1},
        {"sl", 104, 4, 2},
        {"sl", 5, 4, 3},
        {"tzm", 1, 2, 0},
        {"tzm", 50, 2, 0},
        {"tzm", 5, 2, 1},
    };
    for (const auto& c : cases) {
        auto rule = PluralRules::GetPluralRule(c.code);
        // Failures do not stop the loop, so one run reports each wrong row with its code, count
        // and form number.
        EXPECT_EQ(rule(c.count, c.forms), c.expected)
            << c.code << " " << c.count << " with " << c.forms << " forms";
    }
}

// Compares function addresses, so a code mapped to another rule fails even if both rules agree on
// common counts.
TEST(PluralRules, RulesAreSharedByTheirCodes) {
    EXPECT_EQ(PluralRules::GetPluralRule("pt-br"), &PluralRules::DualOneOther);
    EXPECT_EQ(PluralRules::GetPluralRule("ff"), &PluralRules::DualFromZeroToTwo);
    EXPECT_EQ(PluralRules::GetPluralRule("root"), &PluralRules::SingleForm);
    EXPECT_EQ(PluralRules::GetPluralRule("uk"), &PluralRules::RussianSerboCroatian);
}

TEST(PluralRules, UnknownCodesAreRefused) {
    // Lookup is by exact text: upper case is not folded, and a region suffix does not fall back to
    // the bare language, so en-us fails although en is known.
    for (const char* code : {"mk", "PL", "", "en-us", "xx"}) {
        try {
            PluralRules::GetPluralRule(code);
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining codes are still tried.
            ADD_FAILURE() << "no error for '" << code << "'";
        } catch (const base::ArgumentException& e) {
            EXPECT_EQ(e.Message(), std::string("IsoLangToDelegate not found for ") + code +
                                       " (Parameter 'twoLetterIsoLanguageName')");
            EXPECT_EQ(e.ParamName(), "twoLetterIsoLanguageName");
        }
    }
}

// Both ends are included, and a fraction is refused even inside the range: 2.5 lies between 2 and
// 4 but is not whole. Negative ranges work the same way.
TEST(PluralRules, BetweenTakesOnlyWholeNumbersInRange) {
    EXPECT_TRUE(PluralRules::Between(2, 2, 4));
    EXPECT_TRUE(PluralRules::Between(4, 2, 4));
    EXPECT_FALSE(PluralRules::Between(2.5, 2, 4));
    EXPECT_FALSE(PluralRules::Between(5, 2, 4));
    EXPECT_FALSE(PluralRules::Between(1, 2, 4));
    EXPECT_TRUE(PluralRules::Between(-3, -4, -2));
}

}  // namespace
}  // namespace ql
