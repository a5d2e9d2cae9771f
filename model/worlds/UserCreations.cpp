/*
 * Turns one server answer into the record of what a user has made, and holds the request that
 * fetches it. FetchUserCreationsAsync sends the user's id, waits for the answer and passes it to
 * the constructor, which checks the required parts before it converts any of them. The manager
 * that sends the request also supplies the user objects for the converted worlds.
 */
#include "model/worlds/UserCreations.h"

#include <utility>
#include <vector>

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "model/users/UserDesignedItems.h"
#include "model/users/UserManager.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldPages.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/User_generated.h"
#include "protocol/World_generated.h"

namespace ql {

namespace user_socket = fbs::networking::socket::user;

UserCreations::UserCreations(const user_socket::GetUserCreationsResponse& response, UserManager& users) {
    if (!response.designed_items_content())
        throw base::InvalidOperationException("The creations answer carries no designed items.");
    // The rooms are not kept yet, but an answer without them is as broken
    // as one without items.
    if (!response.rooms_content())
        throw base::InvalidOperationException("The creations answer carries no rooms.");
    _designedItems = std::make_shared<const UserDesignedItems>(*response.designed_items_content());
    // A worlds part without a list still makes a row, an empty one; only a missing part leaves the
    // pointer null.
    if (const auto* worlds = response.worlds_content()) {
        WorldSection::Worlds infos;
        if (worlds->worlds()) {
            infos.reserve(worlds->worlds()->size());
            for (const fbs::world::WorldInfo* world : *worlds->worlds())
                infos.push_back(std::make_shared<WorldInfo>(*world, users));
        }
        _createdWorlds = std::make_shared<WorldSection>("creations", Strings::worlds.Format(), std::string(),
                                                        std::move(infos), fbs::world::WorldSectionType::HorizontalPages,
                                                        worlds->has_more());
    }
}

// A user-manager request defined here because its answer holds world
// listings, which sit above the users library.
base::Task<std::shared_ptr<UserCreations>> UserManager::FetchUserCreationsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                                std::string userId) {
    const auto session = RequireLoadedSession("the request cannot be sent");
    auto builder = FlatBufferBuilderPool::Get();
    // The string has to be finished before the request table is begun, since FlatBuffers cannot
    // build one inside the other.
    const auto id = builder->CreateString(userId);
    const auto request = user_socket::CreateGetUserCreationsRequest(*builder, id);
    const auto response =
        co_await session->SendAsync<user_socket::GetUserCreationsRequest, user_socket::GetUserCreationsResponse>(
            std::move(ctx), std::move(builder), request);
    // The coroutine uses the manager again after the wait, so the manager must outlive the
    // request. A malformed answer throws here and so fails the task.
    co_return std::make_shared<UserCreations>(*response, *this);
}

}  // namespace ql
