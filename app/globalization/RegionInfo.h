#pragma once

#include <string>
#include <string_view>

namespace ql {

// A country or region of the platform's culture data, made from a two-letter
// region code ("DE") or a culture name with a region ("de-DE"). Immutable.
class RegionInfo {
public:
    explicit RegionInfo(std::string_view name);

    // False when the name yields no known region.
    bool IsValid() const { return !_twoLetter.empty(); }
    const std::string& TwoLetterISORegionName() const { return _twoLetter; }
    const std::string& ThreeLetterISORegionName() const { return _threeLetter; }
    // The region's name in English ("Germany").
    const std::string& DisplayName() const { return _displayName; }

private:
    std::string _twoLetter;
    std::string _threeLetter;
    std::string _displayName;
};

}  // namespace ql
