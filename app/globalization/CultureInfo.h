#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// A culture of the platform's culture data: its names and its number, date
// and case rules. Immutable and safe to share between threads. Cultures are
// named by language tags ("de", "pt-BR"); a specific culture has a region.
class CultureInfo {
public:
    // The culture with that name; nullptr when the platform has no culture
    // for its language. Case-insensitive; "_" and "-" both separate parts.
    static std::shared_ptr<const CultureInfo> GetCultureInfo(std::string_view name);

    // The specific culture for a name: a neutral name gains its most likely
    // region ("en" gives en-US, "pt-br" gives pt-BR); nullptr as above.
    static std::shared_ptr<const CultureInfo> CreateSpecificCulture(std::string_view name);

    // The culture-independent culture: name "", English month and day
    // names, "." for decimals and "," between groups of three digits.
    static std::shared_ptr<const CultureInfo> InvariantCulture();

    // The process's culture: set by SetCurrentCulture, otherwise taken from
    // the process locale (LC_ALL, LC_MESSAGES, LANG), otherwise invariant.
    static std::shared_ptr<const CultureInfo> CurrentCulture();
    static void SetCurrentCulture(std::shared_ptr<const CultureInfo> culture);

    // Every specific culture the platform knows, in the platform's order.
    static const std::vector<std::shared_ptr<const CultureInfo>>& GetSpecificCultures();

    const std::string& Name() const { return _name; }
    bool IsNeutralCulture() const;
    // The culture's own name for itself ("Deutsch (Deutschland)").
    std::string NativeName() const;
    std::string EnglishName() const;
    std::string TwoLetterISOLanguageName() const;
    // The two-letter region code, empty for a neutral culture.
    std::string RegionName() const;

    // value with the standard number format "N<decimals>": group separators,
    // that many decimals, halves rounded away from zero.
    std::string FormatNumber(double value, int decimals) const;

    // The sign that starts a negative number ("-"; U+2212 in Swedish).
    const std::string& NegativeSign() const;

    // A custom date pattern ("dd MMM yyyy", "MMMM yyyy") applied to a time in
    // the device's time zone; month names come from this culture.
    std::string FormatDate(std::chrono::system_clock::time_point time, std::string_view pattern) const;

    std::string ToUpper(std::string_view text) const;
    std::string ToLower(std::string_view text) const;
    // Each word's first letter upper-case and its other letters lower-case;
    // words written entirely in capitals are kept.
    std::string ToTitleCase(std::string_view text) const;

    struct Impl;
    explicit CultureInfo(std::shared_ptr<Impl> impl);
    ~CultureInfo();

private:
    std::shared_ptr<Impl> _impl;
    std::string _name;
};

}  // namespace ql
