#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>

#include "model/items/shop/ShopPageIdentifier.h"
#include "model/items/shop/ShopUnseenItem.h"

namespace fbs::networking::socket::user {
struct GetUnseenIndicatorsResponse;
}

namespace ql::Indicators {

// The unseen shop items, grouped by the server's (page, tab) keys. A tab
// the server sent without ids is still a key. Immutable: RemoveSeenItems
// builds a new value, sharing the sets it leaves untouched.
class UnseenShopIndicators {
public:
    // The key of one tab: the page's raw id as the server sends it, and the
    // tab id; compared ordinally.
    struct Index {
        std::string ShopPageId;
        std::string TabId;

        bool operator==(const Index&) const = default;
    };
    // Orders by page id, then by tab id.
    struct IndexComparer {
        bool operator()(const Index& a, const Index& b) const;
    };
    struct IndexHash {
        std::size_t operator()(const Index& index) const;
    };

    using UnseenShopTabIds = std::unordered_set<std::string>;
    using Map = std::map<Index, std::shared_ptr<const UnseenShopTabIds>, IndexComparer>;

    UnseenShopIndicators() = default;
    // The response's tabs; no response gives the empty value. Repeated ids
    // of a tab collapse. base::ArgumentException when two tabs share a page
    // and tab id.
    static UnseenShopIndicators FromResponse(
        const fbs::networking::socket::user::GetUnseenIndicatorsResponse* response);

    static const UnseenShopIndicators& Empty();

    bool HasUnseenItem(const Shop::ShopUnseenItem& item) const;
    int32_t UnseenItemsCount(Shop::ShopPageIdentifier shopPageId, const std::string& tabId) const;
    int32_t UnseenSectionsCount(Shop::ShopPageIdentifier shopPageId) const;
    // A key left without ids is dropped; items of absent keys change
    // nothing. This value keeps its map and sets as they were.
    UnseenShopIndicators RemoveSeenItems(std::span<const Shop::ShopUnseenItem> seenItems) const;

    const Map& Tabs() const { return _unseenShopItems; }

    friend bool operator==(const UnseenShopIndicators& a, const UnseenShopIndicators& b);
    // Over the keys in IndexComparer order: equal values hash alike.
    uint64_t Hash() const;

private:
    Map _unseenShopItems;
};

}  // namespace ql::Indicators
