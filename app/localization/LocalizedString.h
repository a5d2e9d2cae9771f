#pragma once

#include <cstdint>
#include <string>

#include "app/localization/LocalizedValue.h"

namespace ql {

// The handle of one localized text: the index of its key in the localization
// database. Formatting asks the localization manager's current database; with
// no database loaded, and for None, the text is empty. Main thread only.
struct LocalizedString {
    constexpr LocalizedString() = default;
    constexpr explicit LocalizedString(int32_t index) : Index(index) {}

    int32_t Index = -1;

    static const LocalizedString None;

    std::string ToString() const;
    operator std::string() const { return ToString(); }

    std::string Format() const;
    std::string Format(const LocalizedValue& p1) const;
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2) const;
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3) const;
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3,
                       const LocalizedValue& p4) const;
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3,
                       const LocalizedValue& p4, const LocalizedValue& p5) const;
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3,
                       const LocalizedValue& p4, const LocalizedValue& p5, const LocalizedValue& p6,
                       const LocalizedValue& p7) const;

    // The form chosen for count; the count is argument 1, the others follow.
    std::string FormatPlural(double count) const;
    std::string FormatPlural(double count, const LocalizedValue& p2) const;
    std::string FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3) const;
    std::string FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3,
                             const LocalizedValue& p4) const;
    std::string FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3,
                             const LocalizedValue& p4, const LocalizedValue& p5) const;

    friend constexpr bool operator==(LocalizedString, LocalizedString) = default;
};

inline constexpr LocalizedString LocalizedString::None{-1};

}  // namespace ql
