#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/items/IItemDescriptor.h"
#include "model/items/Item.h"
#include "model/items/ShopAttributes.h"

namespace fbs::profileBackground {
struct ProfileBackground;
struct ProfileBackgroundItem;
}  // namespace fbs::profileBackground

namespace ql {

class GameItem;
class ItemMetaData;

// What stands behind the avatar on the profile and in the closet: a
// server picture, or a plain colour of the avatar palette whose id is
// "bg-color-" and the colour's name.
class ProfileBackground final : public IItemDescriptor {
public:
    static constexpr std::string_view ColorPrefix = "bg-color-";

    explicit ProfileBackground(const fbs::profileBackground::ProfileBackground& fbs);
    ProfileBackground(std::string id, bool accountBound, std::shared_ptr<const DescriptorMetadata> metadata,
                      std::string assetUrl, std::string imageUrl, std::string thumbnailUrl);
    // A colour background: not bound, named, no addresses.
    ProfileBackground(std::string id, std::string name);
    // Copies the game item's descriptor; InvalidOperationException "GameItem:
    // {id} of type: {kind} is not a profile background" otherwise.
    explicit ProfileBackground(const GameItem& gameItem);

    // The background of the default colour: bound, no metadata, no
    // addresses. A new object on each call.
    static std::shared_ptr<const ProfileBackground> Default(std::string_view defaultColorName);

    ItemDescriptorType Type() const override { return ItemDescriptorType::ProfileBackground; }
    const std::string& Id() const override { return _id; }
    // Empty without metadata.
    const std::string& Name() const override;
    ItemRarity Rarity() const override;
    bool IsTradable() const override;
    // The unknown attributes when there is no metadata.
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override;

    bool AccountBound() const { return _accountBound; }
    const std::shared_ptr<const DescriptorMetadata>& Metadata() const { return _metadata; }
    const std::string& AssetUrl() const { return _assetUrl; }
    const std::string& ImageUrl() const { return _imageUrl; }
    const std::string& ThumbnailUrl() const { return _thumbnailUrl; }
    // Not a palette colour.
    bool IsRemote() const;

    // "{base}@{tier}x"; none when the base address is empty.
    std::optional<std::string> GetAssetUrl(int32_t resolutionTier) const;
    std::optional<std::string> GetImageUrl(int32_t resolutionTier) const;

private:
    std::string _id;
    bool _accountBound = false;
    std::shared_ptr<const DescriptorMetadata> _metadata;
    std::string _assetUrl;
    std::string _imageUrl;
    std::string _thumbnailUrl;
    std::shared_ptr<const ShopAttributes> _unknownAttributes;
};

class ProfileBackgroundItem final : public TypedItem<ProfileBackground> {
public:
    // One stock of a wire item: its count, star and whether it is worn.
    ProfileBackgroundItem(const fbs::profileBackground::ProfileBackgroundItem& fbs,
                          const std::shared_ptr<const ProfileBackground>& descriptor, bool accountBound);
    // A colour background named name, under its own id, with empty metadata.
    ProfileBackgroundItem(std::string id, std::string name);
    explicit ProfileBackgroundItem(const GameItem& gameItem);

    // The background of a palette colour: "bg-color-" and its name.
    static std::shared_ptr<ProfileBackgroundItem> OfColor(std::string_view colorName);

    ItemType Type() const override { return ItemType::ProfileBackground; }
    bool IsAccountBound() const override { return _isAccountBound; }
    const ItemMetaData* Metadata() const override { return _metadata.get(); }
    // The numbered-item stack of the metadata, so numbered copies keep
    // entries of their own.
    const std::string* StackId() const override;

private:
    std::shared_ptr<const ItemMetaData> _metadata;
    bool _isAccountBound = false;
};

}  // namespace ql
