#pragma once

#include <memory>

#include "app/signals/UserProperty.h"

namespace ql {

class User;

// Signal payload: properties of a user changed; Properties holds the changed
// ones.
struct UserUpdated {
    std::shared_ptr<ql::User> User;
    UserProperty Properties = UserProperty::None;

    bool SpeakerChanged() const { return HasFlag(Properties, UserProperty::Speaker); }
    bool MuteChanged() const { return HasFlag(Properties, UserProperty::Muted); }
    bool OutfitChanged() const { return HasFlag(Properties, UserProperty::Outfit); }
    bool LastActiveChanged() const { return HasFlag(Properties, UserProperty::LastActive); }
    bool ModeratorChanged() const { return HasFlag(Properties, UserProperty::Moderator); }
    bool SilencedChanged() const { return HasFlag(Properties, UserProperty::Silenced); }
    bool DeafenedChanged() const { return HasFlag(Properties, UserProperty::Deafened); }
    // Only the last-active time changed: listeners that redraw a user skip
    // these frequent updates.
    bool OnlyLastActiveChanged() const { return Properties == UserProperty::LastActive; }
};

}  // namespace ql
