#pragma once

#include <string>

#include "app/text/UserNameBadge.h"
#include "engine/math/Color.h"

namespace ql {

// The rich-text pieces that draw a user-name badge and the name colour of
// badged names. The palettes and the users layer provide them; StringExtensions
// only composes them.
class IUserNameBadgeDecorations {
public:
    virtual ~IUserNameBadgeDecorations() = default;

    virtual std::string Spacing(UserNameBadge badge) const = 0;
    virtual std::string Sprite(UserNameBadge badge) const = 0;
    virtual std::string VerboseSprite(UserNameBadge badge) const = 0;
    // The palette colour of a badged name.
    virtual engine::Color Whitefish() const = 0;
};

}  // namespace ql
