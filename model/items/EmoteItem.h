#pragma once

#include <memory>

#include "model/items/EmoteDescriptor.h"
#include "model/items/Item.h"

namespace fbs::emote {
struct EmoteItem;
}

namespace ql {

class GameItem;

// Emotes the user owns, bound to the account or not.
class EmoteItem final : public TypedItem<EmoteDescriptor> {
public:
    // One side of a wire item: the account-bound amount and star, or the
    // tradable ones. MissingDescriptorException when its descriptor is not
    // cached.
    EmoteItem(const fbs::emote::EmoteItem& item, bool accountBound, bool isInRemoteInventory);
    // The game item's descriptor must be a cached emote descriptor.
    EmoteItem(const GameItem& gameItem, bool isInRemoteInventory);
    // An emote every user has: one, account-bound, not in the remote
    // inventory.
    explicit EmoteItem(const std::shared_ptr<const EmoteDescriptor>& descriptor);

    ItemType Type() const override { return ItemType::Emote; }
    bool IsAccountBound() const override { return _accountBound; }
    const ItemMetaData* Metadata() const override { return nullptr; }

private:
    bool _accountBound = false;
};

}  // namespace ql
