/*
 * Turns a furniture wire table into a descriptor with its optional action and modifier, and maps
 * furniture types to localized names. The constructor and later refreshes share Update, which
 * overwrites the plain fields but replaces the child id, action and modifier only when the table
 * brings a new one. Shop attributes are non-null after Update, and the getters below depend on
 * that.
 */
#include "model/items/FurnitureDescriptor.h"

#include <utility>

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "model/items/ShopAttributes.h"
#include "net/FlatBufferExtensions.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using fbs::furniture::AnyFurnitureDescriptorModifier;

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

engine::Color ToColor(const fbs::misc::Color& color) {
    return FlatBufferExtensions::ToEngine(color);
}

// Keeps an absent color apart from a real one, so the caller can tell that none was sent.
std::optional<engine::Color> ToColor(const fbs::misc::Color* color) {
    if (!color)
        return std::nullopt;
    return ToColor(*color);
}

}  // namespace

UserGrabFurnitureDescriptorModifier::UserGrabFurnitureDescriptorModifier(
    const fbs::furniture::FurnitureDescriptorModifierUserGrab& fbs)
    : _color(ToColor(fbs.background_color())) {}

TipJarFurnitureDescriptorModifier::TipJarFurnitureDescriptorModifier(
    const fbs::furniture::FurnitureDescriptorModifierTipJar& fbs)
    : _backgroundColor(ToColor(fbs.background_color())) {}

BackdropFurnitureDescriptorModifier::BackdropFurnitureDescriptorModifier(
    const fbs::furniture::FurnitureDescriptorModifierBackdrop& fbs)
    : _portraitUrl(Text(fbs.portrait_url())), _landscapeUrl(Text(fbs.landscape_url())) {
    if (const auto* colors = fbs.colors()) {
        _colors.reserve(colors->size());
        // An absent entry becomes a default color instead of being dropped, so the later colors
        // keep their positions: with entry 1 of 3 absent, the list still has 3 and entry 2 stays
        // at index 2.
        for (const auto* color : *colors)
            _colors.push_back(color ? ToColor(*color) : engine::Color());
    }
}

// The render data is built from the table here, once; Update does not touch it. The id is likewise
// fixed at construction.
FurnitureDescriptor::FurnitureDescriptor(std::string id, const fbs::furniture::FurnitureDescriptor& raw)
    : _id(std::move(id)), _renderData(raw) {
    Update(raw);
}

void FurnitureDescriptor::Update(const fbs::furniture::FurnitureDescriptor& raw) {
    // A table without a child id leaves the earlier one in place. On the first call, from the
    // constructor, there is none yet.
    if (raw.child_descriptor_id())
        _childDescriptorId = raw.child_descriptor_id()->str();
    _name = Text(raw.name());
    _furnitureType = raw.type();
    // A floor is walkable whatever the table's flag says; for the other types the flag decides. A
    // Floor with walkable false gives true, a Table with false gives false.
    _isWalkable = _furnitureType == FurnitureType::Floor || raw.walkable();
    _renderLayer = raw.render_layer();
    _movePattern = raw.move_pattern();
    _thumbnailUrl = Text(raw.thumbnail_url());
    _imageUrl = Text(raw.image_url());
    _shopAttributes = raw.shop_attributes() ? std::make_shared<const ShopAttributes>(*raw.shop_attributes())
                                            : ShopAttributes::Unknown();
    if (raw.action())
        _action = std::make_shared<const FurnitureAction>(*raw.action());
    // The tag names the table type, and each accessor yields null if the member is absent. In that
    // case, as with a tag that matches no case, the modifier held so far stays.
    switch (raw.modifier_type()) {
        case AnyFurnitureDescriptorModifier::FurnitureDescriptorModifierUserGrab:
            if (const auto* table = raw.modifier_as_FurnitureDescriptorModifierUserGrab())
                _modifier = std::make_shared<const UserGrabFurnitureDescriptorModifier>(*table);
            break;
        case AnyFurnitureDescriptorModifier::FurnitureDescriptorModifierBackdrop:
            if (const auto* table = raw.modifier_as_FurnitureDescriptorModifierBackdrop())
                _modifier = std::make_shared<const BackdropFurnitureDescriptorModifier>(*table);
            break;
        case AnyFurnitureDescriptorModifier::FurnitureDescriptorModifierTipJar:
            if (const auto* table = raw.modifier_as_FurnitureDescriptorModifierTipJar())
                _modifier = std::make_shared<const TipJarFurnitureDescriptorModifier>(*table);
            break;
        default:
            break;
    }
}

ItemRarity FurnitureDescriptor::Rarity() const {
    return _shopAttributes->Rarity();
}

bool FurnitureDescriptor::IsTradable() const {
    return _shopAttributes->IsTradable();
}

// The child counts only for furniture that fires projectiles; with another move pattern a stored
// id is hidden, not erased. The pointer leads into this descriptor, so it must not outlive it, and
// a later Update can change the text behind it.
const std::string* FurnitureDescriptor::ChildDescriptorId() const {
    if (_movePattern != MovePattern::FireProjectile || !_childDescriptorId)
        return nullptr;
    return &*_childDescriptorId;
}

// The reference leads into the current shop attributes, which the next Update replaces, so it
// should not be kept across one.
const std::vector<fbs::item::ColorTag>& FurnitureDescriptor::ColorTags() const {
    return _shopAttributes->ColorTags();
}

// The switch has no default, which lets compilers that check enum switches warn when a new type
// has no name here.
LocalizedString FurnitureTypeExtensions::DisplayName(FurnitureType type) {
    switch (type) {
        case FurnitureType::Misc:
            return Strings::furniture_misc;
        case FurnitureType::Seating:
            return Strings::furniture_seating;
        case FurnitureType::Table:
            return Strings::furniture_table;
        case FurnitureType::Exterior:
            return Strings::furniture_exterior;
        case FurnitureType::Decor:
            return Strings::furniture_decor;
        case FurnitureType::Wall:
            return Strings::furniture_wall;
        case FurnitureType::WallDecor:
            return Strings::furniture_walldecor;
        case FurnitureType::Block:
            return Strings::furniture_block;
        case FurnitureType::Floor:
            return Strings::furniture_floor;
        case FurnitureType::GoldBar:
            return Strings::furniture_goldbar;
        case FurnitureType::Door:
            return Strings::furniture_door;
        case FurnitureType::CrewBanner:
            return Strings::furniture_crewbanner;
        case FurnitureType::Portrait:
            return Strings::furniture_portrait;
        case FurnitureType::Projectile:
            return Strings::furniture_projectile;
        case FurnitureType::UserGrab:
            return Strings::furniture_usergrab;
        case FurnitureType::Tipjar:
            return Strings::furniture_tipjar;
        case FurnitureType::Backdrop:
            return Strings::furniture_backdrop;
    }
    // Reached by a value that matches no enumerator above, which an enum read from a number can
    // hold. Callers must be ready for the exception, as no fallback name is given.
    throw base::ArgumentOutOfRangeException(base::Parameter{"type"});
}

}  // namespace ql
