#pragma once

#include <memory>

namespace ql {

class Entity;

// Signal payload: the prize-draw action of an indicator over a room entity was chosen.
struct UserGrabIndicatorAction {
    std::shared_ptr<ql::Entity> Entity;
};

}  // namespace ql
