#pragma once

// The standing items pinned above the activity list: what waits for the
// user (follow requests, gold in grab machines, tip jars and the
// marketplace, contacts found, invited friends who joined). Each kind is
// built from its member of the wire union and read-only afterwards; times
// the server sends as seconds from now are fixed as local times then.

#include <cstdint>
#include <memory>
#include <string>

#include "base/DateTime.h"

namespace fbs::user {
struct PinnedActivity;
struct PinnedActivityContactsFound;
struct PinnedActivityFollowRequestsCount;
struct PinnedActivityGrabToClaim;
struct PinnedActivityInviteeJoined;
struct PinnedActivityMarketplaceClaimable;
struct PinnedActivityTipJarClaimable;
}  // namespace fbs::user

namespace ql {

class CurrencyCost;
class FriendSuggestion;
class GameItem;
class RoomAddress;
class User;
class UserManager;

// Marks the pinned kinds, so one list holds them all; the cells tell them
// apart by their type.
class IPinnedActivity {
public:
    virtual ~IPinnedActivity() = default;
};

class PinnedActivityFollowRequestsCount final : public IPinnedActivity {
public:
    PinnedActivityFollowRequestsCount(const fbs::user::PinnedActivityFollowRequestsCount& table, UserManager& users);

    // Pending follow requests.
    uint32_t Count() const { return _count; }
    // The requester shown; none when the server named nobody.
    const std::shared_ptr<User>& GetUser() const { return _user; }
    bool IsNew() const { return _isNew; }

private:
    uint32_t _count = 0;
    std::shared_ptr<User> _user;
    bool _isNew = false;
};

class PinnedActivityGrabToClaim final : public IPinnedActivity {
public:
    explicit PinnedActivityGrabToClaim(const fbs::user::PinnedActivityGrabToClaim& table);

    uint32_t Amount() const { return _amount; }
    const std::string& FurnitureId() const { return _furnitureId; }
    const std::string& Title() const { return _title; }
    const base::DateTime& LastUpdated() const { return _lastUpdated; }
    const std::shared_ptr<const RoomAddress>& Room() const { return _room; }

private:
    uint32_t _amount = 0;
    std::string _furnitureId;
    std::string _title;
    base::DateTime _lastUpdated;
    std::shared_ptr<const RoomAddress> _room;
};

class PinnedActivityTipJarClaimable final : public IPinnedActivity {
public:
    explicit PinnedActivityTipJarClaimable(const fbs::user::PinnedActivityTipJarClaimable& table);

    const std::string& FurnitureId() const { return _furnitureId; }
    const base::DateTime& LastUpdated() const { return _lastUpdated; }
    // Never null: no cost on the wire reads as 0 Gold.
    const std::shared_ptr<const CurrencyCost>& GoldEarned() const { return _goldEarned; }
    const std::shared_ptr<const RoomAddress>& Room() const { return _room; }
    const std::string& FurnitureRenderState() const { return _furnitureRenderState; }

private:
    std::string _furnitureId;
    base::DateTime _lastUpdated;
    std::shared_ptr<const CurrencyCost> _goldEarned;
    std::shared_ptr<const RoomAddress> _room;
    std::string _furnitureRenderState;
};

class PinnedActivityMarketplaceClaimable final : public IPinnedActivity {
public:
    explicit PinnedActivityMarketplaceClaimable(const fbs::user::PinnedActivityMarketplaceClaimable& table);

    const std::shared_ptr<const GameItem>& LastItem() const { return _lastItem; }
    uint32_t UncollectedListingsCount() const { return _uncollectedListingsCount; }
    // Never null: no cost on the wire reads as 0 Gold.
    const std::shared_ptr<const CurrencyCost>& UncollectedSum() const { return _uncollectedSum; }
    const base::DateTime& LastUpdated() const { return _lastUpdated; }

private:
    std::shared_ptr<const GameItem> _lastItem;
    uint32_t _uncollectedListingsCount = 0;
    std::shared_ptr<const CurrencyCost> _uncollectedSum;
    base::DateTime _lastUpdated;
};

class PinnedActivityContactsFound final : public IPinnedActivity {
public:
    // A contact must carry its user's status (InvalidOperationException
    // otherwise).
    PinnedActivityContactsFound(const fbs::user::PinnedActivityContactsFound& table, UserManager& users);

    uint32_t Count() const { return _count; }
    const std::shared_ptr<FriendSuggestion>& Contact() const { return _contact; }
    bool IsNew() const { return _isNew; }

private:
    uint32_t _count = 0;
    std::shared_ptr<FriendSuggestion> _contact;
    bool _isNew = false;
};

class PinnedActivityInviteeJoined final : public IPinnedActivity {
public:
    PinnedActivityInviteeJoined(const fbs::user::PinnedActivityInviteeJoined& table, UserManager& users);

    const std::shared_ptr<User>& Invitee() const { return _invitee; }
    bool IsNew() const { return _isNew; }

private:
    std::shared_ptr<User> _invitee;
    bool _isNew = false;
};

struct PinnedActivities {
    // The model of the entry's union member. Any other member throws
    // NotImplementedException "<member> data type not supported", and a
    // known member without its table InvalidOperationException, so the
    // caller can pass over that one entry.
    static std::shared_ptr<const IPinnedActivity> From(const fbs::user::PinnedActivity& entry, UserManager& users);
};

}  // namespace ql
