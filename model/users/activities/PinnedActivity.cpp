/*
 * Turns one entry of the pinned list into the model class for its kind. PinnedActivities::From
 * switches on the union's tag, Require makes sure the matching table is there, and that class's
 * constructor copies the fields out through the small helpers at the top. Users and contacts are
 * resolved through the user manager, so only the kinds that name a person take it. A new kind
 * needs its own class and its own case in the switch; until then its entries throw.
 */
#include "model/users/activities/PinnedActivity.h"

#include <utility>

#include "app/commands/RoomAddress.h"
#include "base/Exceptions.h"
#include "model/items/CurrencyCost.h"
#include "model/items/GameItem.h"
#include "model/users/FriendSuggestion.h"
#include "model/users/User.h"
#include "model/users/UserManager.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using Member = fbs::user::AnyPinnedActivity;

// An absent wire string and an empty one both read as empty, so callers cannot tell them apart.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Fixes a server offset as a time once, at construction; reading the model later does not shift
// it.
base::DateTime FromNow(int32_t seconds) {
    return User::Now().AddSeconds(seconds);
}

// Null stays null here, so a pinned entry without a room is still built.
std::shared_ptr<const RoomAddress> RoomOf(const fbs::room::RoomAddress* room) {
    return room ? std::make_shared<RoomAddress>(*room) : nullptr;
}

// The item is optional too: null in, null out.
std::shared_ptr<const GameItem> ItemOf(const fbs::item::GameItem* item) {
    return item ? std::make_shared<GameItem>(*item, false) : nullptr;
}

// Only a contact that is present is built, so the demand that it carries a user status does not
// touch entries without one.
std::shared_ptr<FriendSuggestion> ContactOf(const fbs::user::FriendSuggestion* contact, UserManager& users) {
    return contact ? std::make_shared<FriendSuggestion>(*contact, users) : nullptr;
}

// A member a newer server added has no name here: its number stands in.
std::string MemberName(Member member) {
    // The generated lookup gives empty text for a value outside its table. An unnamed member 42
    // thus yields "42", and From reports "42 data type not supported".
    const std::string name = fbs::user::EnumNameAnyPinnedActivity(member);
    return name.empty() ? std::to_string(static_cast<int>(member)) : name;
}

// Turns the nullable result of a union accessor into a reference, so the constructors need no null
// check on their table. It throws before anything of the model is built.
template <class Table>
const Table& Require(const Table* table) {
    if (!table)
        throw base::InvalidOperationException("A pinned activity must carry the table of its kind.");
    return *table;
}

}  // namespace

// The follower goes to the user manager unchecked, as the user may be absent; the count stands on
// its own.
PinnedActivityFollowRequestsCount::PinnedActivityFollowRequestsCount(
    const fbs::user::PinnedActivityFollowRequestsCount& table, UserManager& users)
    : _count(table.count()), _user(users.GetUser(table.follower())), _isNew(table.is_new()) {}

// The offset is resolved against the clock at this moment, so entries built at different moments
// get times from different readings.
PinnedActivityGrabToClaim::PinnedActivityGrabToClaim(const fbs::user::PinnedActivityGrabToClaim& table)
    : _amount(table.amount()),
      _furnitureId(Text(table.furniture_id())),
      _title(Text(table.title())),
      _lastUpdated(FromNow(table.last_updated_in())),
      _room(RoomOf(table.room())) {}

// The cost table is passed on even when null, so _goldEarned always points to an object and
// readers need not test it. The room, by contrast, may be null.
PinnedActivityTipJarClaimable::PinnedActivityTipJarClaimable(const fbs::user::PinnedActivityTipJarClaimable& table)
    : _furnitureId(Text(table.furniture_id())),
      _lastUpdated(FromNow(table.last_update_in())),
      _goldEarned(std::make_shared<CurrencyCost>(table.gold_earned())),
      _room(RoomOf(table.room())),
      _furnitureRenderState(Text(table.furniture_render_state())) {}

// The item may be null while the sum is always an object, so a reader has to test the first but
// not the second.
PinnedActivityMarketplaceClaimable::PinnedActivityMarketplaceClaimable(
    const fbs::user::PinnedActivityMarketplaceClaimable& table)
    : _lastItem(ItemOf(table.last_item())),
      _uncollectedListingsCount(table.uncollected_listings_count()),
      _uncollectedSum(std::make_shared<CurrencyCost>(table.uncollected_sum())),
      _lastUpdated(FromNow(table.last_update_in())) {}

// The count does not depend on the contact: it can be above 0 while the contact is null.
PinnedActivityContactsFound::PinnedActivityContactsFound(const fbs::user::PinnedActivityContactsFound& table,
                                                         UserManager& users)
    : _count(table.count()), _contact(ContactOf(table.contact(), users)), _isNew(table.is_new()) {}

// The invitee is the user manager's object and not a copy made for this entry.
PinnedActivityInviteeJoined::PinnedActivityInviteeJoined(const fbs::user::PinnedActivityInviteeJoined& table,
                                                         UserManager& users)
    : _invitee(users.GetUser(table.invitee())), _isNew(table.is_new()) {}

std::shared_ptr<const IPinnedActivity> PinnedActivities::From(const fbs::user::PinnedActivity& entry,
                                                             UserManager& users) {
    // The tag picks the accessor, so within a case a null table means that the entry names a kind
    // but carries no table for it.
    switch (entry.data_type()) {
    case Member::PinnedActivityFollowRequestsCount:
        return std::make_shared<PinnedActivityFollowRequestsCount>(
            Require(entry.data_as_PinnedActivityFollowRequestsCount()), users);
    case Member::PinnedActivityGrabToClaim:
        return std::make_shared<PinnedActivityGrabToClaim>(Require(entry.data_as_PinnedActivityGrabToClaim()));
    case Member::PinnedActivityTipJarClaimable:
        return std::make_shared<PinnedActivityTipJarClaimable>(
            Require(entry.data_as_PinnedActivityTipJarClaimable()));
    case Member::PinnedActivityMarketplaceClaimable:
        return std::make_shared<PinnedActivityMarketplaceClaimable>(
            Require(entry.data_as_PinnedActivityMarketplaceClaimable()));
    case Member::PinnedActivityContactsFound:
        return std::make_shared<PinnedActivityContactsFound>(Require(entry.data_as_PinnedActivityContactsFound()),
                                                             users);
    case Member::PinnedActivityInviteeJoined:
        return std::make_shared<PinnedActivityInviteeJoined>(Require(entry.data_as_PinnedActivityInviteeJoined()),
                                                             users);
    // An entry with no member set ends up here as well, along with kinds this switch does not
    // list. Throwing, instead of returning null, means a returned pointer is always usable.
    default:
        throw base::NotImplementedException(MemberName(entry.data_type()) + " data type not supported");
    }
}

}  // namespace ql
