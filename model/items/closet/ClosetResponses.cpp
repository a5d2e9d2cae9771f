/*
 * Turns the server's closet shop and cart answers into lists of closet items and applies a server
 * cart to the local one. The responses share Read, which drops a malformed line instead of failing
 * the whole answer. UpdateCartFrom then matches entries by key and changes the local items in
 * place, so whoever shares those pointers sees the new prices.
 */
#include "model/items/closet/ClosetResponses.h"

#include <exception>
#include <unordered_map>

#include "core/Log.h"
#include "model/items/ItemKey.h"
#include "protocol/ProtocolException.h"
#include "protocol/Shop_generated.h"

namespace ql::Closet {

namespace closet = fbs::networking::socket::shop::closet;

namespace {

using Lines = flatbuffers::Vector<flatbuffers::Offset<fbs::shop::ClosetShopItem>>;

// An absent vector reads as an empty list, so callers cannot tell the two apart.
std::vector<ClosetItemPtr> Read(const Lines* lines) {
    std::vector<ClosetItemPtr> items;
    if (!lines)
        return items;
    items.reserve(lines->size());
    for (const fbs::shop::ClosetShopItem* line : *lines) {
        // The try block sits inside the loop so that one bad line costs only itself: three lines
        // with a bad second one give two items. Exceptions of other types still end the read.
        try {
            items.push_back(std::make_shared<ClosetItem>(*line));
        } catch (const ProtocolException& error) {
            Log::Warning(std::string("Skipping a closet line: ") + error.what());
        }
    }
    return items;
}

}  // namespace

ClosetShopItemsResponse::ClosetShopItemsResponse(const closet::GetClosetShopItemsResponse& fbs)
    : _items(Read(fbs.items())), _nextPageId(fbs.last_page() ? fbs.last_page()->str() : std::string()) {}

std::vector<ClosetItemPtr> ReadCartPrices(const closet::GetCartPricesResponse& fbs) {
    return Read(fbs.items());
}

void UpdateCartFrom(std::span<const ClosetItemPtr> cart, std::span<const ClosetItemPtr> serverCart) {
    // The first server entry of a key wins.
    std::unordered_map<ItemKey, const ClosetItem*, ItemKeyHash> byKey;
    // The map borrows raw pointers, which is fine because the server cart outlives this call.
    // Entries of both carts must not be null.
    for (const ClosetItemPtr& entry : serverCart)
        byKey.try_emplace(entry->Key(), entry.get());
    for (const ClosetItemPtr& entry : cart) {
        const auto it = byKey.find(entry->Key());
        // Passing null is how an entry learns that the server dropped it; the entry itself stays
        // in the cart.
        entry->UpdateForCart(it == byKey.end() ? nullptr : it->second);
    }
}

BuyClosetCartResponse::BuyClosetCartResponse(const closet::BuyClosetCartResponse& fbs)
    : _result(fbs.result()) {
    // The success record is looked at first, so an error record sent beside it is ignored. With
    // neither, the cart stays empty and the source None.
    if (const auto* success = fbs.success()) {
        _cart = Read(success->cart());
        _source = CartSource::Success;
    } else if (const auto* error = fbs.error()) {
        _cart = Read(error->updated_cart());
        _source = CartSource::UpdatedCart;
    }
}

BuyClosetCartResponse::BuyClosetCartResponse(BuyClosetCartResult result, std::vector<ClosetItemPtr> cart,
                                             CartSource source)
    : _result(result), _cart(std::move(cart)), _source(source) {}

// The span points into this response's cart and must not outlive it. Verdict and source must
// agree: a Success verdict with an updated cart gives an empty span.
std::span<const ClosetItemPtr> BuyClosetCartResponse::BoughtItems() const {
    if (_result != BuyClosetCartResult::Success || _source != CartSource::Success)
        return {};
    return _cart;
}

}  // namespace ql::Closet
