#pragma once

#include <flatbuffers/flatbuffers.h>

#include <vector>

#include "model/items/GameItem.h"

namespace ql {

// Every record of a wire list, in order; an absent list gives none.
std::vector<GameItem> ReadGameItems(const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItem>>* records,
                                    bool isWon = false);

}  // namespace ql
