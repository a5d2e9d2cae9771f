#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/localization/LocalizedString.h"
#include "engine/math/Color.h"
#include "model/items/FurnitureRenderData.h"
#include "model/items/FurnitureScene.h"
#include "model/items/IItemDescriptor.h"

namespace fbs::furniture {
struct FurnitureDescriptor;
struct FurnitureDescriptorModifierUserGrab;
struct FurnitureDescriptorModifierTipJar;
struct FurnitureDescriptorModifierBackdrop;
enum class FurnitureType : uint8_t;
enum class MovePattern : uint8_t;
}  // namespace fbs::furniture

namespace fbs::room::iso {
enum class RenderLayer : int8_t;
}

namespace fbs::item {
enum class ColorTag : int8_t;
}

namespace ql {

using FurnitureType = fbs::furniture::FurnitureType;
using MovePattern = fbs::furniture::MovePattern;
using RenderLayer = fbs::room::iso::RenderLayer;

// The kind-specific settings a descriptor may carry.
class IFurnitureDescriptorModifier {
public:
    virtual ~IFurnitureDescriptorModifier() = default;
};

// The machine of a user-made grab; item cards take its colour as their
// background.
class UserGrabFurnitureDescriptorModifier final : public IFurnitureDescriptorModifier {
public:
    explicit UserGrabFurnitureDescriptorModifier(const fbs::furniture::FurnitureDescriptorModifierUserGrab& fbs);
    const std::optional<engine::Color>& Color() const { return _color; }

private:
    std::optional<engine::Color> _color;
};

class TipJarFurnitureDescriptorModifier final : public IFurnitureDescriptorModifier {
public:
    explicit TipJarFurnitureDescriptorModifier(const fbs::furniture::FurnitureDescriptorModifierTipJar& fbs);
    const std::optional<engine::Color>& BackgroundColor() const { return _backgroundColor; }

private:
    std::optional<engine::Color> _backgroundColor;
};

// A room backdrop: the room shows the landscape picture on a landscape
// screen and the portrait one otherwise.
class BackdropFurnitureDescriptorModifier final : public IFurnitureDescriptorModifier {
public:
    explicit BackdropFurnitureDescriptorModifier(const fbs::furniture::FurnitureDescriptorModifierBackdrop& fbs);
    const std::vector<engine::Color>& Colors() const { return _colors; }
    const std::string& PortraitUrl() const { return _portraitUrl; }
    const std::string& LandscapeUrl() const { return _landscapeUrl; }

private:
    std::vector<engine::Color> _colors;
    std::string _portraitUrl;
    std::string _landscapeUrl;
};

// What a kind of furniture is: kind, render layer, walkability, movement,
// actions, shop attributes, pictures, the views of its states and an
// optional modifier. Immutable once built; read from any thread.
class FurnitureDescriptor final : public IItemDescriptor {
public:
    FurnitureDescriptor(std::string id, const fbs::furniture::FurnitureDescriptor& raw);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Furniture; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override;
    bool IsTradable() const override;
    // Never null: the unknown attributes when the wire has none.
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override { return _shopAttributes; }

    FurnitureType GetFurnitureType() const { return _furnitureType; }
    // Floor pieces are always walkable, whatever the wire says.
    bool IsWalkable() const { return _isWalkable; }
    RenderLayer GetRenderLayer() const { return _renderLayer; }
    MovePattern GetMovePattern() const { return _movePattern; }
    // The projectile's descriptor id, only for a piece that fires one.
    const std::string* ChildDescriptorId() const;
    // Null for a piece without actions.
    const std::shared_ptr<const FurnitureAction>& Action() const { return _action; }
    bool HasUseAction() const { return _action && !_action->VirtualWorld.empty(); }
    const std::vector<fbs::item::ColorTag>& ColorTags() const;
    const std::string& ThumbnailUrl() const { return _thumbnailUrl; }
    const std::string& ImageUrl() const { return _imageUrl; }
    // Null when the piece has none.
    const std::shared_ptr<const IFurnitureDescriptorModifier>& DescriptorModifier() const { return _modifier; }
    const FurnitureRenderData& RenderData() const { return _renderData; }

private:
    void Update(const fbs::furniture::FurnitureDescriptor& raw);

    std::string _id;
    std::string _name;
    std::optional<std::string> _childDescriptorId;
    FurnitureType _furnitureType{};
    bool _isWalkable = false;
    RenderLayer _renderLayer{};
    MovePattern _movePattern{};
    std::string _thumbnailUrl;
    std::string _imageUrl;
    std::shared_ptr<const ShopAttributes> _shopAttributes;
    std::shared_ptr<const FurnitureAction> _action;
    std::shared_ptr<const IFurnitureDescriptorModifier> _modifier;
    FurnitureRenderData _renderData;
};

class FurnitureTypeExtensions {
public:
    // The kind's name for the furniture-kind pickers;
    // ArgumentOutOfRangeException naming "type" for a value outside the enum.
    static LocalizedString DisplayName(FurnitureType type);
};

}  // namespace ql
