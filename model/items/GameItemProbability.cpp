#include "model/items/GameItemProbability.h"

#include <utility>

#include "model/items/ItemRecords.h"
#include "protocol/Models_generated.h"

namespace ql {

GameItemProbability::GameItemProbability(const fbs::item::GameItemProbability& fbs)
    : _item(ItemRecords::PrizeOf(fbs), false),
      _probability(fbs.probability()),
      _denominator(fbs.denominator()) {}

GameItemProbability::GameItemProbability(GameItem item, uint32_t probability, uint32_t denominator)
    : _item(std::move(item)), _probability(probability), _denominator(denominator) {}

}  // namespace ql
