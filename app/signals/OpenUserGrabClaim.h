#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ql {

class IndicatorConfiguration;

// Signal payload: open the claim screen of a user-made prize draw.
struct OpenUserGrabClaim {
    std::optional<std::string> EntityId;
    std::shared_ptr<IndicatorConfiguration> Configuration;
};

}  // namespace ql
