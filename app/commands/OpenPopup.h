#pragma once

#include "app/commands/PopupViewRoute.h"

namespace ql {

// Asks the executor to open View as a popup.
class OpenPopup final : public PopupViewRoute {
public:
    using PopupViewRoute::PopupViewRoute;
};

}  // namespace ql
