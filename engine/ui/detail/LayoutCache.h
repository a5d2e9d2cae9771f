#pragma once

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

// The sizes one layout pass measured an element at, so a nested auto size
// is not measured again for every ancestor that asks.
struct VisualElement::LayoutCache {
    static constexpr int kEntries = 4;
    struct Entry {
        float width, height, cbWidth;
        Vector2 result;
    };
    Entry entries[kEntries]{};
    int count = 0;
    int next = 0;
    uint32_t generation = 0;
};

}  // namespace ql::engine
