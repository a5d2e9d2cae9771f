/*
 * Copies an emote's wire table into an immutable descriptor whose two atomic flags alone can
 * change later. Shop attributes are optional here, so the getters that depend on them check for
 * null first.
 */
#include "model/items/EmoteDescriptor.h"

#include <utility>

#include "model/items/DescriptorUtils.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

// The table is read without a null check, so raw must point to one; its strings and shop
// attributes may be absent.
EmoteDescriptor::EmoteDescriptor(std::string id, const fbs::emote::EmoteDescriptor* raw, bool builtIn)
    : _id(std::move(id)),
      _name(Text(raw->name())),
      _thumbnailUrl(Text(raw->thumbnail_url())),
      _imageUrl(Text(raw->image_url())),
      _assetVersion(static_cast<int32_t>(DescriptorUtils::GetAssetVersion(
          raw->asset(), DescriptorUtils::DefaultMinimumSerializationFormat))),
      _isBuiltIn(builtIn) {
    if (raw->shop_attributes())
        _shopAttributes = std::make_shared<const ShopAttributes>(*raw->shop_attributes());
}

// The name is copied from the member _id, as the parameter has already been moved from. This
// relies on _id being declared before _name.
EmoteDescriptor::EmoteDescriptor(std::string id, bool builtIn)
    : _id(std::move(id)), _name(_id), _isBuiltIn(builtIn) {}

ItemRarity EmoteDescriptor::Rarity() const {
    return _shopAttributes ? _shopAttributes->Rarity() : ItemRarity::None;
}

bool EmoteDescriptor::IsTradable() const {
    return _shopAttributes && _shopAttributes->IsTradable();
}

bool EmoteDescriptor::IsRestricted() const {
    // Without shop attributes an emote is not restricted.
    return _shopAttributes && _shopAttributes->Rarity() >= ItemRarity::Epic && !ForCreator() && !IsBuiltIn();
}

void EmoteDescriptor::Update(const std::optional<std::string>& builtInPath) const {
    _isBuiltIn.store(builtInPath && !builtInPath->empty(), std::memory_order_release);
}

}  // namespace ql
