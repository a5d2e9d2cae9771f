#pragma once

#include <optional>
#include <string>

#include "base/TaskFwd.h"

namespace ql {

// The native plug-in bridge, a module that may be absent (desktop builds
// have none). Implementations answer from any thread.
class INativePluginManager {
public:
    virtual ~INativePluginManager() = default;

    // Whether the platform reports network reachability to the bridge.
    virtual bool TracksNetworkReachability() const = 0;
    // The last reported reachability. Throws InvalidOperationException
    // "Attempted to check if network is reachable when network reachability
    // is not being tracked." when TracksNetworkReachability is false.
    virtual bool IsNetworkReachable() const = 0;

    // What the platform knows of the user's region, for the client's
    // metadata; a bridge that knows nothing answers none (and 0 hours).
    // The store's country may need a round trip to the platform.
    virtual std::optional<std::string> NetworkCountryCode() const { return std::nullopt; }
    virtual base::Task<std::optional<std::string>> StoreCountryCodeAsync() const;
    virtual std::optional<std::string> GetUserTimezoneName() const { return std::nullopt; }
    virtual int GetUserTimezoneOffsetInHours() const { return 0; }
};

}  // namespace ql
