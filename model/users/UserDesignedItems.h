#pragma once

#include <vector>

#include "model/items/GameItem.h"

namespace fbs::networking::socket::user {
struct GetCreatedItemsResponse;
struct UserDesignedItems;
}  // namespace fbs::networking::socket::user

namespace ql {

// A page of the items a user designed, in the server's order; none of them
// counts as won. Read-only.
class UserDesignedItems {
public:
    explicit UserDesignedItems(const fbs::networking::socket::user::UserDesignedItems& table);
    explicit UserDesignedItems(const fbs::networking::socket::user::GetCreatedItemsResponse& response);

    const std::vector<GameItem>& Items() const { return _items; }
    // Whether a next page exists.
    bool HasMore() const { return _hasMore; }

private:
    std::vector<GameItem> _items;
    bool _hasMore = false;
};

}  // namespace ql
