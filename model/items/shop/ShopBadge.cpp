/*
 * Carries badges from the wire into the model and gives them a label and a colour. The conversion
 * checks nothing, so an unknown number surfaces only when one of the two presentation switches
 * falls through to the shared exception.
 */
#include "model/items/shop/ShopBadge.h"

#include <string>

#include "app/localization/Strings.h"
#include "app/palettes/Accents.h"
#include "app/palettes/Tertiary.h"
#include "base/Exceptions.h"
#include "protocol/Models_generated.h"

namespace ql::Shop {

namespace {

// Being noreturn, it lets both switches end without a return value. The message carries the number
// because an unknown badge has no name.
[[noreturn]] void Unsupported(ShopBadge badge) {
    throw base::NotSupportedException("The shop badge " + std::to_string(static_cast<int32_t>(badge)) +
                                      " has no presentation.");
}

}  // namespace

ShopBadge ShopBadgeExtensions::FromFlatBuffer(fbs::shop::ShopBadge badge) {
    // A wire value of 9 becomes a ShopBadge holding 9, which is well defined because the enum has
    // a fixed underlying type.
    return static_cast<ShopBadge>(static_cast<uint8_t>(badge));
}

LocalizedString ShopBadgeExtensions::ToLocalizedString(ShopBadge badge) {
    switch (badge) {
        case ShopBadge::None:
            return LocalizedString::None;
        case ShopBadge::Event:
            return Strings::event;
        case ShopBadge::Limited:
            return Strings::limited;
        case ShopBadge::Sale:
            return Strings::sale;
        case ShopBadge::Recommended:
            return Strings::recommended;
        case ShopBadge::Featured:
            return Strings::featured;
        case ShopBadge::New:
            return Strings::_new;
        case ShopBadge::LimitedTimeReward:
            return Strings::limited_time_reward;
    }
    Unsupported(badge);
}

engine::Color ShopBadgeExtensions::ToBackgroundColor(ShopBadge badge) {
    switch (badge) {
        case ShopBadge::Event:
        case ShopBadge::Limited:
            return Tertiary::Banana();
        case ShopBadge::Sale:
            return Accents::Secondary();
        case ShopBadge::Recommended:
        case ShopBadge::Featured:
            return Tertiary::Blueberry();
        case ShopBadge::New:
        case ShopBadge::LimitedTimeReward:
            return Tertiary::Dragonfruit();
        // None has a label but no colour, so callers must rule it out before asking for one.
        case ShopBadge::None:
            break;
    }
    Unsupported(badge);
}

}  // namespace ql::Shop
