#pragma once

#include <cstdint>
#include <string>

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
    // The chance as a decimal in the current culture, with one digit fewer
    // than the denominator has, and never fewer than two: 25/100 "0.25",
    // 1/1000 "0.001", 3/7 "0.43". A denominator of 0 is a chance of 0.
    std::string Formatted() const;

private:
    GameItem _item;
    uint32_t _probability = 0;
    uint32_t _denominator = 100;
};

}  // namespace ql
