#pragma once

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
};

}  // namespace ql
