/*
 * Builds a catalogue page, its tabs and the entries of a tab from the server's answers. Missing
 * strings and lists turn into empty ones, and only an entry without its item is refused, by an
 * exception.
 */
#include "model/items/shop/ShopPage.h"

#include <utility>

#include "base/Exceptions.h"
#include "model/items/shop/ShopPageLink.h"
#include "protocol/Shop_generated.h"

namespace ql::Shop {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Runs inside the entry's initializer list, so the exception leaves before a null item is
// dereferenced; the table name only serves the message.
const fbs::item::GameItem& RequiredItem(const fbs::item::GameItem* item, const char* table) {
    if (!item)
        throw base::InvalidOperationException(std::string("The shop sent a ") + table + " without its item.");
    return *item;
}

}  // namespace

ShopItemTab::ShopItemTab(const fbs::shop::ShopItemTab& fbs)
    : _tabId(Text(fbs.tab_id())), _title(Text(fbs.title())) {}

// The key is read from the finished _item, which works because _item is declared before
// _unseenItemKey; members initialise in declaration order. An item without an id gets an empty one
// in the key.
ShopItemEntry::ShopItemEntry(const fbs::shop::ShopItemEntry& fbs, ShopPageIdentifier shopPageId,
                             std::string sectionId)
    : _item(RequiredItem(fbs.item(), "shop item entry"), false),
      _isUnseen(fbs.is_unseen()),
      _unseenItemKey{shopPageId, std::move(sectionId), _item.Key().Id().value_or(std::string())} {}

ShopPage::ShopPage() = default;

ShopPage::ShopPage(const fbs::networking::socket::shop::GetShopPageResponse& fbs, ShopPageIdentifier pageId)
    : _pageId(pageId) {
    if (const auto* page = fbs.page()) {
        _displayId = Text(page->disp_id());
        if (const auto* links = page->links()) {
            _links.reserve(links->size());
            for (const auto* link : *links)
                _links.push_back(std::make_shared<ShopPageLink>(*link));
        }
    }
    if (const auto* tabs = fbs.tabs()) {
        _itemTabs.reserve(tabs->size());
        for (const auto* tab : *tabs)
            _itemTabs.emplace_back(*tab);
    }
}

}  // namespace ql::Shop
