#pragma once

#include "app/networking/LostConnection.h"

namespace ql {

// Signal payload: a lost connection was restored.
struct SessionConnectionRestored {
    ql::LostConnection LostConnection{};
};

}  // namespace ql
