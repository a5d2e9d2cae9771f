/*
 * Builds the rich-text tags that draw a badge or the beta mark beside a name. Name supplies the
 * badge's part of the sprite name, Sprite and VerboseSprite put a prefix before it, and SpriteTag
 * wraps the result. BadgeDecorations offers the same functions through an interface and keeps no
 * state.
 */
#include "model/users/UserNameBadgeExtensions.h"

#include "app/localization/RightToLeft.h"
#include "app/palettes/Verevera.h"

namespace ql {

namespace {

class BadgeDecorations final : public IUserNameBadgeDecorations {
public:
    // The class qualifier is needed: an unqualified Spacing would find this override and call
    // itself without end. The two below work the same way.
    std::string Spacing(UserNameBadge badge) const override { return UserNameBadgeExtensions::Spacing(badge); }
    std::string Sprite(UserNameBadge badge) const override { return UserNameBadgeExtensions::Sprite(badge); }
    std::string VerboseSprite(UserNameBadge badge) const override {
        return UserNameBadgeExtensions::VerboseSprite(badge);
    }
    engine::Color Whitefish() const override { return Verevera::Whitefish(); }
};

// The name goes in unescaped, so it must not hold a double quote.
std::string SpriteTag(std::string_view sprite) {
    std::string tag = "<sprite=\"";
    tag += sprite;
    tag += "\" name=\"badge\">";
    return tag;
}

}  // namespace

std::string UserNameBadgeExtensions::Name(UserNameBadge badge) {
    switch (badge) {
        case UserNameBadge::None: return "None";
        case UserNameBadge::Bot: return "Bot";
        case UserNameBadge::Owner: return "Owner";
        case UserNameBadge::Staff: return "Staff";
        case UserNameBadge::QLPlus: return "QLPlus";
        case UserNameBadge::Moderator: return "Moderator";
    }
    // Reached by a value without a case: 42 gives "42", and Sprite then asks for
    // "UserNameBadge-42".
    return std::to_string(static_cast<int32_t>(badge));
}

std::string UserNameBadgeExtensions::Sprite(UserNameBadge badge) {
    return SpriteTag("UserNameBadge-" + Name(badge));
}

std::string UserNameBadgeExtensions::VerboseSprite(UserNameBadge badge) {
    if (badge == UserNameBadge::QLPlus)
        return Sprite(badge);
    return SpriteTag("UserNameBadge-Verbose-" + Name(badge));
}

std::string UserNameBadgeExtensions::Spacing(UserNameBadge badge) {
    // None counts among the others and gets 6 px.
    const bool narrow = badge == UserNameBadge::Owner || badge == UserNameBadge::Moderator;
    return narrow ? "<space=3px>" : "<space=6px>";
}

std::shared_ptr<const IUserNameBadgeDecorations> UserNameBadgeExtensions::Decorations() {
    return std::make_shared<const BadgeDecorations>();
}

std::string BetaBadge::WithBetaBadge(LocalizedString text) {
    std::string result = text.ToString();
    result += RightToLeft::IsEnabled() ? "<space=-4px>" : "<space=4px>";
    result += SpriteTag("BetaBadge");
    return result;
}

}  // namespace ql
