#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ql {

// A country calling code with its region code (none when unknown). Equal when
// the codes are equal and the regions are equal as text, case-sensitively.
// A plain value.
struct PhoneNumberCountry {
    int32_t Code = 0;
    std::optional<std::string> Region;

    static const PhoneNumberCountry Invalid;

    bool Equals(const PhoneNumberCountry& other) const { return *this == other; }
    int32_t GetHashCode() const {
        const size_t region = Region ? std::hash<std::string>{}(*Region) : 0;
        return static_cast<int32_t>(static_cast<uint32_t>(region) * 31u + static_cast<uint32_t>(Code));
    }

    friend bool operator==(const PhoneNumberCountry&, const PhoneNumberCountry&) = default;
};

inline const PhoneNumberCountry PhoneNumberCountry::Invalid{};

}  // namespace ql

template <>
struct std::hash<ql::PhoneNumberCountry> {
    size_t operator()(const ql::PhoneNumberCountry& value) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(value.GetHashCode()));
    }
};
