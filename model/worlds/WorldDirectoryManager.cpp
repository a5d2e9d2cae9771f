#include "model/worlds/WorldDirectoryManager.h"

#include <utility>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/AsyncContext.h"
#include "model/users/UserManager.h"
#include "model/worlds/WorldDirectorySignals.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/World_generated.h"

namespace ql {

namespace {

namespace world_socket = fbs::networking::socket::world;

std::shared_ptr<Session> LoadedSession() {
    auto session = Session::Instance();
    if (!session)
        throw base::InvalidOperationException("The session is not loaded; the world request cannot be sent.");
    return session;
}

}  // namespace

base::Task<> WorldDirectoryManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    co_return;
}

void WorldDirectoryManager::Unload() {}

base::Task<WorldsPage> WorldDirectoryManager::GetFeaturedWorldsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                     int32_t page) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = world_socket::CreateGetFeaturedWorldsRequest(*builder, page, FeaturedPageSize);
    const auto answer =
        co_await session->SendAsync<world_socket::GetFeaturedWorldsRequest, world_socket::GetFeaturedWorldsResponse>(
            std::move(ctx), std::move(builder), request);
    co_return WorldsPage::From(*answer, *Module<>::Get<UserManager>());
}

base::Task<WorldsPage> WorldDirectoryManager::GetWorldsAsync(std::shared_ptr<AsyncContext> ctx, std::string sectionId,
                                                             int32_t page, int32_t pageSize) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto section = builder->CreateString(sectionId);
    const auto request = world_socket::CreateGetWorldsRequest(*builder, page, pageSize, section);
    const auto answer = co_await session->SendAsync<world_socket::GetWorldsRequest, world_socket::GetWorldsResponse>(
        std::move(ctx), std::move(builder), request);
    co_return WorldsPage::From(*answer, *Module<>::Get<UserManager>());
}

base::Task<> WorldDirectoryManager::FollowWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId,
                                                     bool follow) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto request = world_socket::CreateFollowWorldRequest(*builder, id, follow);
    co_await session->SendAsync<world_socket::FollowWorldRequest, world_socket::FollowWorldResponse>(
        std::move(ctx), std::move(builder), request);
    Signal<>::Dispatch(FollowedWorldsUpdate{std::move(worldId), follow});
}

base::Task<> WorldDirectoryManager::LikeWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId,
                                                   fbs::world::LikeStatus like) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto request = world_socket::CreateLikeWorldRequest(*builder, id, like);
    co_await session->SendAsync<world_socket::LikeWorldRequest, world_socket::LikeWorldResponse>(
        std::move(ctx), std::move(builder), request);
}

}  // namespace ql
