#pragma once

#include <cstdint>

#include "app/localization/LocalizedString.h"
#include "engine/math/Color.h"

namespace fbs::shop {
enum class ShopBadge : uint8_t;
}

namespace ql::Shop {

// The badges shown on tiles, grabs and item collections. The numbers are
// those of the wire enum, so a wire badge keeps its number.
enum class ShopBadge : int32_t {
    None = 0,
    Event = 1,
    Limited = 2,
    Sale = 3,
    Recommended = 4,
    Featured = 5,
    New = 6,
    LimitedTimeReward = 7,
};

class ShopBadgeExtensions {
public:
    // The badge of the same number; a number this client does not know is
    // kept as it is, and only presenting it fails.
    static ShopBadge FromFlatBuffer(fbs::shop::ShopBadge badge);

    // The badge's label; LocalizedString::None for None. NotSupportedException
    // for a value outside the enumeration.
    static LocalizedString ToLocalizedString(ShopBadge badge);

    // The badge's palette colour. NotSupportedException for None, which is
    // never drawn, and for a value outside the enumeration.
    static engine::Color ToBackgroundColor(ShopBadge badge);
};

}  // namespace ql::Shop
