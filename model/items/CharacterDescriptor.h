#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/items/IItemDescriptor.h"

namespace fbs::character {
struct CharacterDescriptor;
enum class SkeletonType : uint8_t;
}  // namespace fbs::character

namespace ql {

// A pet species: its name, pictures, skeleton family, asset version and the
// parent species whose clothing also fits it. Immutable once built; read
// from any thread.
class CharacterDescriptor final : public IItemDescriptor {
public:
    // From the wire; without shop attributes it has the unknown ones.
    CharacterDescriptor(std::string id, const fbs::character::CharacterDescriptor& raw);
    // A species the client knows by itself: the id is its name when none is
    // given; no shop attributes.
    CharacterDescriptor(std::string id, std::optional<std::string> name,
                        std::optional<std::string> builtInPath, fbs::character::SkeletonType skeletonType);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Character; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override;
    bool IsTradable() const override;
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override {
        return _shopAttributes;
    }

    const std::optional<std::string>& ParentId() const { return _parentId; }
    int32_t AssetVersion() const { return _assetVersion; }
    const std::optional<std::string>& IconOverrideUrl() const { return _iconOverrideUrl; }
    bool HasIconOverride() const { return _iconOverrideUrl && !_iconOverrideUrl->empty(); }
    fbs::character::SkeletonType SkeletonType() const { return _skeletonType; }
    const std::optional<std::string>& BuiltInPath() const { return _builtInPath; }
    bool IsBuiltIn() const { return _builtInPath.has_value(); }
    const std::optional<std::string>& ThumbnailUrl() const { return _thumbnailUrl; }
    const std::optional<std::string>& ImageUrl() const { return _imageUrl; }

private:
    std::string _id;
    std::optional<std::string> _parentId;
    int32_t _assetVersion = 0;
    std::string _name;
    std::optional<std::string> _iconOverrideUrl;
    fbs::character::SkeletonType _skeletonType{};
    std::optional<std::string> _builtInPath;
    std::shared_ptr<const ShopAttributes> _shopAttributes;
    std::optional<std::string> _thumbnailUrl;
    std::optional<std::string> _imageUrl;
};

}  // namespace ql
