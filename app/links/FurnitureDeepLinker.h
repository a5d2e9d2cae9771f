#pragma once

#include <memory>

namespace ql {

class Entity;

// What a tap on furniture opens: a tip jar opens its own tip-jar link.
class FurnitureDeepLinker {
public:
    // True when the entity is a tip jar and its link was handed over; false
    // for any other entity, or none.
    static bool DeepLink(const std::shared_ptr<Entity>& entity);
};

}  // namespace ql
