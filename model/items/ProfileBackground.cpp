/*
 * Builds profile backgrounds and the owned items that wrap them, from server records, game items
 * or palette colour names. A colour is recognised by its id prefix alone, which ColorId adds and
 * IsRemote tests. Name, rarity and tradability come from the metadata, with fixed fallbacks when
 * there is none, so callers need not check for it.
 */
#include "model/items/ProfileBackground.h"

#include <utility>

#include "base/Exceptions.h"
#include "model/items/DescriptorMetadataReading.h"
#include "model/items/GameItem.h"
#include "model/items/ItemKinds.h"
#include "model/items/ItemMetaData.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

const ProfileBackground& BackgroundOf(const GameItem& gameItem) {
    // The cast gives null both for a missing descriptor and for one of another kind, so both end
    // in the same exception.
    const DescriptorPtr descriptor = gameItem.Descriptor();
    const auto* background = dynamic_cast<const ProfileBackground*>(descriptor.get());
    if (!background)
        throw base::InvalidOperationException("GameItem: " + gameItem.Id + " of type: " +
                                              GameItemTypeExtensions::Name(gameItem.Type) +
                                              " is not a profile background");
    return *background;
}

// The suffix goes at the very end: "bg/forest" at tier 2 gives "bg/forest@2x". The tier is not
// range-checked, so 0 gives "@0x".
std::optional<std::string> AtTier(const std::string& base, int32_t tier) {
    if (base.empty())
        return std::nullopt;
    return base + "@" + std::to_string(tier) + "x";
}

std::string ColorId(std::string_view colorName) {
    return std::string(ProfileBackground::ColorPrefix) + std::string(colorName);
}

}  // namespace

ProfileBackground::ProfileBackground(const fbs::profileBackground::ProfileBackground& fbs)
    : ProfileBackground(Text(fbs.id()), fbs.account_bound(), nullptr, Text(fbs.asset_url()),
                        Text(fbs.image_url()), Text(fbs.thumbnail_url())) {
    // Read only after the delegated constructor has run, because it needs the id that constructor
    // stores.
    _metadata = detail::ReadDescriptorMetadata(_id, fbs.metadata());
}

ProfileBackground::ProfileBackground(std::string id, bool accountBound,
                                     std::shared_ptr<const DescriptorMetadata> metadata, std::string assetUrl,
                                     std::string imageUrl, std::string thumbnailUrl)
    : _id(std::move(id)),
      _accountBound(accountBound),
      _metadata(std::move(metadata)),
      _assetUrl(std::move(assetUrl)),
      _imageUrl(std::move(imageUrl)),
      _thumbnailUrl(std::move(thumbnailUrl)),
      _unknownAttributes(ShopAttributes::Unknown()) {}

// The id is used twice in one argument list, so it is copied and not moved: the evaluation order
// is unspecified, and a move could leave the metadata with an emptied id.
ProfileBackground::ProfileBackground(std::string id, std::string name)
    : ProfileBackground(id, false, std::make_shared<const DescriptorMetadata>(id, std::move(name), nullptr), {},
                        {}, {}) {}

ProfileBackground::ProfileBackground(const GameItem& gameItem) : ProfileBackground(BackgroundOf(gameItem)) {}

// Without metadata its Name is empty and its attributes are the unknown ones, unlike the
// background OfColor makes, which carries the colour's name and is not bound.
std::shared_ptr<const ProfileBackground> ProfileBackground::Default(std::string_view defaultColorName) {
    return std::make_shared<const ProfileBackground>(ColorId(defaultColorName), true, nullptr, std::string(),
                                                     std::string(), std::string());
}

const std::string& ProfileBackground::Name() const {
    // Static because a reference is returned; a local string would be gone before the caller read
    // it.
    static const std::string empty;
    return _metadata ? _metadata->Name() : empty;
}

const std::shared_ptr<const ShopAttributes>& ProfileBackground::GetShopAttributes() const {
    return _metadata ? _metadata->GetShopAttributes() : _unknownAttributes;
}

ItemRarity ProfileBackground::Rarity() const {
    return GetShopAttributes()->Rarity();
}

bool ProfileBackground::IsTradable() const {
    return GetShopAttributes()->IsTradable();
}

// Decided by the id and not by the addresses: "bg-color-sky" is local, "forest" is remote even
// when its addresses are empty.
bool ProfileBackground::IsRemote() const {
    return !_id.starts_with(ColorPrefix);
}

std::optional<std::string> ProfileBackground::GetAssetUrl(int32_t resolutionTier) const {
    return AtTier(_assetUrl, resolutionTier);
}

std::optional<std::string> ProfileBackground::GetImageUrl(int32_t resolutionTier) const {
    return AtTier(_imageUrl, resolutionTier);
}

ProfileBackgroundItem::ProfileBackgroundItem(const fbs::profileBackground::ProfileBackgroundItem& fbs,
                                             const std::shared_ptr<const ProfileBackground>& descriptor,
                                             bool accountBound)
    : TypedItem(descriptor), _isAccountBound(accountBound) {
    if (fbs.metadata())
        _metadata = std::make_shared<const ItemMetaData>(*fbs.metadata());
    // The wire amount is unsigned and the count signed, so large values are capped: 3000000000
    // becomes 2147483647, where a plain cast would give a negative count.
    const uint32_t amount = accountBound ? fbs.account_bound_amount() : fbs.owned_amount();
    SetCount(amount > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(amount));
    SetIsStarred(accountBound ? fbs.account_bound_starred() : fbs.starred());
    SetInUseCount((accountBound ? fbs.account_bound_equipped() : fbs.equipped()) ? 1 : 0);
}

// The metadata object exists but holds no values, so Metadata is not null here, unlike for a wire
// item that came without any.
ProfileBackgroundItem::ProfileBackgroundItem(std::string id, std::string name)
    : TypedItem(std::make_shared<const ProfileBackground>(std::move(id), std::move(name))),
      _metadata(std::make_shared<const ItemMetaData>(std::nullopt, std::nullopt, std::nullopt)) {}

// Wraps its own copy of the background but shares the metadata. An item of another kind throws
// while the base is built, before the count is set.
ProfileBackgroundItem::ProfileBackgroundItem(const GameItem& gameItem)
    : TypedItem(std::make_shared<const ProfileBackground>(gameItem)),
      _metadata(gameItem.Metadata),
      _isAccountBound(gameItem.IsAccountBound) {
    SetCount(gameItem.Amount);
}

// "sky" gives the id "bg-color-sky" and the plain name "sky".
std::shared_ptr<ProfileBackgroundItem> ProfileBackgroundItem::OfColor(std::string_view colorName) {
    return std::make_shared<ProfileBackgroundItem>(ColorId(colorName), std::string(colorName));
}

const std::string* ProfileBackgroundItem::StackId() const {
    return _metadata ? _metadata->StackId() : nullptr;
}

}  // namespace ql
