/*
 * Turns a notification source into its localised text with a single switch.
 */
#include "model/notifications/NotificationSourceExtensions.h"

#include "app/localization/Strings.h"
#include "base/Exceptions.h"

namespace ql::Notifications {

LocalizedString ToLocalizedString(fbs::user::NotificationSource source) {
    using Source = fbs::user::NotificationSource;
    switch (source) {
        case Source::Off:
            return Strings::off;
        case Source::FromFriends:
            return Strings::from_friends;
        case Source::FromFollows:
            return Strings::from_people_i_follow;
        case Source::FromEveryone:
            return Strings::from_everyone;
    }
    // Reached only by a number outside the four cases; without a default label, compilers can
    // still warn about an unhandled enumerator.
    throw base::ArgumentOutOfRangeException(base::Parameter{"source"});
}

}  // namespace ql::Notifications
