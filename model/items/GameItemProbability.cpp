/*
 * Pairs a prize with its odds and writes the fraction as text, taking the precision from the
 * denominator and the number format from the current culture.
 */
#include "model/items/GameItemProbability.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/globalization/CultureInfo.h"

#include "model/items/ItemRecords.h"
#include "protocol/Models_generated.h"

namespace ql {

GameItemProbability::GameItemProbability(const fbs::item::GameItemProbability& fbs)
    : _item(ItemRecords::PrizeOf(fbs), false),
      _probability(fbs.probability()),
      _denominator(fbs.denominator()) {}

GameItemProbability::GameItemProbability(GameItem item, uint32_t probability, uint32_t denominator)
    : _item(std::move(item)), _probability(probability), _denominator(denominator) {}

std::string GameItemProbability::Formatted() const {
    const uint32_t scale = std::max<uint32_t>(_denominator, 100);
    // The digits of scale less one: 1000 gives 3 decimals, while 7 is raised to 100 and gives 2.
    const int decimals = static_cast<int>(std::to_string(scale).size()) - 1;
    const double chance = _denominator == 0 ? 0.0 : static_cast<double>(_probability) / _denominator;
    const auto culture = CultureInfo::CurrentCulture();
    std::string text = culture->FormatNumber(chance, decimals);
    if (chance < 1000)
        return text;
    // Odds are written without digit grouping; the culture's separator is
    // what it puts between the thousands of 1000.
    const std::string thousand = culture->FormatNumber(1000, 0);
    // Cuts off the leading 1 and the three zeros: "1,000" leaves "," and "1000" leaves nothing.
    // The view points into thousand, which must outlive it.
    const std::string_view separator = std::string_view(thousand).substr(1, thousand.size() - 4);
    if (separator.empty())
        return text;
    // After an erase the next character stands at the same index, so the search resumes there.
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, at))
        text.erase(at, separator.size());
    return text;
}

}  // namespace ql
