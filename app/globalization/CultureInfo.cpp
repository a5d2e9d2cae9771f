#include "app/globalization/CultureInfo.h"

#include "app/globalization/IcuText.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace ql {

struct CultureInfo::Impl {
    icu::Locale locale;
    // Formatting always uses ASCII digits, whatever the culture's native
    // numbering system, so numbers and dates read the same on every device.
    icu::Locale formatLocale;
    bool invariant = false;
    std::mutex mutex;
    std::map<int, icu::number::LocalizedNumberFormatter> numberFormatters;
    std::once_flag negativeSignOnce;
    std::string negativeSign;
};

namespace {

using icutext::FromIcu;
using icutext::ToIcu;

const std::set<std::string>& KnownLanguages() {
    static const std::set<std::string> languages = [] {
        std::set<std::string> set;
        int32_t count = 0;
        const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i) {
            set.insert(locales[i].getLanguage());
        }
        return set;
    }();
    return languages;
}

std::shared_ptr<const CultureInfo> Make(const icu::Locale& locale, bool invariant) {
    auto impl = std::make_shared<CultureInfo::Impl>();
    impl->locale = locale;
    impl->invariant = invariant;
    UErrorCode status = U_ZERO_ERROR;
    impl->formatLocale = locale;
    impl->formatLocale.setKeywordValue("numbers", "latn", status);
    return std::make_shared<const CultureInfo>(std::move(impl));
}

// The locale for a culture name, or bogus when the platform knows no culture
// for its language.
icu::Locale ParseName(std::string_view name) {
    std::string tag(name);
    for (char& c : tag) {
        if (c == '_') {
            c = '-';
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0' ||
        KnownLanguages().count(locale.getLanguage()) == 0) {
        locale.setToBogus();
    }
    return locale;
}

std::mutex g_currentMutex;
std::shared_ptr<const CultureInfo> g_current;

std::shared_ptr<const CultureInfo> FromProcessLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string_view name(value);
        name = name.substr(0, name.find_first_of(".@"));
        if (auto culture = CultureInfo::GetCultureInfo(name)) {
            return culture;
        }
        break;
    }
    return CultureInfo::InvariantCulture();
}

// .NET-style custom patterns name the stand-alone month only when no day is
// shown; ICU spells that with L.
std::string ToIcuPattern(std::string_view pattern) {
    std::string out(pattern);
    if (out.find('d') == std::string::npos) {
        for (char& c : out) {
            if (c == 'M') {
                c = 'L';
            }
        }
    }
    return out;
}

bool IsWordChar(UChar32 c) {
    return u_isalpha(c) || u_isdigit(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || c == u'\'' || c == 0x2019;
}

}  // namespace

CultureInfo::CultureInfo(std::shared_ptr<Impl> impl) : _impl(std::move(impl)) {
    if (!_impl->invariant) {
        UErrorCode status = U_ZERO_ERROR;
        _name = _impl->locale.toLanguageTag<std::string>(status);
    }
}

CultureInfo::~CultureInfo() = default;

std::shared_ptr<const CultureInfo> CultureInfo::GetCultureInfo(std::string_view name) {
    if (name.empty()) {
        return InvariantCulture();
    }
    icu::Locale locale = ParseName(name);
    if (locale.isBogus()) {
        return nullptr;
    }
    return Make(locale, false);
}

std::shared_ptr<const CultureInfo> CultureInfo::CreateSpecificCulture(std::string_view name) {
    if (name.empty()) {
        return InvariantCulture();
    }
    icu::Locale locale = ParseName(name);
    if (locale.isBogus()) {
        return nullptr;
    }
    if (*locale.getCountry() == '\0') {
        icu::Locale likely(locale);
        UErrorCode status = U_ZERO_ERROR;
        likely.addLikelySubtags(status);
        if (U_SUCCESS(status) && *likely.getCountry() != '\0') {
            std::string specific = std::string(locale.getLanguage()) + "_";
            if (*locale.getScript() != '\0') {
                specific += std::string(locale.getScript()) + "_";
            }
            locale = icu::Locale::createFromName((specific + likely.getCountry()).c_str());
        }
    }
    return Make(locale, false);
}

std::shared_ptr<const CultureInfo> CultureInfo::InvariantCulture() {
    // The platform's invariant culture formats as English without a region
    // does: English month and day names, "." for decimals, "," between
    // groups of three. ICU's root locale would name the months M01 to M12.
    static const auto invariant = Make(icu::Locale::getEnglish(), true);
    return invariant;
}

std::shared_ptr<const CultureInfo> CultureInfo::CurrentCulture() {
    std::lock_guard lock(g_currentMutex);
    if (!g_current) {
        g_current = FromProcessLocale();
    }
    return g_current;
}

void CultureInfo::SetCurrentCulture(std::shared_ptr<const CultureInfo> culture) {
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(culture);
}

const std::vector<std::shared_ptr<const CultureInfo>>& CultureInfo::GetSpecificCultures() {
    static const std::vector<std::shared_ptr<const CultureInfo>> cultures = [] {
        std::vector<std::shared_ptr<const CultureInfo>> list;
        int32_t count = 0;
        const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i) {
            if (*locales[i].getCountry() != '\0' && *locales[i].getVariant() == '\0') {
                list.push_back(Make(locales[i], false));
            }
        }
        return list;
    }();
    return cultures;
}

bool CultureInfo::IsNeutralCulture() const {
    return !_impl->invariant && *_impl->locale.getCountry() == '\0';
}

std::string CultureInfo::NativeName() const {
    if (_impl->invariant) {
        return "Invariant Language (Invariant Country)";
    }
    icu::UnicodeString name;
    _impl->locale.getDisplayName(_impl->locale, name);
    return FromIcu(name);
}

std::string CultureInfo::EnglishName() const {
    if (_impl->invariant) {
        return "Invariant Language (Invariant Country)";
    }
    icu::UnicodeString name;
    _impl->locale.getDisplayName(icu::Locale::getEnglish(), name);
    return FromIcu(name);
}

std::string CultureInfo::TwoLetterISOLanguageName() const {
    return _impl->invariant ? "iv" : std::string(_impl->locale.getLanguage());
}

std::string CultureInfo::RegionName() const {
    return _impl->locale.getCountry();
}

std::string CultureInfo::FormatNumber(double value, int decimals) const {
    if (decimals < 0) {
        decimals = 0;
    }
    // Small whole counts read the same in every culture (ASCII digits, no
    // group separator, no sign), and they are most of what plurals format.
    if (decimals == 0 && value >= 0 && value < 1000 && value == std::floor(value)) {
        return std::to_string(static_cast<int>(value));
    }
    std::unique_lock lock(_impl->mutex);
    auto it = _impl->numberFormatters.find(decimals);
    if (it == _impl->numberFormatters.end()) {
        auto formatter = icu::number::NumberFormatter::withLocale(_impl->formatLocale)
                             .precision(icu::number::Precision::fixedFraction(decimals))
                             .roundingMode(UNUM_ROUND_HALFUP)
                             .grouping(UNUM_GROUPING_ON_ALIGNED);
        it = _impl->numberFormatters.emplace(decimals, std::move(formatter)).first;
    }
    const icu::number::LocalizedNumberFormatter& formatter = it->second;
    lock.unlock();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) {
        return std::to_string(value);
    }
    return FromIcu(text);
}

const std::string& CultureInfo::NegativeSign() const {
    std::call_once(_impl->negativeSignOnce, [this] {
        UErrorCode status = U_ZERO_ERROR;
        icu::DecimalFormatSymbols symbols(_impl->formatLocale, status);
        _impl->negativeSign =
            U_SUCCESS(status) ? FromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol)) : "-";
    });
    return _impl->negativeSign;
}

std::string CultureInfo::FormatDate(std::chrono::system_clock::time_point time,
                                    std::string_view pattern) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(ToIcu(ToIcuPattern(pattern)), _impl->formatLocale, status);
    if (U_FAILURE(status)) {
        return std::string();
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(ms), text);
    return FromIcu(text);
}

std::string CultureInfo::ToUpper(std::string_view text) const {
    icu::UnicodeString s = ToIcu(text);
    s.toUpper(_impl->locale);
    return FromIcu(s);
}

std::string CultureInfo::ToLower(std::string_view text) const {
    icu::UnicodeString s = ToIcu(text);
    s.toLower(_impl->locale);
    return FromIcu(s);
}

std::string CultureInfo::ToTitleCase(std::string_view text) const {
    icu::UnicodeString s = ToIcu(text);
    icu::UnicodeString out;
    int32_t i = 0;
    while (i < s.length()) {
        UChar32 c = s.char32At(i);
        if (!IsWordChar(c)) {
            out.append(c);
            i += U16_LENGTH(c);
            continue;
        }
        int32_t start = i;
        bool hasLower = false;
        while (i < s.length() && IsWordChar(s.char32At(i))) {
            hasLower = hasLower || u_islower(s.char32At(i));
            i += U16_LENGTH(s.char32At(i));
        }
        icu::UnicodeString word(s, start, i - start);
        if (!hasLower) {
            out.append(word);
            continue;
        }
        UChar32 first = word.char32At(0);
        icu::UnicodeString head(first);
        icu::UnicodeString rest(word, U16_LENGTH(first));
        head.toUpper(_impl->locale);
        rest.toLower(_impl->locale);
        out.append(head).append(rest);
    }
    return FromIcu(out);
}

}  // namespace ql
