/*
 * Builds inventory entries for emotes from three sources: a wire item, a generic game item, or a
 * descriptor alone. The constructors hand the base an id or a descriptor, then fill in count,
 * dates and origin. One wire item holds both an account-bound and a tradable amount, so covering
 * both takes two entries.
 */
#include "model/items/EmoteItem.h"

#include <chrono>

#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "model/items/GameItem.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Runs before the base is constructed, so a bad game item throws and no entry comes into being. A
// missing descriptor and one of another kind raise different exceptions.
std::shared_ptr<const EmoteDescriptor> EmoteDescriptorOf(const GameItem& gameItem) {
    const DescriptorPtr descriptor = gameItem.Descriptor();
    if (!descriptor)
        throw MissingDescriptorException(gameItem.Id);
    auto emote = std::dynamic_pointer_cast<const EmoteDescriptor>(descriptor);
    if (!emote)
        throw base::InvalidOperationException("Specified cast is not valid.");
    return emote;
}

}  // namespace

EmoteItem::EmoteItem(const fbs::emote::EmoteItem& item, bool accountBound, bool isInRemoteInventory)
    : TypedItem(item.descriptor_id() ? item.descriptor_id()->str() : std::string()),
      _accountBound(accountBound) {
    // With 2 bound and 5 owned, accountBound true gives a count of 2, and false gives 5.
    SetCount(static_cast<int32_t>(accountBound ? item.account_bound_amount() : item.owned_amount()));
    SetIsStarred(accountBound ? item.account_bound_starred() : item.starred());
    // The wire value counts seconds since the clock's epoch.
    SetUpdatedAt(std::chrono::system_clock::time_point(std::chrono::seconds(item.updated_at())));
    SetIsInRemoteInventory(isInRemoteInventory);
}

EmoteItem::EmoteItem(const GameItem& gameItem, bool isInRemoteInventory)
    : TypedItem(EmoteDescriptorOf(gameItem)), _accountBound(gameItem.IsAccountBound) {
    SetCount(gameItem.Amount);
    SetAcquiredAt(std::chrono::system_clock::now());
    SetIsInRemoteInventory(isInRemoteInventory);
}

EmoteItem::EmoteItem(const std::shared_ptr<const EmoteDescriptor>& descriptor)
    : TypedItem(descriptor), _accountBound(true) {
    SetCount(1);
    SetAcquiredAt(std::chrono::system_clock::now());
    SetIsInRemoteInventory(false);
}

}  // namespace ql
