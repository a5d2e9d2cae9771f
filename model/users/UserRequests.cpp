/*
 * Turns calls on the user manager into FlatBuffers requests on the loaded session and reads the
 * answers into model objects. The methods share one order: require the session, take a pooled
 * builder, write strings and nested tables, write the request, then move the builder into the send
 * and await it. UseContainerAsync and FavoriteObjectAsync also change or announce client state,
 * and do so after the answer, so a failed request leaves that state alone. PreloadCurrencies sends
 * nothing: it collects the ids whose descriptors the username change loads before it reads prices.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/AppCommandScheduler.h"
#include "app/commands/ShowConfirmationToast.h"
#include "app/localization/Strings.h"
#include "app/signals/ItemFavoritedStatusChanged.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/AsyncContext.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/Containers.h"
#include "model/items/CurrencyCost.h"
#include "model/items/GameItem.h"
#include "model/items/GameItems.h"
#include "model/users/ContainerRewards.h"
#include "model/users/CurrentRoom.h"
#include "model/users/ExperienceInvite.h"
#include "model/users/GiftSent.h"
#include "model/users/ReportConfig.h"
#include "model/users/UserDesignedItems.h"
#include "model/users/UserManager.h"
#include "model/users/WidgetsConfiguration.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "platform/analytics/AnalyticsManager.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Room_generated.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace user_socket = fbs::networking::socket::user;
namespace room_socket = fbs::networking::socket::room;
namespace indicator = fbs::room::indicator;

// Gives the requests below one shared wording for a session that is not loaded.
std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("the request cannot be sent");
}

// No text gives a null offset, which leaves the field out of the request; an empty text is still
// written.
flatbuffers::Offset<flatbuffers::String> OptionalString(flatbuffers::FlatBufferBuilder& builder,
                                                        const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

}  // namespace

// Collects the currency ids of the prices present in either answer. Both pointers may be null, and
// the username calls pass one at a time. Duplicates stay in: a next and a full price in the same
// currency give that id twice. No price at all gives an empty list, for which the loader asks
// nothing.
std::vector<std::string> UserManager::PreloadCurrencies(const user_socket::GetChangeUsernameInfoResponse* change,
                                                        const user_socket::CheckChangeUsernameResponse* check) {
    std::vector<std::string> ids;
    if (change && change->next_change_price())
        ids.push_back(CurrencyCost(change->next_change_price()).CurrencyId());
    if (change && change->full_change_price())
        ids.push_back(CurrencyCost(change->full_change_price()).CurrencyId());
    if (check && check->change_price())
        ids.push_back(CurrencyCost(check->change_price()).CurrencyId());
    return ids;
}

// Opens a container, or sends it as a gift when a recipient is given, and returns what came out.
// The steps are ordered around the send: whatever can fail locally comes before it, and the
// inventory changes come after it.
base::Task<ContainerRewards> UserManager::UseContainerAsync(std::shared_ptr<const ContainerItem> item,
                                                            std::optional<std::string> giftToUserId) {
    if (!item)
        throw base::ArgumentNullException(base::Parameter{"item"});
    const auto session = RequireSession();
    // Required before the send, because once the server has used the container there must be an
    // inventory to record the result in.
    const auto inventory = InventoryManager::Instance();
    if (!inventory)
        throw base::InvalidOperationException("The inventory is not loaded; a container cannot be opened.");
    // Read before anything is sent, so a container whose descriptor is gone
    // fails here and not between the server's answer and the inventory.
    const auto descriptor = item->TypedDescriptor();
    // A missing descriptor counts as not a gift. The flag is kept because it is needed again after
    // the await, for the original items and for the analytics.
    const bool isGift = descriptor && descriptor->IsGift();
    // One value serves twice: it is written into the request and later names what to remove, so
    // the server and the inventory are told of the same item.
    const GameItem container(*item);

    auto builder = FlatBufferBuilderPool::Get();
    const auto containerOffset = container.Serialize(*builder);
    const auto recipient = OptionalString(*builder, giftToUserId);
    const auto request = user_socket::CreateUseContainerRequest(*builder, containerOffset, recipient);
    const auto response =
        co_await session->SendAsync<user_socket::UseContainerRequest, user_socket::UseContainerResponse>(
            AsyncContext::Current(), std::move(builder), request);

    ContainerRewards result;
    result.Rewards = ReadGameItems(response->rewards());
    // The list is optional; when it is absent PromptSell stays empty.
    if (const auto* promptSell = response->prompt_sell()) {
        result.PromptSell.reserve(promptSell->size());
        for (const flatbuffers::String* id : *promptSell)
            result.PromptSell.push_back(id->str());
    }
    std::vector<GameItem> originals;
    // The original items serve the gift's analytics event and nothing else here, so they are not
    // read for other containers.
    if (isGift)
        originals = ReadGameItems(response->original_items());

    // Reached after the answer has been read in full. If the send throws, the container stays in
    // the inventory and no rewards are added.
    inventory->RemoveItem(container);
    inventory->AddItems(result.Rewards);
    // Logged after the inventory is up to date, so the event describes a gift that has gone
    // through.
    if (isGift)
        AnalyticsManager::Log(GiftSent(*item, giftToUserId, originals, this));
    co_return result;
}

// Marks or unmarks an object as a favourite, then tells the rest of the client through a signal
// and shows the user a toast.
base::Task<> UserManager::FavoriteObjectAsync(std::string objectId, ObjectFavoriteType type, bool favorite) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(objectId);
    // The request's last field has the opposite sense of the parameter: favorite true is sent as
    // false, and false as true. The cast keeps the number of the type, so both enumerations must
    // give the same number to the same kind.
    const auto request = user_socket::CreateSetObjectFavoriteRequest(
        *builder, id, static_cast<user_socket::ObjectFavoriteType>(type), !favorite);
    co_await session->SendAsync<user_socket::SetObjectFavoriteRequest, user_socket::SetObjectFavoriteResponse>(
        AsyncContext::Current(), std::move(builder), request);
    // The id may be moved now, since its text was copied into the builder above and is not needed
    // again. The signal carries the parameter's own sense, not the inverted one from the request.
    Signal<>::Dispatch(ItemFavoritedStatusChanged{favorite, std::move(objectId), type});
    auto text = favorite ? Strings::added_to_your_favorites.Format() : Strings::removed_from_your_favorites.Format();
    // The toast is optional: without a scheduler the change and the signal still stand.
    if (const auto commands = AppCommandScheduler::Instance())
        commands->Execute(std::make_shared<ShowConfirmationToast>(std::move(text), false));
}

// Shows or clears the local user's status in the current room. The context parameter is unnamed
// because it is not used.
base::Task<> UserManager::SetUserIndicatorAsync(std::shared_ptr<AsyncContext>, indicator::UserStatusType status) {
    const auto roomId = CurrentRoom::InstanceId();
    // Without a local user or a room there is nobody to show the status for, so the call ends
    // quietly, before a session is even required.
    if (!_localUser || !roomId)
        co_return;
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    flatbuffers::Offset<indicator::Indicator> indicatorOffset;
    // Unknown means no status: the offset stays null and the event goes out without an indicator.
    // Any other value is wrapped twice, first as the status content and then as the indicator that
    // holds it.
    if (status != indicator::UserStatusType::Unknown) {
        const auto content = indicator::CreateUserStatusIndicator(*builder, status);
        indicatorOffset = indicator::CreateIndicator(*builder, indicator::AnyIndicatorContent::UserStatusIndicator,
                                                     content.Union());
    }
    // Written after the indicator and before the event, as no string may be started inside an open
    // table.
    const auto entity = builder->CreateString(_localUser->Id());
    const auto room = builder->CreateString(*roomId);
    const auto request = room_socket::CreateSetIndicatorEvent(*builder, indicatorOffset, entity, room);
    // This send names no response type, unlike the others here, so there is no answer to read.
    co_await session->SendAsync(std::move(builder), request);
}

// Asks the server for an invite to the given room address and returns its id.
base::Task<std::string> UserManager::CreateExperienceInvite(RoomAddress roomAddress) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto address = roomAddress.Serialize(*builder);
    const auto request = room_socket::CreateCreateExperienceInviteRequest(*builder, address);
    const auto response = co_await session->SendAsync<room_socket::CreateExperienceInviteRequest,
                                                      room_socket::CreateExperienceInviteResponse>(
        AsyncContext::Current(), std::move(builder), request);
    // An answer without an id gives an empty string and not an exception, so the caller has to
    // test for it.
    co_return response->invite_id() ? response->invite_id()->str() : std::string();
}

base::Task<std::shared_ptr<ExperienceInvite>> UserManager::GetExperienceInvite(std::string inviteId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(inviteId);
    const auto request = room_socket::CreateGetExperienceInviteRequest(*builder, id);
    const auto response =
        co_await session->SendAsync<room_socket::GetExperienceInviteRequest, room_socket::GetExperienceInviteResponse>(
            AsyncContext::Current(), std::move(builder), request);
    // An invite missing from the answer is reported as null; failures of the request itself arrive
    // as exceptions.
    if (!response->invite())
        co_return nullptr;
    co_return std::make_shared<ExperienceInvite>(*response->invite(), *this);
}

// Fetches the widgets of one category. The id is optional and is left out of the request when not
// given.
base::Task<std::shared_ptr<WidgetsConfiguration>> UserManager::GetVWWidgetsConfigurationAsync(
    user_socket::WidgetCategory category, std::optional<std::string> id) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto idOffset = OptionalString(*builder, id);
    const auto request = user_socket::CreateGetVWWidgetsRequest(*builder, category, idOffset);
    const auto response =
        co_await session->SendAsync<user_socket::GetVWWidgetsRequest, user_socket::GetVWWidgetsResponse>(
            AsyncContext::Current(), std::move(builder), request);
    co_return std::make_shared<WidgetsConfiguration>(*response);
}

base::Task<> UserManager::Report(std::shared_ptr<AsyncContext> ctx, ReportConfig config) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // The config writes the whole request table itself, so its offset goes straight to the send.
    const auto request = config.Serialize(*builder);
    co_await session->SendAsync<user_socket::ReportUserRequest, user_socket::ReportUserResponse>(
        std::move(ctx), std::move(builder), request);
}

// Sends a moderator's decision on a user. The user, the offense and the resolution are always
// written; the post, the comment, the explanation and the notes are left out when not given.
base::Task<> UserManager::ModerateAsync(std::shared_ptr<AsyncContext> ctx, std::string userId,
                                        std::optional<std::string> postId, std::optional<std::string> commentId,
                                        std::string offense, user_socket::ResolutionType resolution,
                                        std::optional<std::string> explanation, std::optional<std::string> notes) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // The six texts are written one after another before the request, which then refers to them by
    // offset.
    const auto offender = builder->CreateString(userId);
    const auto offenseOffset = builder->CreateString(offense);
    const auto post = OptionalString(*builder, postId);
    const auto comment = OptionalString(*builder, commentId);
    const auto explanationOffset = OptionalString(*builder, explanation);
    const auto notesOffset = OptionalString(*builder, notes);
    // The chat lines are evidence of a report, not of a moderator's
    // resolution, so the vector is never written.
    const auto request = user_socket::CreateModerateUserRequest(*builder, offender, offenseOffset, resolution, post,
                                                                comment, explanationOffset, notesOffset);
    // Awaited so that a refusal reaches the caller; the answer's content is not used.
    co_await session->SendAsync<user_socket::ModerateUserRequest, user_socket::ModerateUserResponse>(
        std::move(ctx), std::move(builder), request);
}

// Returns one page of a user's designed items for each call, despite the name. A caller that wants
// them all has to ask page by page, starting from 0.
base::Task<std::shared_ptr<UserDesignedItems>> UserManager::FetchAllUserDesignedItemsAsync(
    std::shared_ptr<AsyncContext> ctx, int page, std::string userId) {
    // Checked before the cast to unsigned below, where -1 would become 4294967295 and be sent as a
    // page number.
    if (page < 0)
        throw base::ArgumentOutOfRangeException("Designed items are paged from 0.", base::Parameter{"page"});
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(userId);
    const auto request = user_socket::CreateGetCreatedItemsRequest(*builder, id, static_cast<uint32_t>(page));
    const auto response =
        co_await session->SendAsync<user_socket::GetCreatedItemsRequest, user_socket::GetCreatedItemsResponse>(
            std::move(ctx), std::move(builder), request);
    co_return std::make_shared<UserDesignedItems>(*response);
}

// Asks the server to rename a character. Nothing is changed on the client here, so a caller that
// shows the name must refresh it once the task has completed.
base::Task<> UserManager::RenameCharacterAsync(std::string characterId, std::string newName) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto character = builder->CreateString(characterId);
    const auto name = builder->CreateString(newName);
    const auto request = user_socket::CreateRenameCharacterRequest(*builder, character, name);
    co_await session->SendAsync<user_socket::RenameCharacterRequest, user_socket::RenameCharacterResponse>(
        AsyncContext::Current(), std::move(builder), request);
}

}  // namespace ql
