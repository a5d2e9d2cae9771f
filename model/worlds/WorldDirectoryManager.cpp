/*
 * Sends the world directory's requests and turns their answers into model objects. The request
 * methods share one path: get the loaded session, take a pooled builder, write the strings, then
 * the table that refers to them, and give the builder away with the send. What follows the
 * co_await runs only when the send succeeded, which is why signals, toasts and conversions stand
 * there. Parameters are taken by value so that they live in the coroutine's frame across the wait.
 */
#include "model/worlds/WorldDirectoryManager.h"

#include <utility>

#include "app/commands/AppCommandScheduler.h"
#include "app/commands/ShowConfirmationToast.h"
#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/AsyncContext.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/Item.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "model/worlds/WorldDirectorySignals.h"
#include "model/worlds/WorldProfile.h"
#include "model/worlds/WorldReleaseNotes.h"
#include "model/worlds/WorldReview.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/World_generated.h"

namespace ql {

namespace {

namespace world_socket = fbs::networking::socket::world;

// Callers keep the returned pointer in a local, so the session object stays alive while their
// coroutine waits for the answer.
std::shared_ptr<Session> LoadedSession() {
    return RequireLoadedSession("the world request cannot be sent");
}

// Right after the review's signal, so the toast shows with the refreshed
// profile rather than behind whatever the queue holds.
void ShowToast(std::string text) {
    Module<>::Get<AppCommandScheduler>()->Execute(std::make_shared<ShowConfirmationToast>(std::move(text)));
}

}  // namespace

// The co_return makes this a coroutine that completes without waiting for anything.
base::Task<> WorldDirectoryManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    co_return;
}

// There is no state to drop, and a request still under way is not stopped from here.
void WorldDirectoryManager::Unload() {}

// With no string to write, the table is built straight away. The page number goes out as given,
// without a range check.
base::Task<WorldsPage> WorldDirectoryManager::GetFeaturedWorldsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                     int32_t page) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = world_socket::CreateGetFeaturedWorldsRequest(*builder, page, FeaturedPageSize);
    const auto answer =
        co_await session->SendAsync<world_socket::GetFeaturedWorldsRequest, world_socket::GetFeaturedWorldsResponse>(
            std::move(ctx), std::move(builder), request);
    // The user manager is looked up only now, after the wait, so no reference to it is held while
    // the request is under way.
    co_return WorldsPage::From(*answer, *Module<>::Get<UserManager>());
}

// The request takes the section last although this method takes it first: section "s", page 2,
// size 20 is written as 2, 20, "s". Page and size are both int32_t, so the compiler would not
// notice them swapped.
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

// The request has no page size, only the text and the page. An empty search is still written as a
// present, empty string. No user is looked up here, because nothing is converted.
base::Task<TableView<world_socket::SearchWorldsResponse>> WorldDirectoryManager::SearchWorldsAsync(
    std::shared_ptr<AsyncContext> ctx, std::string search, int32_t page) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto text = builder->CreateString(search);
    const auto request = world_socket::CreateSearchWorldsRequest(*builder, text, page);
    co_return co_await session->SendAsync<world_socket::SearchWorldsRequest, world_socket::SearchWorldsResponse>(
        std::move(ctx), std::move(builder), request);
}

// Only a none room id is left out of the request; one that is set but empty is sent as an empty
// string.
base::Task<std::shared_ptr<WorldProfile>> WorldDirectoryManager::GetWorldProfileAsync(
    std::shared_ptr<AsyncContext> ctx, std::string worldId, std::optional<std::string> ownedRoomId) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    // A none room id stays an absent field.
    const auto room = ownedRoomId ? builder->CreateString(*ownedRoomId) : flatbuffers::Offset<flatbuffers::String>();
    const auto request = world_socket::CreateGetWorldProfileRequest(*builder, id, room);
    const auto answer =
        co_await session->SendAsync<world_socket::GetWorldProfileRequest, world_socket::GetWorldProfileResponse>(
            std::move(ctx), std::move(builder), request);
    // FlatBuffers gives null for an absent table, so this check must come before the profile is
    // dereferenced below.
    if (!answer->profile())
        throw base::InvalidOperationException("The world profile answer carries no profile.");
    co_return std::make_shared<WorldProfile>(*answer->profile(), *Module<>::Get<UserManager>());
}

// CreateString copies the id into the buffer, so worldId itself is still whole after the send and
// can be moved into the signal. Unfollowing "w1" sends "w1" with false and then raises the update
// {"w1", false}.
base::Task<> WorldDirectoryManager::FollowWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId,
                                                     bool follow) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto request = world_socket::CreateFollowWorldRequest(*builder, id, follow);
    // The answer's content is not used; that the wait ends without an exception is what counts as
    // acceptance.
    co_await session->SendAsync<world_socket::FollowWorldRequest, world_socket::FollowWorldResponse>(
        std::move(ctx), std::move(builder), request);
    Signal<>::Dispatch(FollowedWorldsUpdate{std::move(worldId), follow});
}

// Only the server is told of the rating. WorldInfo entries already on screen keep their like and
// dislike counts until someone sets them or makes a Copy with new ones.
base::Task<> WorldDirectoryManager::LikeWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId,
                                                   fbs::world::LikeStatus like) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto request = world_socket::CreateLikeWorldRequest(*builder, id, like);
    co_await session->SendAsync<world_socket::LikeWorldRequest, world_socket::LikeWorldResponse>(
        std::move(ctx), std::move(builder), request);
}

base::Task<> WorldDirectoryManager::ReviewWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId,
                                                     std::string content, bool postToFeed) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto text = builder->CreateString(content);
    const auto request = world_socket::CreateReviewWorldRequest(*builder, id, text, postToFeed);
    co_await session->SendAsync<world_socket::ReviewWorldRequest, world_socket::ReviewWorldResponse>(
        std::move(ctx), std::move(builder), request);
    // This is the last use of worldId, which is moved away here. The signal carries neither the
    // text nor a review id, so a listener that wants the new review has to fetch it.
    Signal<>::Dispatch(WorldReviewUpdate{std::move(worldId)});
    ShowToast(Strings::review_posted.Format());
}

// The request names both the world and the review, but the signal afterwards names only the world.
// It is the same signal a new review raises, so listeners cannot tell an edit from a first post.
base::Task<> WorldDirectoryManager::EditWorldReviewAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId,
                                                         std::string reviewId, std::string content) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto world = builder->CreateString(worldId);
    const auto review = builder->CreateString(reviewId);
    const auto text = builder->CreateString(content);
    const auto request = world_socket::CreateEditWorldReviewRequest(*builder, world, review, text);
    co_await session->SendAsync<world_socket::EditWorldReviewRequest, world_socket::EditWorldReviewResponse>(
        std::move(ctx), std::move(builder), request);
    Signal<>::Dispatch(WorldReviewUpdate{std::move(worldId)});
    ShowToast(Strings::review_updated.Format());
}

// Page and size keep the same order here and in the request. The reviews are built from the answer
// alone, without the user manager.
base::Task<std::shared_ptr<WorldReviews>> WorldDirectoryManager::GetWorldReviewsAsync(
    std::shared_ptr<AsyncContext> ctx, std::string worldId, int32_t page, int32_t pageSize) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto request = world_socket::CreateGetWorldReviewsRequest(*builder, id, page, pageSize);
    const auto answer =
        co_await session->SendAsync<world_socket::GetWorldReviewsRequest, world_socket::GetWorldReviewsResponse>(
            std::move(ctx), std::move(builder), request);
    co_return std::make_shared<WorldReviews>(*answer);
}

base::Task<std::pair<std::vector<std::shared_ptr<UserStatus>>, bool>> WorldDirectoryManager::GetWorldFollowersAsync(
    std::shared_ptr<AsyncContext> ctx, std::string worldId, int32_t page) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto request = world_socket::CreateGetWorldFollowersRequest(*builder, id, page, FollowersPageSize);
    const auto answer =
        co_await session->SendAsync<world_socket::GetWorldFollowersRequest, world_socket::GetWorldFollowersResponse>(
            std::move(ctx), std::move(builder), request);
    // This has to stay ahead of the loop below, which builds the users' statuses.
    DescriptorPrepopulation::PrepopulateLoaded(answer->descriptors());
    auto& users = *Module<>::Get<UserManager>();
    std::vector<std::shared_ptr<UserStatus>> followers;
    // An absent list counts as no followers and gives an empty vector, not an error.
    if (const auto* result = answer->result()) {
        followers.reserve(result->size());
        for (const auto* status : *result)
            followers.push_back(std::make_shared<UserStatus>(*status, users));
    }
    // Whether more pages follow is the server's word and is not worked out from the number
    // received: 32 followers with has_more false are the end, and an empty page with has_more true
    // is passed on just so.
    co_return std::pair{std::move(followers), answer->has_more()};
}

// The size comes before the page here, but the request wants the page first, so the two change
// places below: a call with size 20 and page 3 writes 3, 20. Both are int32_t, so a mix-up would
// compile.
base::Task<std::shared_ptr<WorldReleaseNotesPage>> WorldDirectoryManager::GetWorldReleaseNotesAsync(
    std::string worldId, int32_t pageSize, int32_t page) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(worldId);
    const auto request = world_socket::CreateGetWorldReleaseNotesRequest(*builder, id, page, pageSize);
    // The current context is read while the send's arguments are formed, before this coroutine
    // suspends for the answer. Read after the wait, it might no longer be the caller's.
    const auto answer = co_await session->SendAsync<world_socket::GetWorldReleaseNotesRequest,
                                                    world_socket::GetWorldReleaseNotesResponse>(
        AsyncContext::Current(), std::move(builder), request);
    co_return std::make_shared<WorldReleaseNotesPage>(*answer);
}

// As with the release notes, size and page change places on the way into the request, and the user
// id goes last: user "u", size 20, page 0 is written as 0, 20, "u".
base::Task<FollowedWorldsResponse> WorldDirectoryManager::GetWorldsFollowedByUserAsync(std::string userId,
                                                                                      int32_t pageSize, int32_t page) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto user = builder->CreateString(userId);
    const auto request = world_socket::CreateGetFollowedWorldsRequestV2(*builder, page, pageSize, user);
    const auto answer = co_await session->SendAsync<world_socket::GetFollowedWorldsRequestV2,
                                                    world_socket::GetFollowedWorldsResponseV2>(
        AsyncContext::Current(), std::move(builder), request);
    co_return FollowedWorldsResponse::From(*answer, *Module<>::Get<UserManager>());
}

}  // namespace ql
