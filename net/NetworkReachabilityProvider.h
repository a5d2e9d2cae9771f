#pragma once

namespace ql {

// Whether the network can be reached right now: the native plug-in bridge's
// answer when it is loaded and tracks reachability, otherwise anything but
// "not reachable" in the engine's state. Any thread.
class NetworkReachabilityProvider {
public:
    static bool IsNetworkReachable();
};

}  // namespace ql
