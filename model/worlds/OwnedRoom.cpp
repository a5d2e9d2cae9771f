/*
 * Turns the server's room tables into the client's own objects, copying text and flags and looking
 * up the named users through the user manager. Access ends in the same four flags whether it comes
 * from a table, from plain values or from a list of policies, and those policies get their display
 * names here too.
 */
#include "model/worlds/OwnedRoom.h"

#include <algorithm>

#include "app/localization/Strings.h"
#include "app/utils/ModelExtensions.h"
#include "base/Exceptions.h"
#include "model/users/UserManager.h"
#include "model/worlds/WorldTime.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// FlatBuffers gives a null pointer for a string that was not sent. It becomes empty text, so
// absent and empty look alike from here on.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

bool Contains(std::span<const OwnedRoomAccessPolicy> policies, OwnedRoomAccessPolicy policy) {
    return std::find(policies.begin(), policies.end(), policy) != policies.end();
}

}  // namespace

OwnedRoomAccess::OwnedRoomAccess(const fbs::world::OwnedRoomAccess& table)
    : OwnedRoomAccess(table.all(), table.friends(), table.followers(), table.crew()) {}

OwnedRoomAccess::OwnedRoomAccess(bool all, bool friends, bool followers, bool crew)
    : _all(all), _friends(friends), _followers(followers), _crew(crew) {}

// Ticking Friends and MyCrew gives false, true, false, true. Order and duplicates make no
// difference, and an empty list sets no flag.
OwnedRoomAccess::OwnedRoomAccess(std::span<const OwnedRoomAccessPolicy> policies)
    : OwnedRoomAccess(Contains(policies, OwnedRoomAccessPolicy::Everyone),
                      Contains(policies, OwnedRoomAccessPolicy::Friends),
                      Contains(policies, OwnedRoomAccessPolicy::Followers),
                      Contains(policies, OwnedRoomAccessPolicy::MyCrew)) {}

OwnedRoom::OwnedRoom(const fbs::world::OwnedRoom& table, UserManager& users)
    : _id(Text(table.id())),
      _title(Text(table.title())),
      _language(Text(table.language())),
      _maxUsers(table.max_users()) {
    // Checked before the dereference below and before any user is looked up.
    if (!table.access())
        throw base::InvalidOperationException("An owned room must carry its access.");
    _access = OwnedRoomAccess(*table.access());
    // An absent list leaves the room with no moderators.
    if (const auto* moderators = table.moderators()) {
        _moderators.reserve(moderators->size());
        for (const auto* moderator : *moderators)
            _moderators.push_back(users.GetUser(moderator));
    }
    _expiresAt = WorldTime::FromUnixSeconds(table.expires_at());
    // Taken as sent, not worked out from _expiresAt.
    _expired = table.is_expired();
    _description = Text(table.description());
    _willAutoRenew = table.will_auto_renew();
    _owner = users.GetUser(table.owner());
    _createdAt = WorldTime::FromUnixSeconds(table.created_at());
    _isFavorited = table.is_favorited();
    _requires18Plus = table.requires_18_plus();
    _monthlyHostPrice = table.monthly_host_price();
}

// Declared with the other display names of the app's settings; defined here,
// beside the policies, which sit above the app library.
std::string ModelExtensions::ToDisplayName(OwnedRoomAccessPolicy policy) {
    switch (policy) {
        case OwnedRoomAccessPolicy::Everyone:
            return Strings::everyone.ToString();
        case OwnedRoomAccessPolicy::Friends:
            return Strings::friends.ToString();
        case OwnedRoomAccessPolicy::Followers:
            return Strings::followers.ToString();
        case OwnedRoomAccessPolicy::MyCrew:
            return Strings::only_my_crew.ToString();
    }
    // Catches a value that no case names, such as a stray number cast to the enumeration; a policy
    // added without its own case would end here as well.
    return Strings::not_available.ToString();
}

}  // namespace ql
