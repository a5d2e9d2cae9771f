/*
 * Gives the social graph requests their common failure, session lookup and descriptor step.
 */
#include "model/users/SocialGraphSteps.h"

#include "base/Exceptions.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/Item.h"
#include "net/RequireSession.h"
#include "net/Session.h"

namespace ql::social_graph {

// Statuses and CachedUsers end up here on a null entry, so a damaged vector gives an exception and
// no partial list.
void NoValue() {
    throw base::InvalidOperationException("Nullable object must have a value.");
}

std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("nothing can be asked of the server");
}

void Prepopulate(const Descriptors* descriptors) {
    DescriptorPrepopulation::PrepopulateLoaded(descriptors);
}

}  // namespace ql::social_graph
