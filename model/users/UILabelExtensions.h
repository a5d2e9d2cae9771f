#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "app/text/UserNameBadge.h"

namespace ql {

namespace engine {
class UILabel;
class VisualElement;
}  // namespace engine

class IRoomAvatar;
class User;

// Fills labels with names and their badges, and with amounts. Texts go in
// pre-localized, and every badged label carries exactly one style class
// "UserNameBadge-<member>", so the style sheet can colour by badge.
//
// While the user's avatar is in the current room, the room's badges win:
// owner and moderator are the room's to give.
class UILabelExtensions {
public:
    // Removes every "UserNameBadge-<member>" class and adds the badge's.
    static void AddToClassList(engine::VisualElement& element, UserNameBadge badge);

    static void SetNameWithBadgeText(engine::UILabel& label, std::string_view name, UserNameBadge badge,
                                     bool colorName = false);
    static void SetNameWithBadgeText(engine::UILabel& label, const User& user, bool colorName = false);
    static void SetHandleWithBadgeText(engine::UILabel& label, const User& user, bool colorName = false);
    static void SetDisplayNameWithBadgeText(engine::UILabel& label, const User& user, bool colorName = false);
    static void SetProfileNameWithBadgeText(engine::UILabel& label, const User& user, bool hideSubscriptionStatus);
    static void SetProfileDisplayNameWithBadgeText(engine::UILabel& label, const User& user,
                                                   bool hideSubscriptionStatus);
    // The same from a room avatar: its user's texts with its badges.
    static void SetNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar, bool colorName = false);
    static void SetHandleWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar, bool colorName = false);
    static void SetDisplayNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar,
                                            bool colorName = false);
    static void SetProfileNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar,
                                            bool hideSubscriptionStatus);
    static void SetProfileDisplayNameWithBadgeText(engine::UILabel& label, const IRoomAvatar& avatar,
                                                   bool hideSubscriptionStatus);

    // The owner badge never shows here: an avatar that would wear it falls
    // back to the user's own badge (or Moderator when the caller says the
    // room counts the user as one).
    static void SetNameWithNonOwnerBadgeText(engine::UILabel& label, const User& user, bool isRoomModerator = false);
    static void SetProfileNameWithNonOwnerBadgeText(engine::UILabel& label, const User& user,
                                                    bool hideSubscriptionStatus);
    static void SetProfileHandleWithNonOwnerBadgeText(engine::UILabel& label, const User& user,
                                                      bool hideSubscriptionStatus);
    static std::shared_ptr<engine::UILabel> NonOwnerNameBadge(const User& user);

    // "x" and the amount with group separators; "amount-label--empty" marks 0.
    static void SetAmount(engine::UILabel& label, int32_t amount);
    // "{amount} / {min}", the amount in the warning colour below min.
    static void SetAmountAndMin(engine::UILabel& label, int32_t amount, int32_t min);
};

}  // namespace ql
