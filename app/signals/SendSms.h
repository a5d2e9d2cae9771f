#pragma once

#include <optional>
#include <string>

namespace ql {

// Signal payload: compose a text message.
struct SendSms {
    std::optional<std::string> PhoneNumber;
    std::optional<std::string> Message;
};

}  // namespace ql
