#pragma once

#include <cstdint>
#include <string>

namespace ql {

// Counts and sizes as text in the current culture (ICU's default locale).
// Thread-safe.
class IntExtensions {
public:
    // Group separators every three digits, no decimals ("N0").
    static std::string WithCommas(int32_t value);
    static std::string WithCommas(int64_t value);
    static std::string WithCommas(uint32_t value);
    static std::string WithCommas(uint64_t value);

    // From 100,000 in millions ("0.1M"), from 1,000 in thousands ("1.3K"),
    // otherwise plain; at most one decimal, halves away from zero.
    static std::string Abbreviate(int32_t value);

    // The magnitude in B, KB, MB, GB, TB, PB or EB (powers of 1,024) with one
    // decimal at most, halves to even: 2,304 gives "2.2KB". The sign never
    // shows; an unsigned value is read as signed first.
    static std::string ToSizeInBytes(int32_t byteCount);
    static std::string ToSizeInBytes(int64_t byteCount);
    static std::string ToSizeInBytes(uint64_t byteCount);
};

}  // namespace ql
