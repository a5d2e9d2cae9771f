/*
 * Chooses which plural form of a text fits a count. A language code is looked up once to get a
 * rule, and the rule then maps a count to the zero-based index of a form. Rules keep no state, and
 * their tests run in order with the first match deciding, so reordering them changes results.
 * Counts are doubles: fractions fail the range tests and usually land in a rule's last form. The
 * index must agree with the order in which a language's forms are stored.
 */
#include "app/localization/PluralRules.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "base/Exceptions.h"

namespace ql {

namespace {

// The remainder keeps the sign of n, as the decimal remainder does.
double Mod(double n, double m) {
    return std::fmod(n, m);
}

// Built on the first call and then shared. Should a code be listed twice, the later rule replaces
// the earlier one.
const std::unordered_map<std::string, PluralRules::PluralRuleDelegate>& IsoLangToDelegate() {
    static const auto map = [] {
        std::unordered_map<std::string, PluralRules::PluralRuleDelegate> m;
        auto add = [&m](PluralRules::PluralRuleDelegate rule, std::initializer_list<const char*> codes) {
            for (const char* code : codes) {
                m[code] = rule;
            }
        };
        add(&PluralRules::SingleForm,
            {"az", "bm", "bo", "dz", "fa",   "hu",  "id",  "ig", "ii", "ja", "jv", "ka", "kde", "kea", "km",
             "kn", "ko", "ms", "my", "root", "sah", "ses", "sg", "th", "to", "vi", "wo", "yo",  "zh"});
        add(&PluralRules::DualOneOther,
            {"af",  "bem", "bg",  "bn", "brx", "ca",    "cgg",   "chr", "da",  "de",  "dv",  "ee",
             "el",  "en",  "eo",  "es", "et",  "eu",    "fi",    "fo",  "fur", "fy",  "gl",  "gsw",
             "gu",  "ha",  "haw", "he", "is",  "it",    "kk",    "kl",  "ku",  "lb",  "lg",  "lo",
             "mas", "ml",  "mn",  "mr", "nah", "nb",    "ne",    "nl",  "nn",  "no",  "nyn", "om",
             "or",  "pa",  "pap", "ps", "pt",  "pt-br", "pt-pt", "rm",  "saq", "so",  "sq",  "ssy",
             "sw",  "sv",  "syr", "ta", "te",  "tk",    "tr",    "ur",  "wae", "xog", "zu"});
        add(&PluralRules::DualWithZero,
            {"ak", "am", "bh", "fil", "guw", "hi", "ln", "mg", "nso", "ti", "tl", "wa"});
        add(&PluralRules::DualFromZeroToTwo, {"ff", "fr", "kab"});
        add(&PluralRules::TripleOneTwoOther,
            {"ga", "iu", "ksh", "kw", "se", "sma", "smi", "smj", "smn", "sms"});
        add(&PluralRules::RussianSerboCroatian, {"be", "bs", "ru", "sh", "sr", "uk", "hr"});
        add(&PluralRules::Arabic, {"ar"});
        add(&PluralRules::Breton, {"br"});
        add(&PluralRules::Czech, {"cs"});
        add(&PluralRules::Welsh, {"cy"});
        add(&PluralRules::Manx, {"gv"});
        add(&PluralRules::Langi, {"lag"});
        add(&PluralRules::Lithuanian, {"lt"});
        add(&PluralRules::Latvian, {"lv"});
        add(&PluralRules::Macedonian, {"mb"});
        add(&PluralRules::Moldavian, {"mo"});
        add(&PluralRules::Maltese, {"mt"});
        add(&PluralRules::Polish, {"pl"});
        add(&PluralRules::Romanian, {"ro"});
        add(&PluralRules::Tachelhit, {"shi"});
        add(&PluralRules::Slovak, {"sk"});
        add(&PluralRules::Slovenian, {"sl"});
        add(&PluralRules::CentralMoroccoTamazight, {"tzm"});
        return m;
    }();
    return map;
}

}  // namespace

// The match is exact, including case: "pt-br" is found and "pt-BR" is not. A code outside the
// table throws; there is no default rule.
PluralRules::PluralRuleDelegate PluralRules::GetPluralRule(std::string_view twoLetterIsoLanguageName) {
    const auto& map = IsoLangToDelegate();
    auto it = map.find(std::string(twoLetterIsoLanguageName));
    if (it == map.end()) {
        throw base::ArgumentException("IsoLangToDelegate not found for " + std::string(twoLetterIsoLanguageName),
                                      base::Parameter{"twoLetterIsoLanguageName"});
    }
    return it->second;
}

// True only for whole numbers, with both ends included: 2 and 4 are between 2 and 4, 2.5 is not. A
// negative count has a negative or zero remainder, so it misses ranges that start above zero.
bool PluralRules::Between(double value, double min, double max) {
    return Mod(value, 1) == 0 && value >= min && value <= max;
}

int PluralRules::SingleForm(double, int) {
    return 0;
}

// The one rule that looks at how many forms the text has: extra forms go in front, first for zero,
// then for negative counts. A count of 1 therefore gives 0, 1 or 2 for two, three or four forms.
// Any other number of forms gives -1, which is not a usable index.
int PluralRules::DualOneOther(double n, int pluralCount) {
    switch (pluralCount) {
        case 2:
            return n == 1 ? 0 : 1;
        case 3:
            return n == 0 ? 0 : n == 1 ? 1 : 2;
        case 4:
            return n < 0 ? 0 : n == 0 ? 1 : n == 1 ? 2 : 3;
        default:
            return -1;
    }
}

int PluralRules::DualWithZero(double n, int) {
    return n == 0 || n == 1 ? 0 : 1;
}

// Deliberately the same test as DualWithZero: 1.5 takes the second form.
int PluralRules::DualFromZeroToTwo(double n, int) {
    return n == 0 || n == 1 ? 0 : 1;
}

int PluralRules::TripleOneTwoOther(double n, int) {
    return n == 1 ? 0 : n == 2 ? 1 : 2;
}

// The last digit decides, except in the teens: 21 gives 0 and 22 gives 1, but 11 and 12 give 2, as
// do 5 and 1.5.
int PluralRules::RussianSerboCroatian(double n, int) {
    if (Mod(n, 10) == 1 && Mod(n, 100) != 11) {
        return 0;
    }
    if (Between(Mod(n, 10), 2, 4) && !Between(Mod(n, 100), 12, 14)) {
        return 1;
    }
    return 2;
}

int PluralRules::Arabic(double n, int) {
    if (n == 0) {
        return 0;
    }
    if (n == 1) {
        return 1;
    }
    if (n == 2) {
        return 2;
    }
    // From here the last two digits count: 103 gives 3 and 111 gives 4. What is left, such as 100,
    // 101 and 102, gives 5.
    if (Between(Mod(n, 100), 3, 10)) {
        return 3;
    }
    if (Between(Mod(n, 100), 11, 99)) {
        return 4;
    }
    return 5;
}

int PluralRules::Breton(double n, int) {
    if (n == 0 || n == 1 || n == 2 || n == 3) {
        // The cast loses nothing, as only the exact values 0 to 3 get here.
        return static_cast<int>(n);
    }
    return n == 6 ? 4 : 5;
}

int PluralRules::Czech(double n, int) {
    return n == 1 ? 0 : Between(n, 2, 4) ? 1 : 2;
}

int PluralRules::Welsh(double n, int) {
    if (n == 0 || n == 1 || n == 2 || n == 3) {
        return static_cast<int>(n);
    }
    return n == 6 ? 4 : 5;
}

// The second test brings in multiples of 20, whose last digit is 0: 20 gives 0 while 10 gives 1.
int PluralRules::Manx(double n, int) {
    return Between(Mod(n, 10), 1, 2) || Mod(n, 20) == 0 ? 0 : 1;
}

// Fractions count here: everything strictly between 0 and 2, such as 0.5 or 1.5, gives 1.
int PluralRules::Langi(double n, int) {
    return n == 0 ? 0 : n > 0 && n < 2 ? 1 : 2;
}

// Counts ending in 11 to 19 are kept out of both tests and give 2, like those ending in 0: 21
// gives 0, 22 gives 1, 12 gives 2.
int PluralRules::Lithuanian(double n, int) {
    if (Mod(n, 10) == 1 && !Between(Mod(n, 100), 11, 19)) {
        return 0;
    }
    if (Between(Mod(n, 10), 2, 9) && !Between(Mod(n, 100), 11, 19)) {
        return 1;
    }
    return 2;
}

int PluralRules::Latvian(double n, int) {
    if (n == 0) {
        return 0;
    }
    return Mod(n, 10) == 1 && Mod(n, 100) != 11 ? 1 : 2;
}

// The exception compares the count itself, not its last two digits: 11 gives 1, 111 gives 0.
int PluralRules::Macedonian(double n, int) {
    return Mod(n, 10) == 1 && n != 11 ? 0 : 1;
}

int PluralRules::Moldavian(double n, int) {
    if (n == 1) {
        return 0;
    }
    // 1 has already returned, so the range's lower end serves counts such as 101; 119 still gives
    // 1 and 120 gives 2.
    return n == 0 || Between(Mod(n, 100), 1, 19) ? 1 : 2;
}

int PluralRules::Maltese(double n, int) {
    if (n == 1) {
        return 0;
    }
    // The range starts at 2, so 101 falls through to 3, while 102 gives 1 and 111 gives 2.
    if (n == 0 || Between(Mod(n, 100), 2, 10)) {
        return 1;
    }
    return Between(Mod(n, 100), 11, 19) ? 2 : 3;
}

int PluralRules::Polish(double n, int) {
    if (n == 1) {
        return 0;
    }
    if (Between(Mod(n, 10), 2, 4) && !Between(Mod(n, 100), 12, 14)) {
        return 1;
    }
    // Takes the whole counts still left from zero up, such as 0, 5, 12 and 21. A fraction such as
    // 1.5 passes all tests and gives 3.
    if (Between(Mod(n, 10), 0, 1) || Between(Mod(n, 10), 5, 9) || Between(Mod(n, 100), 12, 14)) {
        return 2;
    }
    return 3;
}

int PluralRules::Romanian(double n, int) {
    if (n == 1) {
        return 0;
    }
    return n == 0 || Between(Mod(n, 100), 1, 19) ? 1 : 2;
}

// The first test accepts fractions and the second does not: 0.5 gives 0, 1.5 gives 2.
int PluralRules::Tachelhit(double n, int) {
    return n >= 0 && n <= 1 ? 0 : Between(n, 2, 10) ? 1 : 2;
}

int PluralRules::Slovak(double n, int) {
    return n == 1 ? 0 : Between(n, 2, 4) ? 1 : 2;
}

// Works on the last two digits, so 101 is treated like 1 and 102 like 2; 3 and 4 give 2, and 0 and
// 5 give 3.
int PluralRules::Slovenian(double n, int) {
    if (Mod(n, 100) == 1) {
        return 0;
    }
    if (Mod(n, 100) == 2) {
        return 1;
    }
    return Between(Mod(n, 100), 3, 4) ? 2 : 3;
}

// Whole counts 0, 1 and 11 to 99 share form 0; 2 to 10, 100 and above, and fractions give 1.
int PluralRules::CentralMoroccoTamazight(double n, int) {
    return Between(n, 0, 1) || Between(n, 11, 99) ? 0 : 1;
}

}  // namespace ql
