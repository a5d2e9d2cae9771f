#pragma once

#include <utility>

#include "app/Appearance.h"
#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to set the app's appearance.
class ChangeAppearance final : public IAppCommand {
public:
    explicit ChangeAppearance(ql::Appearance appearance) : Appearance(appearance) {}

    const ql::Appearance Appearance;
};

}  // namespace ql
