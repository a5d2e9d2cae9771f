#pragma once

#include <memory>

namespace ql {

class Entity;

// Signal payload: the set-up action of an indicator over a room entity was chosen.
struct SetupIndicatorAction {
    std::shared_ptr<ql::Entity> Entity;
};

}  // namespace ql
