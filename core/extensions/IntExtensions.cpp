/*
 * Turns integers into short display text: grouped digits, K and M abbreviations, and byte sizes.
 * Formatting goes through ICU with the default locale, so separators follow the culture, and when
 * a formatter cannot be made the helpers fall back to std::to_string. Abbreviate and ToSizeInBytes
 * scale the number first and share OneDecimal; the unit is appended afterwards and is not
 * localised.
 */
#include "core/extensions/IntExtensions.h"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace ql {

namespace {

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A decimal formatter of the current culture with the given pattern and
// rounding. Made per call: ICU formatters are not safe to share between
// threads, and these calls are not on a hot path.
std::unique_ptr<icu::DecimalFormat> Pattern(const char* pattern, icu::DecimalFormat::ERoundingMode rounding) {
    UErrorCode status = U_ZERO_ERROR;
    auto symbols = std::make_unique<icu::DecimalFormatSymbols>(icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) {
        // ICU calls do nothing while status holds a failure, so it is cleared before the retry
        // with the root locale.
        status = U_ZERO_ERROR;
        symbols = std::make_unique<icu::DecimalFormatSymbols>(icu::Locale::getRoot(), status);
    }
    // The formatter takes ownership of the symbols. If the retry failed too, status still says so
    // and the check below returns null.
    auto format = std::make_unique<icu::DecimalFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                       symbols.release(), status);
    if (U_FAILURE(status))
        return nullptr;
    format->setRoundingMode(rounding);
    return format;
}

std::string Grouped(int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format)
        return std::to_string(value);
    format->setMaximumFractionDigits(0);
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return ToUtf8(text);
}

std::string GroupedUnsigned(uint64_t value) {
    if (value <= static_cast<uint64_t>(INT64_MAX))
        return Grouped(static_cast<int64_t>(value));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format)
        return std::to_string(value);
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    // Beyond INT64_MAX the value goes to ICU as decimal text, since the int64 overload cannot hold
    // it and a double would lose digits.
    const std::string digits = std::to_string(value);
    format->format(icu::StringPiece(digits.c_str()), text, nullptr, status);
    return U_FAILURE(status) ? digits : ToUtf8(text);
}

std::string OneDecimal(double value, icu::DecimalFormat::ERoundingMode rounding) {
    // The # drops a zero decimal, so 2.0 gives "2".
    auto format = Pattern("0.#", rounding);
    if (!format)
        return std::to_string(value);
    icu::UnicodeString text;
    format->format(value, text);
    return ToUtf8(text);
}

}  // namespace

std::string IntExtensions::WithCommas(int32_t value) {
    return Grouped(value);
}
std::string IntExtensions::WithCommas(int64_t value) {
    return Grouped(value);
}
std::string IntExtensions::WithCommas(uint32_t value) {
    return Grouped(value);
}
std::string IntExtensions::WithCommas(uint64_t value) {
    return GroupedUnsigned(value);
}

std::string IntExtensions::Abbreviate(int32_t value) {
    if (value >= 100000)
        return OneDecimal(static_cast<double>(value) / 1000000.0, icu::DecimalFormat::kRoundHalfUp) + "M";
    if (value >= 1000)
        return OneDecimal(static_cast<double>(value) / 1000.0, icu::DecimalFormat::kRoundHalfUp) + "K";
    // Values below 1,000, negative ones included, stay plain digits.
    return std::to_string(value);
}

std::string IntExtensions::ToSizeInBytes(int32_t byteCount) {
    return ToSizeInBytes(static_cast<int64_t>(byteCount));
}

std::string IntExtensions::ToSizeInBytes(uint64_t byteCount) {
    return ToSizeInBytes(static_cast<int64_t>(byteCount));
}

std::string IntExtensions::ToSizeInBytes(int64_t byteCount) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    if (byteCount == 0)
        return "0B";
    // Adding 1 before negating avoids overflow for the smallest int64, whose positive counterpart
    // does not fit the type.
    const uint64_t magnitude =
        byteCount < 0 ? static_cast<uint64_t>(-(byteCount + 1)) + 1 : static_cast<uint64_t>(byteCount);
    // The place is found with integers, so exact powers of 1,024 never fall
    // short by a rounding error of a logarithm.
    int place = 0;
    uint64_t unit = 1;
    // 1,536 stops at place 1 with unit 1,024 and gives 1.5KB. Place 6 is the last entry of kUnits,
    // and its unit, 2^60, still fits in 64 bits.
    while (place < 6 && magnitude / unit >= 1024) {
        unit *= 1024;
        ++place;
    }
    // The unit is fixed before rounding, so 1,048,575 bytes stays in KB and gives 1024KB. Ties go
    // to the even digit: 1,280 bytes is 1.25 and gives 1.2KB.
    const double number = static_cast<double>(magnitude) / static_cast<double>(unit);
    return OneDecimal(number, icu::DecimalFormat::kRoundHalfEven) + kUnits[place];
}

}  // namespace ql
