#pragma once

namespace ql {

// A thing placed in a room: an avatar, a furniture item, a bot. The room
// scene derives its entities from it; the link code only tells them apart.
class Entity {
public:
    virtual ~Entity() = default;

protected:
    Entity() = default;
};

}  // namespace ql
