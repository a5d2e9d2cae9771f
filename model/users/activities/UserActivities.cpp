// The user manager's activity list. Defined here rather than beside the
// other requests because its rows name worlds, and the users library sits
// below the world models.

#include <utility>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/AsyncContext.h"
#include "engine/Debug.h"
#include "model/users/UserManager.h"
#include "model/users/activities/ActivitiesResponse.h"
#include "model/users/activities/Activity.h"
#include "model/users/activities/PinnedActivity.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace user_socket = fbs::networking::socket::user;

std::shared_ptr<Session> LoadedSession() {
    return RequireLoadedSession("the activities cannot be requested");
}

}  // namespace

base::Task<ActivitiesResponse> UserManager::GetActivitiesAsync(std::shared_ptr<AsyncContext> ctx, int page) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_socket::CreateGetActivitiesRequestV2(*builder, page);
    const auto response =
        co_await session->SendAsync<user_socket::GetActivitiesRequestV2, user_socket::GetActivitiesResponseV2>(
            std::move(ctx), std::move(builder), request);

    ActivitiesResponse result;
    const auto* pinned = response->pinned_activities();
    const auto* activities = response->activities();
    result.PinnedActivities.reserve(pinned ? pinned->size() : 0);
    result.Activities.reserve(activities ? activities->size() : 0);
    // A pinned kind this client does not know, or one it cannot read, is
    // passed over alone: the rest of the page is still worth showing.
    if (pinned) {
        for (const auto* entry : *pinned) {
            try {
                result.PinnedActivities.push_back(PinnedActivities::From(*entry, *this));
            } catch (...) {
                engine::Debug::LogException(std::current_exception());
            }
        }
    }
    if (activities) {
        for (const auto* activity : *activities)
            result.Activities.push_back(std::make_shared<const Activity>(*activity, *this));
    }
    result.HasMore = response->has_more();
    co_return result;
}

}  // namespace ql
