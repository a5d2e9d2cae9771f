#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/items/GameItem.h"
#include "model/items/shop/ShopPageIdentifier.h"
#include "model/items/shop/ShopUnseenItem.h"

namespace fbs::shop {
struct ShopItemTab;
struct ShopItemEntry;
}  // namespace fbs::shop

namespace fbs::networking::socket::shop {
struct GetShopPageResponse;
}

namespace ql::Indicators {
class UnseenIndicators;
}

namespace ql::Shop {

class ShopPageLink;

// One tab of items on a shop page; its id is sent back to fetch the tab's
// entries, its title is already in the user's language.
class ShopItemTab {
public:
    explicit ShopItemTab(const fbs::shop::ShopItemTab& fbs);

    const std::string& TabId() const { return _tabId; }
    const std::string& Title() const { return _title; }

private:
    std::string _tabId;
    std::string _title;
};

// One item of a tab, with the key that names it among the unseen items.
class ShopItemEntry {
public:
    // InvalidOperationException when the wire entry carries no item: such an
    // answer fails the request it answers.
    ShopItemEntry(const fbs::shop::ShopItemEntry& fbs, ShopPageIdentifier shopPageId, std::string sectionId);

    const GameItem& Item() const { return _item; }
    bool IsUnseen() const { return _isUnseen; }
    const ShopUnseenItem& UnseenItemKey() const { return _unseenItemKey; }
    // IsUnseen from the indicators; returns this entry so that a list is
    // refreshed in one pass. Defined with the indicators, in
    // ql_model_indicators.
    ShopItemEntry& UpdateIsUnseen(const Indicators::UnseenIndicators& indicators);

private:
    GameItem _item;
    bool _isUnseen = false;
    ShopUnseenItem _unseenItemKey;
};

// One catalogue page: its tiles and its item tabs, in the server's order.
// The tiles are shared with the screens that show them, which update their
// stock, badges and notification flag in place. Main thread only.
class ShopPage {
public:
    // No display id, no tiles, no tabs.
    ShopPage();
    // Total for any answer: without a page it has an empty display id and no
    // tiles, and still the answer's tabs.
    ShopPage(const fbs::networking::socket::shop::GetShopPageResponse& fbs, ShopPageIdentifier pageId);

    // The page that was asked for; the server does not send it back.
    ShopPageIdentifier PageId() const { return _pageId; }
    const std::string& DisplayId() const { return _displayId; }
    const std::vector<std::shared_ptr<ShopPageLink>>& Links() const { return _links; }
    const std::vector<ShopItemTab>& ItemTabs() const { return _itemTabs; }

private:
    ShopPageIdentifier _pageId = ShopPageIdentifier::Clothes;
    std::string _displayId;
    std::vector<std::shared_ptr<ShopPageLink>> _links;
    std::vector<ShopItemTab> _itemTabs;
};

}  // namespace ql::Shop
