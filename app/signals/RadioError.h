#pragma once

#include <optional>
#include <string>

namespace ql {

// Signal payload: the room radio failed.
struct RadioError {
    std::optional<std::string> Message;
};

}  // namespace ql
