#include "model/users/SocialGraphSteps.h"

#include "base/Exceptions.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/Item.h"
#include "net/Session.h"

namespace ql::social_graph {

void NoValue() {
    throw base::InvalidOperationException("Nullable object must have a value.");
}

std::shared_ptr<Session> RequireSession() {
    auto session = Session::Instance();
    if (!session)
        throw base::InvalidOperationException(
            "The session is not loaded; nothing can be asked of the server.");
    return session;
}

void Prepopulate(const Descriptors* descriptors) {
    DescriptorPrepopulation::PrepopulateLoaded(descriptors);
}

}  // namespace ql::social_graph
