#pragma once

#include <memory>

namespace ql {

class Entity;

// Signal payload: an indicator over a room entity was tapped.
struct IndicatorTapped {
    std::shared_ptr<ql::Entity> Entity;
};

}  // namespace ql
