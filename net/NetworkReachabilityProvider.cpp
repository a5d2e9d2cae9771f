/*
 * Answers the reachability question from the native bridge when it can, and otherwise from the
 * engine.
 */
#include "net/NetworkReachabilityProvider.h"

#include <memory>

#include "core/modules/Module.h"
#include "engine/NetworkReachability.h"
#include "platform/INativePluginManager.h"

namespace ql {

bool NetworkReachabilityProvider::IsNetworkReachable() {
    std::shared_ptr<INativePluginManager> plugins;
    // A loaded bridge that does not track reachability also falls through to the engine.
    if (Module<>::TryGet(plugins) && plugins->TracksNetworkReachability())
        return plugins->IsNetworkReachable();
    return engine::Network::InternetReachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace ql
