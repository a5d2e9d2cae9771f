#pragma once

#include <memory>

namespace ql {

class Entity;

// Signal payload: the claim action of an indicator over a room entity was chosen.
struct UserGrabClaimIndicatorAction {
    std::shared_ptr<ql::Entity> Entity;
};

}  // namespace ql
