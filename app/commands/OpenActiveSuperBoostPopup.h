#pragma once

#include <utility>

#include "app/commands/IAppCommand.h"
#include "base/DateTime.h"

namespace ql {

// Asks the executor to open the dialog of the active super boost with its
// remaining time.
class OpenActiveSuperBoostPopup final : public IAppCommand {
public:
    explicit OpenActiveSuperBoostPopup(base::DateTime expirationTime)
        : ExpirationTime(std::move(expirationTime)) {}

    const base::DateTime ExpirationTime;
};

}  // namespace ql
