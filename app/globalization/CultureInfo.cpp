#include "app/globalization/CultureInfo.h"

#include "app/globalization/IcuText.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace ql {

namespace {

// What a culture's "N" format is made of, read once from ICU so that
// ordinary numbers are written without ICU's formatter: the symbols, the
// sizes of the digit groups (the first from the right, then every other),
// and whether the writer below has been found to give exactly what ICU
// gives for this culture.
struct NumberStyle {
    bool usable = false;
    std::string decimal;
    std::string group;
    std::string minus;
    int primaryGroup = 3;
    int secondaryGroup = 3;
};

}  // namespace

struct CultureInfo::Impl {
    icu::Locale locale;
    // Formatting always uses ASCII digits, whatever the culture's native
    // numbering system, so numbers and dates read the same on every device.
    icu::Locale formatLocale;
    bool invariant = false;
    // Never reused, unlike the address: names this culture in the threads'
    // caches of date formats, which may outlive it.
    uint64_t serial = 0;
    std::mutex mutex;
    std::map<int, icu::number::LocalizedNumberFormatter> numberFormatters;
    std::once_flag negativeSignOnce;
    std::string negativeSign;
    std::once_flag numberStyleOnce;
    NumberStyle numberStyle;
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

constinit std::atomic<uint64_t> g_nextSerial{1};

std::shared_ptr<const CultureInfo> Make(const icu::Locale& locale, bool invariant) {
    auto impl = std::make_shared<CultureInfo::Impl>();
    impl->locale = locale;
    impl->invariant = invariant;
    impl->serial = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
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

namespace {

std::string IcuFormatNumber(CultureInfo::Impl& impl, double value, int decimals) {
    std::unique_lock lock(impl.mutex);
    auto it = impl.numberFormatters.find(decimals);
    if (it == impl.numberFormatters.end()) {
        auto formatter = icu::number::NumberFormatter::withLocale(impl.formatLocale)
                             .precision(icu::number::Precision::fixedFraction(decimals))
                             .roundingMode(UNUM_ROUND_HALFUP)
                             .grouping(UNUM_GROUPING_ON_ALIGNED);
        it = impl.numberFormatters.emplace(decimals, std::move(formatter)).first;
    }
    // A formatter is safe to share once made; only the map needs the lock.
    const icu::number::LocalizedNumberFormatter& formatter = it->second;
    lock.unlock();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) {
        return std::to_string(value);
    }
    return FromIcu(text);
}

// More decimals than any caller asks for go to ICU.
constexpr int kMaxWrittenDecimals = 20;

// value in the "N<decimals>" format as ICU writes it: ICU rounds the
// shortest decimal that reads back as the same double (2.675 is "2.675",
// not 2.67499999...), halves away from zero, so the digits here are the
// shortest ones too. nullopt for what is left to ICU: values that are not
// finite, and negative values that round to zero.
std::optional<std::string> WriteNumber(const NumberStyle& style, double value, int decimals) {
    if (!std::isfinite(value) || decimals > kMaxWrittenDecimals) {
        return std::nullopt;
    }
    const bool negative = std::signbit(value);
    char buffer[32];
    const auto printed =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    // "d.ddde+XX": the significant digits and the power of ten of the first.
    char digits[24];
    int count = 0;
    const char* p = buffer;
    for (; p != printed.ptr && *p != 'e'; ++p) {
        if (*p != '.') {
            digits[count++] = *p;
        }
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), printed.ptr, exponent);
    // Digits before the decimal point, and the digits kept after rounding.
    int point = exponent + 1;
    const int kept = point + decimals;
    if (kept < count) {
        const bool up = kept >= 0 && digits[kept] >= '5';
        count = std::max(kept, 0);
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9') {
                --i;
            }
            if (i >= 0) {
                ++digits[i];
                count = i + 1;
            } else {
                // 9.99 to 10.0, or a first kept digit that was dropped: a new
                // leading 1, one place higher.
                digits[0] = '1';
                count = 1;
                ++point;
            }
        }
        // Trailing zeros of the kept digits are written as padding below.
        while (count > 0 && digits[count - 1] == '0') {
            --count;
        }
        if (count == 0) {
            if (negative) {
                return std::nullopt;
            }
            point = 1;
        }
    }
    if (count == 1 && digits[0] == '0') {
        count = 0;  // zero itself: no significant digit
        if (negative) {
            return std::nullopt;
        }
    }

    const auto digitAt = [&](int position) { return position >= 0 && position < count ? digits[position] : '0'; };
    std::string out;
    const int integerDigits = std::max(point, 1);
    out.reserve(style.minus.size() + static_cast<size_t>(integerDigits) * (1 + style.group.size()) +
                style.decimal.size() + static_cast<size_t>(decimals));
    if (negative) {
        out += style.minus;
    }
    // Integer digits from the left; a separator before every digit that
    // starts a group, counted from the right.
    const int first = point >= 1 ? 0 : point - 1;  // position of the one integer digit when point < 1
    for (int i = 0; i < integerDigits; ++i) {
        const int fromRight = integerDigits - i;  // digits from this one to the point
        if (i != 0 && fromRight >= style.primaryGroup &&
            (fromRight == style.primaryGroup ||
             (fromRight - style.primaryGroup) % style.secondaryGroup == 0)) {
            out += style.group;
        }
        out += digitAt(first + i);
    }
    if (decimals > 0) {
        out += style.decimal;
        for (int i = 0; i < decimals; ++i) {
            out += digitAt(point + i);
        }
    }
    return out;
}

// Reads the culture's symbols and group sizes and holds the writer to ICU
// on numbers that show every part of the format; any difference leaves the
// culture to ICU altogether.
NumberStyle ReadNumberStyle(CultureInfo::Impl& impl) {
    NumberStyle style;
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(impl.formatLocale, status);
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(impl.formatLocale, status));
    const auto* decimalFormat = dynamic_cast<const icu::DecimalFormat*>(format.get());
    if (U_FAILURE(status) || decimalFormat == nullptr || decimalFormat->getGroupingSize() < 1) {
        return style;
    }
    style.decimal = FromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    style.group = FromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    style.minus = FromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
    style.primaryGroup = decimalFormat->getGroupingSize();
    const int secondary = decimalFormat->getSecondaryGroupingSize();
    style.secondaryGroup = secondary >= 1 ? secondary : style.primaryGroup;

    static constexpr double probes[] = {1234,  -1234,    12345.5, 1234567,    -1234567.891, 12345678901234.0,
                                        0.5,   -0.75,    999.995, 1000000.25, 100000,       1.005,
                                        98765.4321, -5e-3, 2.675, 1e21};
    for (const double probe : probes) {
        for (int decimals = 0; decimals <= 3; ++decimals) {
            const auto written = WriteNumber(style, probe, decimals);
            if (written && *written != IcuFormatNumber(impl, probe, decimals)) {
                return style;
            }
        }
    }
    style.usable = true;
    return style;
}

}  // namespace

std::string CultureInfo::FormatNumber(double value, int decimals) const {
    if (decimals < 0) {
        decimals = 0;
    }
    // Small whole counts read the same in every culture (ASCII digits, no
    // group separator, no sign), and they are most of what plurals format.
    if (decimals == 0 && value >= 0 && value < 1000 && value == std::floor(value)) {
        return std::to_string(static_cast<int>(value));
    }
    Impl& impl = *_impl;
    std::call_once(impl.numberStyleOnce, [&impl] { impl.numberStyle = ReadNumberStyle(impl); });
    if (impl.numberStyle.usable) {
        if (auto written = WriteNumber(impl.numberStyle, value, decimals)) {
            return std::move(*written);
        }
    }
    return IcuFormatNumber(impl, value, decimals);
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

namespace {

// Date formats made for this thread: a format is not safe to share (it
// formats through a calendar of its own), and building one costs far more
// than using it. The few most recently used (culture, pattern) pairs are
// kept, newest first; an entry of a culture that is gone ages out.
class ThreadDateFormats {
public:
    icu::SimpleDateFormat* Find(uint64_t culture, std::string_view pattern) {
        for (size_t i = 0; i < _entries.size(); ++i) {
            if (_entries[i].culture == culture && _entries[i].pattern == pattern) {
                if (i != 0) {
                    std::rotate(_entries.begin(), _entries.begin() + static_cast<std::ptrdiff_t>(i),
                                _entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                }
                return _entries.front().format.get();
            }
        }
        return nullptr;
    }

    icu::SimpleDateFormat* Add(uint64_t culture, std::string_view pattern,
                               std::unique_ptr<icu::SimpleDateFormat> format) {
        if (_entries.size() == kCapacity) {
            _entries.pop_back();
        }
        _entries.insert(_entries.begin(), Entry{culture, std::string(pattern), std::move(format)});
        return _entries.front().format.get();
    }

private:
    static constexpr size_t kCapacity = 8;
    struct Entry {
        uint64_t culture;
        std::string pattern;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };
    std::vector<Entry> _entries;
};

thread_local ThreadDateFormats t_dateFormats;

}  // namespace

std::string CultureInfo::FormatDate(std::chrono::system_clock::time_point time,
                                    std::string_view pattern) const {
    icu::SimpleDateFormat* format = t_dateFormats.Find(_impl->serial, pattern);
    if (format == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        // The device's time zone is taken when the format is made; ICU reads
        // it once per process, so a kept format sees the same zone as a new one.
        auto made = std::make_unique<icu::SimpleDateFormat>(ToIcu(ToIcuPattern(pattern)), _impl->formatLocale,
                                                            status);
        if (U_FAILURE(status)) {
            return std::string();
        }
        format = t_dateFormats.Add(_impl->serial, pattern, std::move(made));
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(ms), text);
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
