#include "model/users/UserDesignedItems.h"

#include "protocol/User_generated.h"

namespace ql {

namespace {

std::vector<GameItem> ItemsOf(const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItem>>* items) {
    std::vector<GameItem> result;
    if (!items)
        return result;
    result.reserve(items->size());
    for (const fbs::item::GameItem* item : *items)
        result.emplace_back(*item, false);
    return result;
}

}  // namespace

UserDesignedItems::UserDesignedItems(const fbs::networking::socket::user::UserDesignedItems& table)
    : _items(ItemsOf(table.items())), _hasMore(table.has_more()) {}

UserDesignedItems::UserDesignedItems(const fbs::networking::socket::user::GetCreatedItemsResponse& response)
    : _items(ItemsOf(response.items())), _hasMore(response.has_more()) {}

}  // namespace ql
