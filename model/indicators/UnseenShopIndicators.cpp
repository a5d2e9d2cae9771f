/*
 * Builds and queries an immutable record of unseen shop items, kept as an ordered map from (page,
 * tab) to a shared set of item ids. FromResponse fills the map from the server's answer, the
 * queries look a tab up by the page's raw id, and RemoveSeenItems derives a smaller value by
 * copying the map and replacing just the sets it shrinks. The order by page and then tab carries
 * weight: it makes a page's tabs one run to count, and it lets equality walk two maps side by
 * side.
 */
#include "model/indicators/UnseenShopIndicators.h"

#include <functional>
#include <utility>

#include "base/Exceptions.h"
#include "core/HashBuilder.h"
#include "protocol/User_generated.h"

namespace ql::Indicators {

namespace {

// An absent string reads as empty, so two tabs that both lack their page and tab ids collide in
// FromResponse like two with equal ids.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

bool UnseenShopIndicators::IndexComparer::operator()(const Index& a, const Index& b) const {
    if (const int byPage = a.ShopPageId.compare(b.ShopPageId); byPage != 0)
        return byPage < 0;
    return a.TabId < b.TabId;
}

std::size_t UnseenShopIndicators::IndexHash::operator()(const Index& index) const {
    return static_cast<std::size_t>(
        HashBuilder::Create().AddString(index.ShopPageId).AddString(index.TabId).ToHash());
}

const UnseenShopIndicators& UnseenShopIndicators::Empty() {
    static const UnseenShopIndicators empty;
    return empty;
}

UnseenShopIndicators UnseenShopIndicators::FromResponse(
    const fbs::networking::socket::user::GetUnseenIndicatorsResponse* response) {
    UnseenShopIndicators result;
    if (!response || !response->unseen_shop_tabs())
        return result;
    for (const auto* tab : *response->unseen_shop_tabs()) {
        if (!tab)
            continue;
        auto ids = std::make_shared<UnseenShopTabIds>();
        if (const auto* contentIds = tab->unseen_content_ids())
            for (const auto* id : *contentIds)
                ids->insert(Text(id));
        Index key{Text(tab->shop_page_id()), Text(tab->shop_tab_id())};
        // The key is copied into the map rather than moved, because the error text still reads it
        // after a failed emplace.
        if (!result._unseenShopItems.emplace(key, std::move(ids)).second)
            throw base::ArgumentException("The unseen shop tabs name the tab \"" + key.TabId +
                                          "\" of the page \"" + key.ShopPageId + "\" twice.");
    }
    return result;
}

bool UnseenShopIndicators::HasUnseenItem(const Shop::ShopUnseenItem& item) const {
    const auto it =
        _unseenShopItems.find({Shop::ShopPageIdentifierExtensions::ToRawId(item.ShopPageId), item.TabId});
    return it != _unseenShopItems.end() && it->second->contains(item.ItemId);
}

int32_t UnseenShopIndicators::UnseenItemsCount(Shop::ShopPageIdentifier shopPageId,
                                               const std::string& tabId) const {
    const auto it = _unseenShopItems.find({Shop::ShopPageIdentifierExtensions::ToRawId(shopPageId), tabId});
    return it == _unseenShopItems.end() ? 0 : static_cast<int32_t>(it->second->size());
}

// With the keys (A, 1), (A, 2) and (B, 1), page A gives 2: the walk starts at (A, ""), which sorts
// before A's other tabs, and stops at B. A tab held without ids counts too.
int32_t UnseenShopIndicators::UnseenSectionsCount(Shop::ShopPageIdentifier shopPageId) const {
    const std::string page = Shop::ShopPageIdentifierExtensions::ToRawId(shopPageId);
    int32_t count = 0;
    // The keys of one page are adjacent in the map's order.
    for (auto it = _unseenShopItems.lower_bound({page, std::string()});
         it != _unseenShopItems.end() && it->first.ShopPageId == page; ++it)
        ++count;
    return count;
}

UnseenShopIndicators UnseenShopIndicators::RemoveSeenItems(
    std::span<const Shop::ShopUnseenItem> seenItems) const {
    UnseenShopIndicators result(*this);
    for (const auto& item : seenItems) {
        const auto it = result._unseenShopItems.find(
            {Shop::ShopPageIdentifierExtensions::ToRawId(item.ShopPageId), item.TabId});
        if (it == result._unseenShopItems.end() || !it->second->contains(item.ItemId))
            continue;
        // The set is shared with the source value, so the id is erased from a clone. With {x, y}
        // held, seeing x leaves {y}; seeing y next empties the set and drops the key. An id listed
        // twice is skipped the second time.
        auto ids = std::make_shared<UnseenShopTabIds>(*it->second);
        ids->erase(item.ItemId);
        if (ids->empty())
            result._unseenShopItems.erase(it);
        else
            it->second = std::move(ids);
    }
    return result;
}

bool operator==(const UnseenShopIndicators& a, const UnseenShopIndicators& b) {
    if (a._unseenShopItems.size() != b._unseenShopItems.size())
        return false;
    auto left = a._unseenShopItems.begin();
    auto right = b._unseenShopItems.begin();
    for (; left != a._unseenShopItems.end(); ++left, ++right) {
        if (!(left->first == right->first))
            return false;
        // Comparing the pointers first spares the walk through sets that RemoveSeenItems left
        // shared between the two values.
        if (left->second != right->second && *left->second != *right->second)
            return false;
    }
    return true;
}

uint64_t UnseenShopIndicators::Hash() const {
    auto hash = HashBuilder::Create();
    for (const auto& [key, ids] : _unseenShopItems) {
        hash.AddString(key.ShopPageId).AddString(key.TabId);
        // The set's order is not part of its value.
        uint64_t sum = 0;
        // A sum comes out the same in whatever order the set yields its ids, and unsigned overflow
        // merely wraps, so equal sets add the same number to the hash.
        for (const auto& id : *ids)
            sum += HashBuilder::Create().AddString(id).ToHash();
        hash.AddULong(sum);
    }
    return hash.ToHash();
}

}  // namespace ql::Indicators
