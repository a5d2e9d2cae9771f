/*
 * Gathers what an analytics event says about an opened gift. The constructor copies everything
 * into strings, so GetParameters needs neither the gift, the items nor the user cache.
 */
#include "model/users/GiftSent.h"

#include <memory>

#include "model/items/Containers.h"
#include "model/items/GameItem.h"
#include "model/items/ItemRarity.h"
#include "model/users/User.h"
#include "model/users/UserManager.h"

namespace ql {

GiftSent::GiftSent(const ContainerItem& gift, const std::optional<std::string>& recipientId,
                   std::span<const GameItem> items, UserManager* users)
    : _giftId(gift.DescriptorId()),
      _giftName(gift.Name()),
      _recipientId(recipientId.value_or(std::string())),
      _rarity(ItemRarityExtensions::AnalyticsName(gift.Rarity())) {
    std::shared_ptr<User> recipient;
    // With no manager, no recipient id or no cached user the name stays unset. GetParameters then
    // leaves out gift_recipient but still sends gift_recipient_id, which is empty when there was
    // no id.
    if (users && recipientId && users->TryGetUser(*recipientId, recipient))
        _recipientName = recipient->Name();
    for (const GameItem& item : items) {
        if (!_content.empty())
            _content += ", ";
        _content += item.DisplayName(false);
    }
}

AnalyticsEvent::Parameters GiftSent::GetParameters() const {
    Parameters parameters{{"gift_id", _giftId}, {"gift_name", _giftName}, {"gift_recipient_id", _recipientId}};
    if (_recipientName)
        parameters.emplace_back("gift_recipient", *_recipientName);
    parameters.emplace_back("gift_item_content", _content);
    parameters.emplace_back("gift_rarity", _rarity);
    return parameters;
}

}  // namespace ql
