#pragma once

#include <cstdint>

#include "app/links/Entity.h"
#include "core/content/ObjectId.h"

namespace ql {

// The kind of a furniture item as its descriptor names it; only the kinds
// the app's own code tests are named.
enum class FurnitureType : std::int32_t { Tipjar = 15 };

// A furniture item in a room: the kind its descriptor names and the id of
// this placed object.
class Furniture : public Entity {
public:
    Furniture(ql::FurnitureType furnitureType, ql::ObjectId objectId)
        : FurnitureType(furnitureType), ObjectId(objectId) {}

    const ql::FurnitureType FurnitureType;
    const ql::ObjectId ObjectId;
};

}  // namespace ql
