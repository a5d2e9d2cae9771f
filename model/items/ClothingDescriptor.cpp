/*
 * Fills a clothing descriptor from a wire table or from the client's own values, then derives from
 * them whether the piece is humanoid and whether it must be owned. Both constructors work out
 * these two flags last, since they depend on the skeleton, the type and the id. Later reads only
 * return the stored results.
 */
#include "model/items/ClothingDescriptor.h"

#include <utility>

#include "model/items/DescriptorUtils.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

std::optional<std::string> OptionalText(const flatbuffers::String* text) {
    if (!text)
        return std::nullopt;
    return text->str();
}

}  // namespace

// The asset id can copy _id because _id is declared first and so is initialized first. The table
// must not be null, as Update reads it unchecked.
ClothingDescriptor::ClothingDescriptor(std::string id, const fbs::clothing::ClothingDescriptor* raw,
                                       bool builtIn)
    : _id(std::move(id)), _assetId(_id), _isBuiltIn(builtIn) {
    Update(raw);
}

ClothingDescriptor::ClothingDescriptor(std::string id, std::string name, fbs::clothing::ClothingType type,
                                       std::optional<std::string> assetId, bool builtIn,
                                       std::optional<std::string> skeletonId,
                                       std::optional<std::string> itemSkeletonId)
    : _id(std::move(id)),
      _name(std::move(name)),
      _clothingType(type),
      _itemSkeletonId(std::move(itemSkeletonId)),
      _isBuiltIn(builtIn) {
    _assetId = assetId ? std::move(*assetId) : _id;
    // An absent or empty skeleton leaves the member's default, HumanoidCharacterId, in place.
    if (skeletonId && !skeletonId->empty())
        _characterId = std::move(*skeletonId);
    _isHumanoid = _characterId == HumanoidCharacterId;
    _requiresOwnership = DoesRequireOwnership(_clothingType, _id);
}

void ClothingDescriptor::Update(const fbs::clothing::ClothingDescriptor* raw) {
    _name = Text(raw->name());
    _clothingType = raw->type();
    _gender = raw->gender();
    _linkedId = OptionalText(raw->link_equip_id());
    _shopAttributes = raw->shop_attributes() ? std::make_shared<const ShopAttributes>(*raw->shop_attributes())
                                             : ShopAttributes::Unknown();
    // Absent and empty ids both end up as the humanoid one, so the comparison below treats them
    // alike.
    _characterId = Text(raw->character_id());
    if (_characterId.empty())
        _characterId = HumanoidCharacterId;
    _isHumanoid = _characterId == HumanoidCharacterId;
    _thumbnailUrl = Text(raw->thumbnail_url());
    _imageUrl = Text(raw->image_url());
    _itemSkeletonId = OptionalText(raw->item_skeleton_id());
    _assetVersion = static_cast<int32_t>(DescriptorUtils::GetAssetVersion(raw->asset(), 2));
    _requiresOwnership = DoesRequireOwnership(_clothingType, _id);
}

// Pieces built from the client's own values have null attributes and report None here and false
// from IsTradable.
ItemRarity ClothingDescriptor::Rarity() const {
    return _shopAttributes ? _shopAttributes->Rarity() : ItemRarity::None;
}

bool ClothingDescriptor::IsTradable() const {
    return _shopAttributes && _shopAttributes->IsTradable();
}

bool ClothingDescriptor::DoesRequireOwnership(fbs::clothing::ClothingType type, const std::string& id) {
    switch (type) {
        case fbs::clothing::ClothingType::Body:
            return false;
        case fbs::clothing::ClothingType::Effect:
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test: "humanoid-size-x" gives 0 and is free, while "x-humanoid-size" gives
            // npos and must be owned.
            return id.rfind(LocalBodySizeIdPrefix, 0) != 0;
        default:
            return true;
    }
}

// The cast yields null for a null descriptor or another kind of item, so both answer false.
bool ClothingDescriptor::IsPetClothingItem(const IItemDescriptor* descriptor) {
    const auto* clothing = dynamic_cast<const ClothingDescriptor*>(descriptor);
    return clothing && !clothing->IsHumanoid();
}

}  // namespace ql
