#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/GameItemProbability.h"
#include "model/items/IItemDescriptor.h"
#include "model/items/Item.h"
#include "model/items/ShopAttributes.h"

namespace fbs::container {
struct Container;
struct ContainerDetails;
struct ContainerItem;
enum class ContainerType : uint8_t;
}  // namespace fbs::container

namespace ql {

class GameItem;
class ItemMetaData;

using ContainerType = fbs::container::ContainerType;

// A gift, loot box or hatchable egg: what the user opens. A container sent
// without descriptor metadata answers an empty name and the unknown shop
// attributes.
class Container final : public IItemDescriptor {
public:
    explicit Container(const fbs::container::Container& fbs);
    // Copies the game item's descriptor; InvalidOperationException "GameItem:
    // {id} of type: {kind} is not a container" when it is something else (or
    // not cached).
    explicit Container(const GameItem& gameItem);
    Container(std::string id, ContainerType containerType, std::string imageUrl, std::string thumbnailUrl,
              std::shared_ptr<const DescriptorMetadata> descriptor, bool autoUse);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Container; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override;
    ItemRarity Rarity() const override;
    bool IsTradable() const override;
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override;

    ContainerType GetContainerType() const { return _containerType; }
    const std::string& ImageUrl() const { return _imageUrl; }
    const std::string& ThumbnailImageUrl() const { return _thumbnailImageUrl; }
    // Null when the wire sent none.
    const std::shared_ptr<const DescriptorMetadata>& Metadata() const { return _descriptorMetadata; }
    bool AutoUse() const { return _autoUse; }
    bool IsGift() const;
    bool IsLootbox() const;
    bool IsHatchable() const;

private:
    std::string _id;
    ContainerType _containerType{};
    std::string _imageUrl;
    std::string _thumbnailImageUrl;
    std::shared_ptr<const DescriptorMetadata> _descriptorMetadata;
    bool _autoUse = false;
    // Stands in for the attributes of a container without metadata.
    std::shared_ptr<const ShopAttributes> _unknownAttributes;
};

// A stack of one container the user owns.
class ContainerItem final : public TypedItem<Container> {
public:
    // Account-bound when it has account-bound copies; ProtocolException when
    // the record carries no container.
    explicit ContainerItem(const fbs::container::ContainerItem& fbs);
    explicit ContainerItem(const GameItem& gameItem);
    ContainerItem(const std::shared_ptr<const Container>& container, std::shared_ptr<const ItemMetaData> metadata,
                  int32_t count, bool isAccountBound);

    ItemType Type() const override { return ItemType::Container; }
    bool IsAccountBound() const override { return _isAccountBound; }
    const ItemMetaData* Metadata() const override { return _metadata.get(); }
    const std::string* ImageUrl() const override;

    // The same container, metadata and binding with another count; this
    // stack stays as it is.
    std::shared_ptr<ContainerItem> WithAmount(int32_t amount) const;

private:
    std::shared_ptr<const ItemMetaData> _metadata;
    bool _isAccountBound = false;
    // Keeps the answer of ImageUrl alive.
    mutable std::string _imageUrl;
};

// What a container may hold, with the chances, and the user's own stack.
class ContainerDetails {
public:
    explicit ContainerDetails(const fbs::container::ContainerDetails& fbs);
    ContainerDetails(std::vector<GameItemProbability> probabilities, std::shared_ptr<ContainerItem> owned);

    const std::vector<GameItemProbability>& Probabilities() const { return _probabilities; }
    // Null when the user has none.
    const std::shared_ptr<ContainerItem>& Owned() const { return _owned; }
    // The item of each probability, in order.
    std::vector<GameItem> Items() const;

private:
    std::vector<GameItemProbability> _probabilities;
    std::shared_ptr<ContainerItem> _owned;
};

}  // namespace ql
