/*
 * Implements the closet's categories and the kinds of entry listed under them. Each kind supplies
 * its display name in its own way: stored text, the name of a tab looked up at the call, or text
 * formatted from a user's name. A category read from a shop message copies its strings, so it does
 * not depend on the message buffer afterwards.
 */
#include "model/items/closet/ClosetCategory.h"

#include "app/localization/Strings.h"
#include "model/items/GameItem.h"
#include "model/items/closet/ClosetItemUtils.h"
#include "model/users/User.h"
#include "protocol/Shop_generated.h"

namespace ql::Closet {

namespace {

// FlatBuffers returns a null pointer for an absent string; it becomes an empty one here.
std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

RemoteClosetSubcategory::RemoteClosetSubcategory(std::string displayName, std::string id,
                                                 std::string categoryId)
    : _displayName(std::move(displayName)), _id(std::move(id)), _categoryId(std::move(categoryId)) {}

// Looked up at each call because Tab is a public field that may change after construction.
std::string LocalClosetSubcategory::DisplayName() const {
    return NewClosetTabExtensions::DisplayName(Tab);
}

OutfitOfTheDaySubcategory::OutfitOfTheDaySubcategory(std::shared_ptr<OutfitOfTheDayInfo> info,
                                                     MyClosetTab tab)
    : _info(std::move(info)), _tab(tab) {}

std::string OutfitOfTheDaySubcategory::DisplayName() const {
    return NewClosetTabExtensions::DisplayName(_tab);
}

OutfitInspectorSubcategory::OutfitInspectorSubcategory(std::shared_ptr<const User> user, std::string emoteId,
                                                       const ICachedDescriptorProvider& descriptorProvider)
    : _user(std::move(user)), _emoteId(std::move(emoteId)), _descriptorProvider(&descriptorProvider) {}

std::string OutfitInspectorSubcategory::DisplayName() const {
    // A user without a name is formatted with an empty one instead of failing on the empty
    // optional.
    return Strings::user_outfit.Format(_user->Name().value_or(std::string()));
}

std::vector<GameItem> OutfitInspectorSubcategory::Items() const {
    // Outfit and user are passed as raw pointers for this call; whatever GetOutfit returns lives
    // until the full expression ends.
    return ClosetItemUtils::GetInspectorItems(_user->GetOutfit().get(), _emoteId, _user.get(),
                                              *_descriptorProvider);
}

// The active subcategory is taken as given and is not checked against the list.
ClosetCategory::ClosetCategory(ClosetCategoryType type, std::string displayName, std::string id,
                               std::vector<ClosetSubcategoryPtr> subcategories,
                               ClosetSubcategoryPtr activeSubcategory, std::optional<std::string> iconClass)
    : _type(type),
      _displayName(std::move(displayName)),
      _id(std::move(id)),
      _subcategories(std::move(subcategories)),
      _activeSubcategory(std::move(activeSubcategory)),
      _iconClass(std::move(iconClass)) {}

// The category id is set before the body runs, so it can be copied into each subcategory: a
// category "hats" with two subcategories gives two entries whose CategoryId is "hats". An absent
// list leaves the category without subcategories.
ClosetCategory::ClosetCategory(const fbs::networking::socket::shop::closet::ClosetCategory& fbs)
    : _type(ClosetCategoryType::Shop), _displayName(Str(fbs.display_name())), _id(Str(fbs.id())) {
    if (const auto* subcategories = fbs.subcategories()) {
        _subcategories.reserve(subcategories->size());
        for (const auto* subcategory : *subcategories)
            _subcategories.push_back(std::make_shared<RemoteClosetSubcategory>(
                Str(subcategory->display_name()), Str(subcategory->id()), _id));
    }
}

}  // namespace ql::Closet
