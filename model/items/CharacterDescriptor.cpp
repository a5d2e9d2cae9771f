/*
 * Builds a pet species either from a wire table or from values the client supplies, and answers
 * rarity and tradability from the shop attributes. The wire strings are copied, so the names and
 * URLs do not depend on the buffer afterwards.
 */
#include "model/items/CharacterDescriptor.h"

#include "model/items/DescriptorUtils.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Keeps an absent string apart from an empty one: null gives nullopt, "" gives an empty string.
std::optional<std::string> Text(const flatbuffers::String* text) {
    return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

}  // namespace

// A missing species name becomes an empty string here, with no fallback to the id, and the
// built-in path stays unset.
CharacterDescriptor::CharacterDescriptor(std::string id, const fbs::character::CharacterDescriptor& raw)
    : _id(std::move(id)),
      _parentId(Text(raw.parent_id())),
      _assetVersion(static_cast<int32_t>(
          DescriptorUtils::GetAssetVersion(raw.asset(), DescriptorUtils::DefaultMinimumSerializationFormat))),
      _name(Text(raw.species_name()).value_or(std::string())),
      _iconOverrideUrl(Text(raw.icon_url())),
      _skeletonType(raw.skeleton_type()),
      _shopAttributes(raw.shop_attributes() ? std::make_shared<const ShopAttributes>(*raw.shop_attributes())
                                            : ShopAttributes::Unknown()),
      _thumbnailUrl(Text(raw.thumbnail_url())),
      _imageUrl(Text(raw.image_url())) {}

CharacterDescriptor::CharacterDescriptor(std::string id, std::optional<std::string> name,
                                         std::optional<std::string> builtInPath,
                                         fbs::character::SkeletonType skeletonType)
    : _id(std::move(id)), _skeletonType(skeletonType), _builtInPath(std::move(builtInPath)) {
    // Reads the member because the parameter id has already been moved from.
    _name = name ? std::move(*name) : _id;
}

ItemRarity CharacterDescriptor::Rarity() const {
    return _shopAttributes ? _shopAttributes->Rarity() : ItemRarity::None;
}

bool CharacterDescriptor::IsTradable() const {
    return _shopAttributes && _shopAttributes->IsTradable();
}

}  // namespace ql
