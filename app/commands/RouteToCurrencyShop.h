#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/CurrencyType.h"
#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the place where the currency is obtained: the
// token stores for room-boost and voice tokens, else the first shop page or
// prize draw the shop lists for it, else the custom currency's information.
class RouteToCurrencyShop final : public IAppCommand {
public:
    RouteToCurrencyShop(std::optional<ql::CurrencyType> currencyType,
                        std::optional<std::string> customCurrencyId)
        : CurrencyType(currencyType), CustomCurrencyId(std::move(customCurrencyId)) {}

    const std::optional<ql::CurrencyType> CurrencyType;
    const std::optional<std::string> CustomCurrencyId;
};

}  // namespace ql
