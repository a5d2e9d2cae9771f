#pragma once

#include <optional>
#include <string>

namespace ql {

// Signal payload: show an alert notification.
struct AlertNotificationSignal {
    std::optional<std::string> Message;
};

}  // namespace ql
