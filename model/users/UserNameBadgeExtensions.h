#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/localization/LocalizedString.h"
#include "app/text/IUserNameBadgeDecorations.h"
#include "app/text/UserNameBadge.h"

namespace ql {

// The rich-text tags that draw a name badge. Sprites are named after the
// badge's member ("UserNameBadge-Owner"), so the sprite sheet and the style
// classes of the labels share one set of names.
class UserNameBadgeExtensions {
public:
    // The member's name; a value outside the enumeration reads as its number.
    static std::string Name(UserNameBadge badge);
    static std::string Sprite(UserNameBadge badge);
    // QL+ has no verbose sprite of its own and draws the plain one.
    static std::string VerboseSprite(UserNameBadge badge);
    // 3 px before the owner and moderator badges, 6 px before the others.
    static std::string Spacing(UserNameBadge badge);

    // These tags and the palette's name colour, for the application root to
    // hand to StringExtensions::SetBadgeDecorations.
    static std::shared_ptr<const IUserNameBadgeDecorations> Decorations();
};

class BetaBadge {
public:
    // The localized text followed by the beta sprite, pulled 4 px closer on
    // the reading side (to the left in a right-to-left language).
    static std::string WithBetaBadge(LocalizedString text);
};

}  // namespace ql
