#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/IItemDescriptor.h"

namespace fbs::clothing {
struct ClothingDescriptor;
enum class ClothingType : int8_t;
}  // namespace fbs::clothing
namespace fbs::user {
enum class Gender : int8_t;
}

namespace ql {

// The catalogue entry of one clothing piece as the server and the built-in
// table describe it: name, clothing type, the skeleton it fits, shop
// attributes, the piece it is linked to and its asset version. Immutable
// once built, except for the avatar creator's mark.
//
// Threading: read from any thread; the creator mark is an atomic flag.
class ClothingDescriptor final : public IItemDescriptor {
public:
    static constexpr const char* HumanoidCharacterId = "Humanoid";
    static constexpr const char* LocalBodySizeIdPrefix = "humanoid-size";

    // From the wire or the built-in table; the asset id is the id.
    ClothingDescriptor(std::string id, const fbs::clothing::ClothingDescriptor* raw, bool builtIn);
    // A piece the client makes itself (the body-size pieces): no shop
    // attributes; the asset id is the id unless one is given, and an absent
    // or empty skeleton is the humanoid one.
    ClothingDescriptor(std::string id, std::string name, fbs::clothing::ClothingType type,
                       std::optional<std::string> assetId, bool builtIn,
                       std::optional<std::string> skeletonId, std::optional<std::string> itemSkeletonId);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Clothing; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override;
    bool IsTradable() const override;
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override {
        return _shopAttributes;
    }
    bool ForCreator() const override { return _forCreator.load(std::memory_order_acquire); }
    const std::string* ItemSkeletonId() const override {
        return _itemSkeletonId ? &*_itemSkeletonId : nullptr;
    }
    const std::string* LinkedId() const override { return _linkedId ? &*_linkedId : nullptr; }

    // The one change a shared descriptor takes, hence const.
    void SetForCreator(bool value) const { _forCreator.store(value, std::memory_order_release); }

    fbs::clothing::ClothingType ClothingType() const { return _clothingType; }
    fbs::user::Gender Gender() const { return _gender; }
    const std::string& CharacterId() const { return _characterId; }
    bool IsHumanoid() const { return _isHumanoid; }
    const std::string& ThumbnailUrl() const { return _thumbnailUrl; }
    const std::string& ImageUrl() const { return _imageUrl; }
    const std::string& AssetId() const { return _assetId; }
    int32_t AssetVersion() const { return _assetVersion; }
    bool IsBuiltIn() const { return _isBuiltIn; }
    bool RequiresOwnership() const { return _requiresOwnership; }

    // Skins and the body-size pieces are free to wear; everything else must
    // be owned.
    static bool DoesRequireOwnership(fbs::clothing::ClothingType type, const std::string& id);
    // A clothing piece for another skeleton than the humanoid one.
    static bool IsPetClothingItem(const IItemDescriptor* descriptor);

private:
    void Update(const fbs::clothing::ClothingDescriptor* raw);

    std::string _id;
    std::string _name;
    fbs::clothing::ClothingType _clothingType{};
    fbs::user::Gender _gender{};
    std::optional<std::string> _linkedId;
    std::shared_ptr<const ShopAttributes> _shopAttributes;
    std::string _characterId = HumanoidCharacterId;
    bool _isHumanoid = true;
    std::string _thumbnailUrl;
    std::string _imageUrl;
    std::optional<std::string> _itemSkeletonId;
    std::string _assetId;
    int32_t _assetVersion = 0;
    bool _isBuiltIn = false;
    bool _requiresOwnership = true;
    mutable std::atomic<bool> _forCreator{false};
};

}  // namespace ql
