#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/items/closet/ClosetItem.h"

namespace fbs::networking::socket::shop::closet {
struct GetClosetShopItemsResponse;
struct GetCartPricesResponse;
struct BuyClosetCartResponse;
enum class BuyClosetCartResult : uint8_t;
}  // namespace fbs::networking::socket::shop::closet

namespace ql::Closet {

using BuyClosetCartResult = fbs::networking::socket::shop::closet::BuyClosetCartResult;

// The readers below keep the wire order. A line without its item or price
// is left out with a warning; the rest of the answer still counts.

// One page of the closet shop.
class ClosetShopItemsResponse {
public:
    explicit ClosetShopItemsResponse(
        const fbs::networking::socket::shop::closet::GetClosetShopItemsResponse& fbs);

    const std::vector<ClosetItemPtr>& Items() const { return _items; }
    // The cursor the next page is asked for with; empty after the last.
    const std::string& NextPageId() const { return _nextPageId; }

private:
    std::vector<ClosetItemPtr> _items;
    std::string _nextPageId;
};

// The priced entries of a price quote, one per line the server priced.
std::vector<ClosetItemPtr> ReadCartPrices(
    const fbs::networking::socket::shop::closet::GetCartPricesResponse& fbs);

// Applies a server cart (a price quote or the updated cart of a refused
// purchase) to the closet's cart: each entry takes the server's entry of
// the same key, and one the server no longer has drops to amount 0.
void UpdateCartFrom(std::span<const ClosetItemPtr> cart, std::span<const ClosetItemPtr> serverCart);

// How buying a cart ended. Result is the server's verdict as sent; Cart
// holds the bought items when the answer carries its success record, the
// server's updated cart when it carries its error record instead, and
// nothing otherwise. Which of the two the cart came from is kept, since a
// success verdict beside an updated cart must not add that cart to the
// inventory. The wallet of a success is not kept here.
class BuyClosetCartResponse {
public:
    enum class CartSource : uint8_t { None, Success, UpdatedCart };

    explicit BuyClosetCartResponse(const fbs::networking::socket::shop::closet::BuyClosetCartResponse& fbs);
    BuyClosetCartResponse(BuyClosetCartResult result, std::vector<ClosetItemPtr> cart, CartSource source);

    BuyClosetCartResult Result() const { return _result; }
    const std::vector<ClosetItemPtr>& Cart() const { return _cart; }
    CartSource Source() const { return _source; }
    // What the user now owns: the cart of a success record under a Success
    // verdict; empty for anything else.
    std::span<const ClosetItemPtr> BoughtItems() const;

private:
    BuyClosetCartResult _result;
    std::vector<ClosetItemPtr> _cart;
    CartSource _source = CartSource::None;
};

}  // namespace ql::Closet
