/*
 * Answers two questions about an item descriptor from the descriptor alone: whether it costs
 * nothing, and which game item kind it stands for.
 */
#include "model/items/ItemDescriptorExtensions.h"

#include "model/items/CurrencyDescriptor.h"
#include "protocol/Models_generated.h"

namespace ql {

bool ItemDescriptorExtensions::IsFree(const IItemDescriptor& descriptor) {
    return descriptor.Rarity() == ItemRarity::None || descriptor.ForCreator();
}

GameItemType ItemDescriptorExtensions::ToGameItemType(const IItemDescriptor& descriptor) {
    // The cast has to come before the switch: a currency knows its exact kind, such as Gold, while
    // the switch has no currency case and would give Unknown.
    if (const auto* currency = dynamic_cast<const CurrencyDescriptor*>(&descriptor))
        return currency->ItemKind();
    switch (descriptor.Type()) {
        case ItemDescriptorType::Clothing:
            return GameItemType::Clothing;
        case ItemDescriptorType::Furniture:
            return GameItemType::Furniture;
        case ItemDescriptorType::Emote:
            return GameItemType::Emote;
        case ItemDescriptorType::Character:
            return GameItemType::Pet;
        case ItemDescriptorType::Container:
            return GameItemType::Container;
        default:
            return GameItemType::Unknown;
    }
}

}  // namespace ql
