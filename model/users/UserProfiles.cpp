/*
 * Fetches and changes profiles over the loaded session. The three ways to ask for a full profile
 * meet in RequestProfileAsync, which takes an id or a name and may also refresh a user object the
 * caller already holds. Answers that bring item descriptors pass them on before the profile object
 * is built from the same answer. In each request the strings and nested tables are written first,
 * then the request table, and the builder is moved into the send last.
 */
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/AsyncContext.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/Item.h"
#include "model/items/ProfileBackground.h"
#include "model/users/MiniProfile.h"
#include "model/users/Pose.h"
#include "model/users/ProfileSettings.h"
#include "model/users/UserManager.h"
#include "model/users/UserProfile.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace user_socket = fbs::networking::socket::user;

// Raises the same error as a profile built without its status, so callers see one kind of failure.
[[noreturn]] void NoValue() {
    throw base::InvalidOperationException("Nullable object must have a value.");
}

std::shared_ptr<Session> LoadedSession() {
    return RequireLoadedSession("the profile request cannot be sent");
}

// A template because the full and the mini profile answers are separate types that both carry
// descriptors.
template <class Response>
void PrepopulateDescriptors(const Response& response) {
    DescriptorPrepopulation::PrepopulateLoaded(response.descriptors());
}

// A null offset leaves the field out of the table, so the server can tell "not given" from an
// empty text.
flatbuffers::Offset<flatbuffers::String> OptionalString(flatbuffers::FlatBufferBuilder& builder,
                                                        const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

}  // namespace

// A plain function and not a coroutine, so a null user throws at the call itself and not when the
// task is awaited.
base::Task<std::shared_ptr<UserProfile>> UserManager::GetUserProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                          std::shared_ptr<User> user) {
    if (!user)
        throw base::ArgumentNullException(base::Parameter{"user"});
    // Copied out before the user is moved in the next call. Arguments are evaluated in no fixed
    // order, so reading the id there could touch a pointer that was already moved from.
    auto id = user->Id();
    return RequestProfileAsync(std::move(ctx), std::move(id), std::nullopt, std::move(user));
}

base::Task<std::shared_ptr<UserProfile>> UserManager::GetUserProfileByIdAsync(
    std::shared_ptr<AsyncContext> ctx, std::string userId) {
    // No user object is at hand to refresh, hence the null.
    return RequestProfileAsync(std::move(ctx), std::move(userId), std::nullopt, nullptr);
}

base::Task<std::shared_ptr<UserProfile>> UserManager::GetUserProfileByNameAsync(
    std::shared_ptr<AsyncContext> ctx, std::string username) {
    return RequestProfileAsync(std::move(ctx), std::nullopt, std::move(username), nullptr);
}

// Sends the one request behind the three public calls. They fill in either the id or the name, and
// the other stays out of the request. A given user is updated from the answer, and the profile
// returned is a new object.
base::Task<std::shared_ptr<UserProfile>> UserManager::RequestProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                          std::optional<std::string> userId,
                                                                          std::optional<std::string> username,
                                                                          std::shared_ptr<User> update) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto idText = OptionalString(*builder, userId);
    const auto nameText = OptionalString(*builder, username);
    const auto request = user_socket::CreateGetUserProfileRequest(*builder, idText, nameText);
    const auto response =
        co_await session->SendAsync<user_socket::GetUserProfileRequest, user_socket::GetUserProfileResponse>(
            std::move(ctx), std::move(builder), request);
    // Comes before the profile is read, so that the descriptors sent along are handed over by the
    // time the objects below are built.
    PrepopulateDescriptors(*response);
    const auto* profile = response->profile();
    // The status is checked here as well as in the profile's constructor because the update below
    // dereferences it first.
    if (!profile || !profile->user_status())
        NoValue();
    if (update)
        update->Update(*profile->user_status(), true);
    // Passes this manager on, so the profile does not have to look for the loaded one.
    co_return std::make_shared<UserProfile>(*profile, *this);
}

base::Task<std::shared_ptr<MiniProfile>> UserManager::GetMiniProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                          std::shared_ptr<User> user) {
    if (!user)
        throw base::ArgumentNullException(base::Parameter{"user"});
    // Hands the work to the overload that takes an id. Unlike GetUserProfileAsync, it does not
    // update the given user itself.
    return GetMiniProfileAsync(std::move(ctx), user->Id());
}

base::Task<std::shared_ptr<MiniProfile>> UserManager::GetMiniProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                          std::string userId) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_socket::CreateGetMiniProfileRequest(*builder, builder->CreateString(userId));
    const auto response =
        co_await session->SendAsync<user_socket::GetMiniProfileRequest, user_socket::GetMiniProfileResponse>(
            std::move(ctx), std::move(builder), request);
    PrepopulateDescriptors(*response);
    co_return std::make_shared<MiniProfile>(*response, *this);
}

// Sends the settings and the pose as one request and returns the profile the server answers with,
// or null when the answer holds none.
base::Task<std::shared_ptr<UserProfile>> UserManager::UpdateProfile(std::shared_ptr<AsyncContext> ctx,
                                                                    ProfileSettings settings,
                                                                    std::optional<Pose> pose) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto bio = OptionalString(*builder, settings.Bio());
    // Without a pose the offset is null and the field is left out of the request.
    const auto poseTable = pose ? pose->Serialize(*builder) : flatbuffers::Offset<fbs::user::Pose>();
    std::vector<flatbuffers::Offset<fbs::user::SocialLink>> links;
    links.reserve(settings.SocialLinks().size());
    for (const auto& link : settings.SocialLinks())
        links.push_back(link.Serialize(*builder));
    // Written even when there are no links, so the request then carries an empty list and not a
    // missing one.
    const auto linkVector = builder->CreateVector(links);
    const auto displayName = OptionalString(*builder, settings.DisplayName());
    // From here until Finish the table is open. Whatever needs a string, a vector or another table
    // must be written above, since FlatBuffers forbids nesting; the calls below store just values
    // and finished offsets.
    user_socket::UpdateProfileRequestBuilder request(*builder);
    request.add_bio(bio);
    request.add_hide_newsfeed(settings.HideNewsfeed());
    request.add_online_privacy(settings.OnlinePrivacy());
    request.add_current_room_privacy(settings.RoomPrivacy());
    request.add_hide_country(settings.HideCountry());
    request.add_pose(poseTable);
    request.add_social_links(linkVector);
    request.add_display_name(displayName);
    request.add_hide_wishlist(settings.HideWishlist());
    const auto offset = request.Finish();
    const auto response =
        co_await session->SendAsync<user_socket::UpdateProfileRequest, user_socket::UpdateProfileResponse>(
            std::move(ctx), std::move(builder), offset);
    const auto* profile = response->profile();
    // A missing profile is an accepted answer here, while RequestProfileAsync throws for it. A
    // profile that is present must still carry its status, or the constructor throws.
    co_return profile ? std::make_shared<UserProfile>(*profile, *this) : nullptr;
}

// Sends the item's descriptor id and its account-bound flag as the new background. The answer is
// awaited, so a failed send reaches the caller, but its content is not used.
base::Task<> UserManager::UpdateProfileBackgroundAsync(std::shared_ptr<const ProfileBackgroundItem> item,
                                                       bool overrideHomeBackground) {
    if (!item)
        throw base::ArgumentNullException(base::Parameter{"item"});
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    // The inner string is finished before this table starts, and this table before the request
    // that holds it.
    const auto background = fbs::profileBackground::CreateProfileBackground(
        *builder, builder->CreateString(item->DescriptorId()), item->IsAccountBound());
    const auto request =
        user_socket::CreateSetProfileBackgroundRequest(*builder, background, overrideHomeBackground);
    co_await session
        ->SendAsync<user_socket::SetProfileBackgroundRequest, user_socket::SetProfileBackgroundResponse>(
            AsyncContext::Current(), std::move(builder), request);
}

}  // namespace ql
