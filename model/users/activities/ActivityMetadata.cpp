/*
 * Copies the optional parts of an activity out of their wire tables, and answers whether a drop is
 * running. Absent texts become empty strings, absent nested tables stay null pointers. Drop times
 * arrive as offsets in seconds and are turned into fixed times during construction; the state
 * checks then compare these with the user model's clock.
 */
#include "model/users/activities/ActivityMetadata.h"

#include <utility>

#include "app/commands/RoomAddress.h"
#include "model/items/GameItem.h"
#include "model/items/ItemRarity.h"
#include "model/users/FriendSuggestion.h"
#include "model/users/User.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Lets the constructors below read optional wire strings without testing each for null.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Read anew for each time, as the server counts each from its own now.
base::DateTime FromNow(int32_t seconds) {
    // A negative offset gives a time already past.
    return User::Now().AddSeconds(seconds);
}

}  // namespace

ActivityGrabMetadata::ActivityGrabMetadata(const fbs::user::ActivityGrabMetadata& table)
    : _furnitureId(Text(table.furniture_id())),
      _title(Text(table.title())),
      _itemsLimit(table.items_limit()),
      _rarity(ItemRarityExtensions::FromFlatBuffer(table.rarity())) {
    if (const auto* room = table.room())
        _room = std::make_shared<RoomAddress>(*room);
}

MarketplaceListingsMetadata::MarketplaceListingsMetadata(
    const fbs::user::ActivityMarketplaceListingsMetadata* table) {
    // Returning here leaves the defaults from the class: no item and a count of 0.
    if (!table)
        return;
    if (const auto* item = table->last_item())
        _lastItem = std::make_shared<GameItem>(*item, false);
    _expiredListingsCount = table->expired_listings_count();
}

ActivityContactFoundMetadata::ActivityContactFoundMetadata(const fbs::user::ActivityContactFoundMetadata* table,
                                                           UserManager& users) {
    // Both levels are optional; the table is tested first because its contact is read through it.
    if (table && table->contact())
        _contact = std::make_shared<FriendSuggestion>(*table->contact(), users);
}

ActivityDropMetadata::ActivityDropMetadata(const fbs::user::DropNotificationMetadata& table)
    : _dropId(Text(table.drop_id())),
      _title(Text(table.title())),
      _deepLinkUrl(Text(table.deeplink_url())),
      _imageUrl(Text(table.image_url())),
      _startsAt(FromNow(table.starts_in())),
      _expiresAt(FromNow(table.ends_in())) {
    // The offset comes as a pointer, so absent and 0 differ: 0 still sets a restock time, and with
    // it HasRestock.
    if (const auto* restock = table.restocks_in())
        _restocksAt = FromNow(restock->value());
}

// The start is inclusive: the drop counts as started at exactly _startsAt.
bool ActivityDropMetadata::HasStarted() const {
    return User::Now() >= _startsAt;
}

// The end is inclusive too, so a drop that starts 60 s and ends 3600 s after it was built is
// running from 60 s until just before 3600 s.
bool ActivityDropMetadata::HasEnded() const {
    return User::Now() >= _expiresAt;
}

// HasRestock tests only that a time is set, not the clock, so a drop built with a restock time is
// inactive for as long as this object lives.
bool ActivityDropMetadata::IsActive() const {
    return HasStarted() && !HasEnded() && !HasRestock();
}

DeeplinkActivityMetadata::DeeplinkActivityMetadata(const fbs::user::DeeplinkNotificationMetadata& table)
    : _title(Text(table.title())), _deeplinkUrl(Text(table.deeplink_url())), _imageUrl(Text(table.image_url())) {}

DeeplinkActivityMetadata::DeeplinkActivityMetadata(std::string title, std::string deeplinkUrl, std::string imageUrl)
    : _title(std::move(title)), _deeplinkUrl(std::move(deeplinkUrl)), _imageUrl(std::move(imageUrl)) {}

}  // namespace ql
