#pragma once

#include <cstdint>
#include <string>

#include "app/localization/LocalizedString.h"

namespace ql {

namespace detail {

// The plural calls both kinds of handle share: the count is value 1 of N.
template <int Arity>
struct PluralFormats : LocalizedString {
    constexpr explicit PluralFormats(int32_t index) : LocalizedString(index) {}

    std::string FormatPlural(double count) const
        requires(Arity == 1)
    {
        return LocalizedString::FormatPlural(count);
    }
    std::string FormatPlural(double count, const LocalizedValue& p2) const
        requires(Arity == 2)
    {
        return LocalizedString::FormatPlural(count, p2);
    }
    std::string FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3) const
        requires(Arity == 3)
    {
        return LocalizedString::FormatPlural(count, p2, p3);
    }
    std::string FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3,
                             const LocalizedValue& p4) const
        requires(Arity == 4)
    {
        return LocalizedString::FormatPlural(count, p2, p3, p4);
    }
    std::string FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3,
                             const LocalizedValue& p4, const LocalizedValue& p5) const
        requires(Arity == 5)
    {
        return LocalizedString::FormatPlural(count, p2, p3, p4, p5);
    }
};

}  // namespace detail

// The handles of the generated key table carry the number of values their
// key's text takes, so that a call passing another number does not compile.
// They convert to a plain LocalizedString wherever a handle is stored or
// passed on; only the calls made on the table's members are checked.
//
// LocalizedText<N>: a key with one text and N values. Format takes exactly N;
// FormatPlural (count first) is there for N >= 1, the count being value 1.
// ToString and the string conversion only for N == 0.
template <int Arity>
struct LocalizedText : detail::PluralFormats<Arity> {
    static_assert(Arity >= 0 && Arity <= 7 && Arity != 6, "texts take 0 to 5 or 7 values");
    static constexpr int ValueCount = Arity;

    constexpr explicit LocalizedText(int32_t index) : detail::PluralFormats<Arity>(index) {}

    std::string ToString() const
        requires(Arity == 0)
    {
        return LocalizedString::ToString();
    }
    operator std::string() const
        requires(Arity == 0)
    {
        return LocalizedString::ToString();
    }

    std::string Format() const
        requires(Arity == 0)
    {
        return LocalizedString::Format();
    }
    std::string Format(const LocalizedValue& p1) const
        requires(Arity == 1)
    {
        return LocalizedString::Format(p1);
    }
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2) const
        requires(Arity == 2)
    {
        return LocalizedString::Format(p1, p2);
    }
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3) const
        requires(Arity == 3)
    {
        return LocalizedString::Format(p1, p2, p3);
    }
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3,
                       const LocalizedValue& p4) const
        requires(Arity == 4)
    {
        return LocalizedString::Format(p1, p2, p3, p4);
    }
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3,
                       const LocalizedValue& p4, const LocalizedValue& p5) const
        requires(Arity == 5)
    {
        return LocalizedString::Format(p1, p2, p3, p4, p5);
    }
    std::string Format(const LocalizedValue& p1, const LocalizedValue& p2, const LocalizedValue& p3,
                       const LocalizedValue& p4, const LocalizedValue& p5, const LocalizedValue& p6,
                       const LocalizedValue& p7) const
        requires(Arity == 7)
    {
        return LocalizedString::Format(p1, p2, p3, p4, p5, p6, p7);
    }

};

// LocalizedPlural<N>: a key with plural forms, whose count is the first of
// its N values. Only FormatPlural applies: Format and ToString would throw.
template <int Arity>
struct LocalizedPlural : detail::PluralFormats<Arity> {
    static_assert(Arity >= 1 && Arity <= 5, "a plural text takes its count and up to four more values");
    static constexpr int ValueCount = Arity;

    constexpr explicit LocalizedPlural(int32_t index) : detail::PluralFormats<Arity>(index) {}

    std::string ToString() const = delete;
    operator std::string() const = delete;
    template <typename... Values>
    std::string Format(const Values&...) const = delete;

};

}  // namespace ql
