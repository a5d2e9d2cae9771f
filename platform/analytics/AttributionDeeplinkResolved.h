#pragma once

#include <optional>
#include <string>

namespace ql {

// Signal payload: the install-attribution service resolved a deferred deep
// link, the link a new install was made through. Passthrough is the text the
// link carried for the app (a referral link's code), none when it had none.
struct AttributionDeeplinkResolved {
    std::string DeeplinkUrl;
    std::optional<std::string> Passthrough;
};

}  // namespace ql
