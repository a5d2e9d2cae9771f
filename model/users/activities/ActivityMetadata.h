#pragma once

// The optional parts an activity carries for its kind: the grab machine
// concerned, the expired marketplace listings, the contact who was found,
// an item drop and an announcement with a link. Each is copied out of its
// wire table when the activity is built and read-only afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/DateTime.h"

namespace fbs::user {
struct ActivityContactFoundMetadata;
struct ActivityGrabMetadata;
struct ActivityMarketplaceListingsMetadata;
struct DeeplinkNotificationMetadata;
struct DropNotificationMetadata;
}  // namespace fbs::user

namespace ql {

class FriendSuggestion;
class GameItem;
class RoomAddress;
class UserManager;
enum class ItemRarity : int32_t;

// A grab machine running low or holding a rare item.
class ActivityGrabMetadata {
public:
    explicit ActivityGrabMetadata(const fbs::user::ActivityGrabMetadata& table);

    const std::string& FurnitureId() const { return _furnitureId; }
    const std::string& Title() const { return _title; }
    // How many items the notice is about.
    uint32_t ItemsLimit() const { return _itemsLimit; }
    ItemRarity Rarity() const { return _rarity; }
    // Where the machine stands; none when the server did not say.
    const std::shared_ptr<const RoomAddress>& Room() const { return _room; }

private:
    std::string _furnitureId;
    std::string _title;
    uint32_t _itemsLimit = 0;
    ItemRarity _rarity{};
    std::shared_ptr<const RoomAddress> _room;
};

// Marketplace listings that expired: every activity has one, empty (no
// item, a count of 0) when the server sent none.
class MarketplaceListingsMetadata {
public:
    // Null gives the empty metadata.
    explicit MarketplaceListingsMetadata(const fbs::user::ActivityMarketplaceListingsMetadata* table);

    const std::shared_ptr<const GameItem>& LastItem() const { return _lastItem; }
    uint32_t ExpiredListingsCount() const { return _expiredListingsCount; }

private:
    std::shared_ptr<const GameItem> _lastItem;
    uint32_t _expiredListingsCount = 0;
};

// A phone contact who joined.
class ActivityContactFoundMetadata {
public:
    // Null, or a table without a contact, gives no contact. A contact must
    // carry its user's status (InvalidOperationException otherwise).
    ActivityContactFoundMetadata(const fbs::user::ActivityContactFoundMetadata* table, UserManager& users);

    const std::shared_ptr<FriendSuggestion>& Contact() const { return _contact; }

private:
    std::shared_ptr<FriendSuggestion> _contact;
};

// An item drop. The server sends its times as seconds from now; they are
// fixed as local times when the notice is built, so they age with it.
// The derived flags read the user model's clock each time.
class ActivityDropMetadata {
public:
    explicit ActivityDropMetadata(const fbs::user::DropNotificationMetadata& table);

    const std::string& DropId() const { return _dropId; }
    const std::string& Title() const { return _title; }
    const std::string& DeepLinkUrl() const { return _deepLinkUrl; }
    const std::string& ImageUrl() const { return _imageUrl; }
    const base::DateTime& StartsAt() const { return _startsAt; }
    const base::DateTime& ExpiresAt() const { return _expiresAt; }
    const std::optional<base::DateTime>& RestocksAt() const { return _restocksAt; }

    bool HasStarted() const;
    bool HasEnded() const;
    bool HasRestock() const { return _restocksAt.has_value(); }
    // Started, not ended, and no restock pending: a drop waiting for its
    // restock cannot be bought from, however its other times stand.
    bool IsActive() const;

private:
    std::string _dropId;
    std::string _title;
    std::string _deepLinkUrl;
    std::string _imageUrl;
    base::DateTime _startsAt;
    base::DateTime _expiresAt;
    std::optional<base::DateTime> _restocksAt;
};

// A free-form announcement that opens a link.
class DeeplinkActivityMetadata {
public:
    explicit DeeplinkActivityMetadata(const fbs::user::DeeplinkNotificationMetadata& table);
    DeeplinkActivityMetadata(std::string title, std::string deeplinkUrl, std::string imageUrl);

    const std::string& Title() const { return _title; }
    const std::string& DeeplinkUrl() const { return _deeplinkUrl; }
    const std::string& ImageUrl() const { return _imageUrl; }

private:
    std::string _title;
    std::string _deeplinkUrl;
    std::string _imageUrl;
};

}  // namespace ql
