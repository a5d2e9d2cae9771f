#pragma once

#include <string_view>

namespace ql {

// The rules that pick which plural form of a text to show for a count, by
// language code. Counts are decimals (fractions pick their own form in some
// languages). Stateless apart from the code map, which is filled once on
// first use; safe on any thread.
class PluralRules {
public:
    // The index of the form to use for value, or -1 when the rule has no
    // answer for that number of forms.
    using PluralRuleDelegate = int (*)(double value, int pluralCount);

    // Throws ArgumentException "IsoLangToDelegate not found for <code>" for a
    // code the map lacks. The codes are matched exactly (lower case).
    static PluralRuleDelegate GetPluralRule(std::string_view twoLetterIsoLanguageName);

    // True when value is whole and min <= value <= max.
    static bool Between(double value, double min, double max);

    static int SingleForm(double n, int pluralCount);
    static int DualOneOther(double n, int pluralCount);
    static int DualWithZero(double n, int pluralCount);
    static int DualFromZeroToTwo(double n, int pluralCount);
    static int TripleOneTwoOther(double n, int pluralCount);
    static int RussianSerboCroatian(double n, int pluralCount);
    static int Arabic(double n, int pluralCount);
    static int Breton(double n, int pluralCount);
    static int Czech(double n, int pluralCount);
    static int Welsh(double n, int pluralCount);
    static int Manx(double n, int pluralCount);
    static int Langi(double n, int pluralCount);
    static int Lithuanian(double n, int pluralCount);
    static int Latvian(double n, int pluralCount);
    static int Macedonian(double n, int pluralCount);
    static int Moldavian(double n, int pluralCount);
    static int Maltese(double n, int pluralCount);
    static int Polish(double n, int pluralCount);
    static int Romanian(double n, int pluralCount);
    static int Tachelhit(double n, int pluralCount);
    static int Slovak(double n, int pluralCount);
    static int Slovenian(double n, int pluralCount);
    static int CentralMoroccoTamazight(double n, int pluralCount);
};

}  // namespace ql
