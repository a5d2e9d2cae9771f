#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to redeem a promo code. A code that came in a link was
// chosen by whoever wrote the link, not by the user: RequiresConfirmation is
// then set, and the executor asks the user before redeeming.
class RedeemPromoCode final : public IAppCommand {
public:
    explicit RedeemPromoCode(std::optional<std::string> code, bool requiresConfirmation = false)
        : Code(std::move(code)), RequiresConfirmation(requiresConfirmation) {}

    const std::optional<std::string> Code;
    const bool RequiresConfirmation;
};

}  // namespace ql
