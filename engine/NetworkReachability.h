#pragma once

#include <atomic>
#include <cstdint>

namespace ql::engine {

enum class NetworkReachability : std::int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// The engine's view of internet reachability. A headless desktop engine has
// no platform probe, so it reads as reachable over the local network until
// someone (a platform layer, a test) sets it. Any thread; needs no running
// engine.
class Network {
public:
    static NetworkReachability InternetReachability() {
        return s_reachability.load(std::memory_order_acquire);
    }
    static void SetInternetReachability(NetworkReachability value) {
        s_reachability.store(value, std::memory_order_release);
    }

private:
    static inline std::atomic<NetworkReachability> s_reachability{
        NetworkReachability::ReachableViaLocalAreaNetwork};
};

}  // namespace ql::engine
