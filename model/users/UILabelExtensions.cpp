/*
 * Writes names, handles and amounts into labels. The name methods differ in the text and badge
 * they pick, and all end in the overload that takes a string view and a badge, which sets the
 * style class and the text together. Given a User, they look for the user's avatar in the current
 * room first; given an IRoomAvatar, they ask that avatar directly. Nothing here listens for
 * changes, so a label must be set again when the name, badge or room changes.
 */
#include "model/users/UILabelExtensions.h"

#include <string>

#include "app/palettes/Accents.h"
#include "app/palettes/Tertiary.h"
#include "app/text/StringExtensions.h"
#include "core/extensions/IntExtensions.h"
#include "engine/ui/UILabel.h"
#include "model/users/CurrentRoom.h"
#include "model/users/User.h"
#include "model/users/UserNameBadgeExtensions.h"

namespace ql {

namespace {

// The badges whose classes are cleared before a new one is set. A badge left out would keep its
// class on a reused label next to the new one, so a new enum member has to be added here too.
constexpr UserNameBadge AllBadges[] = {UserNameBadge::None,   UserNameBadge::Bot,    UserNameBadge::Owner,
                                       UserNameBadge::Staff,  UserNameBadge::QLPlus, UserNameBadge::Moderator};
constexpr const char* AmountClass = "amount-label";

// None becomes an empty text, so the badge is still applied. The returned string lives to the end
// of the calling statement, which covers the call that receives it as a string view.
std::string Text(const std::optional<std::string>& text) {
    return text ? *text : std::string();
}

// With Staff on the user and Owner on the avatar this gives Owner in the room, and Staff once no
// avatar is found.
UserNameBadge NameBadgeOf(const User& user) {
    const auto avatar = CurrentRoom::TryGetAvatar(user);
    return avatar ? avatar->NameBadge() : user.NameBadge();
}

// The flag is handed to whichever side answers and has no say in which side that is.
UserNameBadge ProfileBadgeOf(const User& user, bool hideSubscriptionStatus) {
    const auto avatar = CurrentRoom::TryGetAvatar(user);
    return avatar ? avatar->GetProfileNameBadge(hideSubscriptionStatus)
                  : user.GetProfileNameBadge(hideSubscriptionStatus);
}

// The avatar's profile badge unless the avatar would show as the owner.
UserNameBadge NonOwnerProfileBadgeOf(const User& user, bool hideSubscriptionStatus) {
    const auto avatar = CurrentRoom::TryGetAvatar(user);
    // Ownership is tested on the plain badge, not the profile one, so hiding the subscription
    // cannot affect the test. Without an avatar, or with an owner's, the user's own profile badge
    // is taken.
    if (avatar && avatar->NameBadge() != UserNameBadge::Owner)
        return avatar->GetProfileNameBadge(hideSubscriptionStatus);
    return user.GetProfileNameBadge(hideSubscriptionStatus);
}

}  // namespace

void UILabelExtensions::AddToClassList(engine::VisualElement& element, UserNameBadge badge) {
    // Clearing the whole set means the label's former badge need not be known: one going from Bot
    // to Staff loses the Bot class here and gains Staff below.
    for (const auto member : AllBadges)
        element.RemoveFromClassList("UserNameBadge-" + UserNameBadgeExtensions::Name(member));
    element.AddToClassList("UserNameBadge-" + UserNameBadgeExtensions::Name(badge));
}

// Class and text get the same badge, which keeps the two in step. The colour flag reaches only the
// text; the class is set either way.
void UILabelExtensions::SetNameWithBadgeText(engine::UILabel& label, std::string_view name, UserNameBadge badge,
                                             bool colorName) {
    AddToClassList(label, badge);
    label.SetPrelocalizedText(StringExtensions::WithBadge(name, badge, colorName));
}

void UILabelExtensions::SetNameWithBadgeText(engine::UILabel& label, const User& user, bool colorName) {
    SetNameWithBadgeText(label, Text(user.Name()), NameBadgeOf(user), colorName);
}

void UILabelExtensions::SetHandleWithBadgeText(engine::UILabel& label, const User& user, bool colorName) {
    SetNameWithBadgeText(label, user.Handle(), NameBadgeOf(user), colorName);
}

void UILabelExtensions::SetDisplayNameWithBadgeText(engine::UILabel& label, const User& user, bool colorName) {
    SetNameWithBadgeText(label, Text(user.DisplayName()), NameBadgeOf(user), colorName);
}

// The name never asks for colouring here, whereas the display name variant below always does;
// neither leaves the choice to the caller.
void UILabelExtensions::SetProfileNameWithBadgeText(engine::UILabel& label, const User& user,
                                                    bool hideSubscriptionStatus) {
    SetNameWithBadgeText(label, Text(user.Name()), ProfileBadgeOf(user, hideSubscriptionStatus), false);
}

void UILabelExtensions::SetProfileDisplayNameWithBadgeText(engine::UILabel& label, const User& user,
                                                           bool hideSubscriptionStatus) {
    SetNameWithBadgeText(label, Text(user.DisplayName()), ProfileBadgeOf(user, hideSubscriptionStatus), true);
}

// Reads the badge from the given avatar without a lookup in the current room. The avatar must have
// a user, as the result of User() is dereferenced unchecked; this goes for the other avatar
// overloads too.
void UILabelExtensions::SetNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar, bool colorName) {
    SetNameWithBadgeText(label, Text(avatar.User()->Name()), avatar.NameBadge(), colorName);
}

void UILabelExtensions::SetHandleWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar, bool colorName) {
    SetNameWithBadgeText(label, avatar.User()->Handle(), avatar.NameBadge(), colorName);
}

void UILabelExtensions::SetDisplayNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar,
                                                    bool colorName) {
    SetNameWithBadgeText(label, Text(avatar.User()->DisplayName()), avatar.NameBadge(), colorName);
}

void UILabelExtensions::SetProfileNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar,
                                                    bool hideSubscriptionStatus) {
    SetNameWithBadgeText(label, Text(avatar.User()->Name()), avatar.GetProfileNameBadge(hideSubscriptionStatus),
                         false);
}

void UILabelExtensions::SetProfileDisplayNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar,
                                                           bool hideSubscriptionStatus) {
    SetNameWithBadgeText(label, Text(avatar.User()->DisplayName()),
                         avatar.GetProfileNameBadge(hideSubscriptionStatus), true);
}

// Picks the badge in order: the avatar's unless it is Owner, then Moderator if the flag is set,
// then the user's own. With the flag set, an avatar with Staff shows Staff, while an avatar with
// Owner, or no avatar, shows Moderator.
void UILabelExtensions::SetNameWithNonOwnerBadgeText(engine::UILabel& label, const User& user,
                                                     bool isRoomModerator) {
    auto badge = isRoomModerator ? UserNameBadge::Moderator : user.NameBadge();
    if (const auto avatar = CurrentRoom::TryGetAvatar(user); avatar && avatar->NameBadge() != UserNameBadge::Owner)
        badge = avatar->NameBadge();
    SetNameWithBadgeText(label, Text(user.Name()), badge, false);
}

// Takes no moderator flag, so an owner's avatar leads straight to the user's own profile badge.
void UILabelExtensions::SetProfileNameWithNonOwnerBadgeText(engine::UILabel& label, const User& user,
                                                            bool hideSubscriptionStatus) {
    SetNameWithBadgeText(label, Text(user.Name()), NonOwnerProfileBadgeOf(user, hideSubscriptionStatus), false);
}

void UILabelExtensions::SetProfileHandleWithNonOwnerBadgeText(engine::UILabel& label, const User& user,
                                                              bool hideSubscriptionStatus) {
    SetNameWithBadgeText(label, user.Handle(), NonOwnerProfileBadgeOf(user, hideSubscriptionStatus), false);
}

// Makes a new label on each call. The moderator flag stays at its default of false, so an owner
// gets the user's own badge.
std::shared_ptr<engine::UILabel> UILabelExtensions::NonOwnerNameBadge(const User& user) {
    auto label = std::make_shared<engine::UILabel>();
    SetNameWithNonOwnerBadgeText(*label, user);
    return label;
}

void UILabelExtensions::SetAmount(engine::UILabel& label, int32_t amount) {
    label.AddToClassList(AmountClass);
    label.SetPrelocalizedText("x" + IntExtensions::WithCommas(amount));
    // Sets or clears the mark on every call, so a reused label recovers: 0 gives "x0" with the
    // class, and a later 5 gives "x5" without it. Only exactly 0 counts as empty, not a negative
    // amount.
    label.EnableInClassList(std::string(AmountClass) + "--empty", amount == 0);
}

void UILabelExtensions::SetAmountAndMin(engine::UILabel& label, int32_t amount, int32_t min) {
    label.AddToClassList(AmountClass);
    // The comparison is strict: 4 of 5 gets the warning colour, while 5 of 5 already gets the
    // primary one. Only the amount is wrapped in a colour; the separator and the minimum keep the
    // label's own.
    const auto color = amount < min ? Tertiary::Dragonfruit() : Accents::Primary();
    label.SetPrelocalizedText(StringExtensions::Colored(IntExtensions::WithCommas(amount), color) + " / " +
                              IntExtensions::WithCommas(min));
}

}  // namespace ql
