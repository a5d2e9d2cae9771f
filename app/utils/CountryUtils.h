#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// Country codes as the client shows and sends them. Thread-safe; the
// three-letter map is built once, on first use.
class CountryUtils {
public:
    // A two-letter upper-case region code: two letters are upper-cased,
    // three letters are mapped to the two-letter code of the region with that
    // three-letter code. nullopt for anything else and for an unknown code.
    static std::optional<std::string> NormalizeCountryCode(std::string_view countryCode);
};

}  // namespace ql
