#pragma once

#include <vector>

#include "model/items/GameItem.h"
#include "protocol/Models_generated.h"

namespace ql::Shop::detail {

// One game item per record, none won; an absent vector gives an empty list.
inline std::vector<GameItem> ItemsOf(const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItem>>* records) {
    std::vector<GameItem> items;
    if (records) {
        items.reserve(records->size());
        for (const auto* record : *records)
            if (record)
                items.emplace_back(*record, false);
    }
    return items;
}

}  // namespace ql::Shop::detail
