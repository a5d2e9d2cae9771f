#pragma once

#include <memory>

namespace ql {

class User;

// Signal payload: a user in the room was tapped.
struct RoomUserClicked {
    std::shared_ptr<ql::User> User;
};

}  // namespace ql
