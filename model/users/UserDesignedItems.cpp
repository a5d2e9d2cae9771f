/*
 * Reads a page of designed items from either of two message types into the same list and flag, so
 * later code need not tell them apart.
 */
#include "model/users/UserDesignedItems.h"

#include "model/items/GameItems.h"
#include "protocol/User_generated.h"

namespace ql {

UserDesignedItems::UserDesignedItems(const fbs::networking::socket::user::UserDesignedItems& table)
    : _items(ReadGameItems(table.items())), _hasMore(table.has_more()) {}

UserDesignedItems::UserDesignedItems(const fbs::networking::socket::user::GetCreatedItemsResponse& response)
    : _items(ReadGameItems(response.items())), _hasMore(response.has_more()) {}

}  // namespace ql
