#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/closet/MyClosetTab.h"

namespace fbs::networking::socket::shop::closet {
struct ClosetCategory;
}

namespace ql {
class GameItem;
class ICachedDescriptorProvider;
class OutfitOfTheDayInfo;
class User;
}  // namespace ql

namespace ql::Closet {

// One entry under a closet category.
class IClosetSubcategory {
public:
    virtual ~IClosetSubcategory() = default;
    virtual std::string DisplayName() const = 0;
};

using ClosetSubcategoryPtr = std::shared_ptr<IClosetSubcategory>;

// A subcategory the closet shop's server defines; a search sends its Id and
// CategoryId back.
class RemoteClosetSubcategory final : public IClosetSubcategory {
public:
    RemoteClosetSubcategory(std::string displayName, std::string id, std::string categoryId);

    std::string DisplayName() const override { return _displayName; }
    const std::string& Id() const { return _id; }
    const std::string& CategoryId() const { return _categoryId; }

private:
    std::string _displayName;
    std::string _id;
    std::string _categoryId;
};

// One of the closet's own tabs.
class LocalClosetSubcategory final : public IClosetSubcategory {
public:
    LocalClosetSubcategory() = default;
    // The tab's name; ArgumentOutOfRangeException for a tab outside the
    // enumeration.
    std::string DisplayName() const override;

    MyClosetTab Tab = MyClosetTab::NFT;
};

// A tab of an outfit-of-the-day entry.
class OutfitOfTheDaySubcategory final : public IClosetSubcategory {
public:
    OutfitOfTheDaySubcategory(std::shared_ptr<OutfitOfTheDayInfo> info, MyClosetTab tab);

    std::string DisplayName() const override;
    const std::shared_ptr<OutfitOfTheDayInfo>& Info() const { return _info; }
    MyClosetTab Tab() const { return _tab; }

private:
    std::shared_ptr<OutfitOfTheDayInfo> _info;
    MyClosetTab _tab;
};

// What another user wears, listed for the inspector.
class OutfitInspectorSubcategory final : public IClosetSubcategory {
public:
    // The user must not be null; the provider must outlive the subcategory.
    OutfitInspectorSubcategory(std::shared_ptr<const User> user, std::string emoteId,
                               const ICachedDescriptorProvider& descriptorProvider);

    // "{name}'s outfit".
    std::string DisplayName() const override;
    // The user's owned pieces, pet, emote and background as the cache holds
    // them now; made again on every call.
    std::vector<GameItem> Items() const;

    const std::shared_ptr<const User>& InspectedUser() const { return _user; }
    const std::string& EmoteId() const { return _emoteId; }

private:
    std::shared_ptr<const User> _user;
    std::string _emoteId;
    const ICachedDescriptorProvider* _descriptorProvider;
};

// The entry that lists everything of its category.
class AllItemsSubcategory final : public IClosetSubcategory {
public:
    explicit AllItemsSubcategory(std::string displayName) : _displayName(std::move(displayName)) {}

    std::string DisplayName() const override { return _displayName; }

private:
    std::string _displayName;
};

// A top-level closet category with its subcategories in order. Only the
// active subcategory changes after construction.
class ClosetCategory {
public:
    ClosetCategory(ClosetCategoryType type, std::string displayName, std::string id,
                   std::vector<ClosetSubcategoryPtr> subcategories, ClosetSubcategoryPtr activeSubcategory,
                   std::optional<std::string> iconClass);
    // A closet shop category: type Shop, one remote subcategory per wire
    // subcategory carrying the category's id, nothing active, no icon.
    explicit ClosetCategory(const fbs::networking::socket::shop::closet::ClosetCategory& fbs);

    ClosetCategoryType Type() const { return _type; }
    const std::string& DisplayName() const { return _displayName; }
    const std::string& Id() const { return _id; }
    const std::vector<ClosetSubcategoryPtr>& Subcategories() const { return _subcategories; }
    const ClosetSubcategoryPtr& ActiveSubcategory() const { return _activeSubcategory; }
    const std::optional<std::string>& IconClass() const { return _iconClass; }

    void UpdateActiveSubcategory(ClosetSubcategoryPtr subcategory) {
        _activeSubcategory = std::move(subcategory);
    }

private:
    ClosetCategoryType _type;
    std::string _displayName;
    std::string _id;
    std::vector<ClosetSubcategoryPtr> _subcategories;
    ClosetSubcategoryPtr _activeSubcategory;
    std::optional<std::string> _iconClass;
};

}  // namespace ql::Closet
