#pragma once

#include <cstdint>

#include "model/items/GameItem.h"

namespace fbs::item {
struct GameItemProbability;
}

namespace ql {

// One line of published odds: an item and its chance,
// Probability / Denominator.
class GameItemProbability {
public:
    // ProtocolException when the record has no item.
    explicit GameItemProbability(const fbs::item::GameItemProbability& fbs);
    GameItemProbability(GameItem item, uint32_t probability, uint32_t denominator);

    const GameItem& Item() const { return _item; }
    uint32_t Probability() const { return _probability; }
    uint32_t Denominator() const { return _denominator; }

private:
    GameItem _item;
    uint32_t _probability = 0;
    uint32_t _denominator = 100;
};

}  // namespace ql
