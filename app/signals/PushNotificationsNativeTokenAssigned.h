#pragma once

#include <optional>
#include <string>

namespace ql {

// Signal payload: the platform assigned a push token.
struct PushNotificationsNativeTokenAssigned {
    std::optional<std::string> Token;
};

}  // namespace ql
