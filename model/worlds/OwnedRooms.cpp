// The world directory's owned-room operations.

#include <utility>

#include "app/signals/OwnedRoomCreated.h"
#include "app/signals/OwnedRoomDeleted.h"
#include "app/signals/OwnedRoomSubscriptionUpdated.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/AsyncContext.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/CurrencyCost.h"
#include "model/users/User.h"
#include "model/users/UserManager.h"
#include "model/worlds/WorldDirectoryManager.h"
#include "model/worlds/WorldInfo.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/WorldRequests.h"
#include "protocol/World_generated.h"

namespace ql {

namespace {

// Every operation below calls this first, so without a session nothing is looked up, built or
// sent.
std::shared_ptr<Session> LoadedSession() {
    return RequireLoadedSession("the owned-room request cannot be sent");
}

// Converted before anything is debited or raised: an answer the client
// cannot read must not leave listeners refreshing for a room reported as
// failed, nor a wallet short for it.
template <class Response>
std::shared_ptr<WorldInfo> ConvertWorldInfo(const Response& answer, UserManager& users,
                                            const char* operation) {
    // The operation word completes the message: "creating" gives "The answer to creating an owned
    // room carries no world entry."
    if (!answer.world_info())
        throw base::InvalidOperationException(std::string("The answer to ") + operation +
                                              " an owned room carries no world entry.");
    return std::make_shared<WorldInfo>(*answer.world_info(), users);
}

// The wallet that pays, looked up before the request goes out, so that a
// missing module fails the call before the server takes any gold rather than
// after. None for a free operation, which never touches the wallet.
std::shared_ptr<InventoryManager> PayingInventory(int32_t price) {
    // A price of zero or less counts as free and gives null, which DebitGold then accepts as
    // nothing to do.
    return price > 0 ? Module<>::Get<InventoryManager>() : nullptr;
}

// Local only: the server has already taken the gold.
void DebitGold(const std::shared_ptr<InventoryManager>& inventory, int32_t price) {
    // The cost is added with its sign turned: a price of 500 adds -500 gold. The price test also
    // keeps a negative price from turning into a credit.
    if (inventory && price > 0)
        inventory->AddItem(CurrencyCost(CurrencyType::Gold, -price));
}

}  // namespace

// Gathers the arguments into one creation record, looks up the modules it will need, sends the
// request, and only then converts the answer, debits the wallet and raises the signal. An
// exception at any step skips all those after it, so a failed request neither debits nor signals.
base::Task<std::shared_ptr<WorldInfo>> WorldDirectoryManager::CreateOwnedRoomAsync(
    std::string worldId, std::string title, std::string languageCode, int32_t maxUsers,
    OwnedRoomAccess access, std::vector<std::shared_ptr<User>> moderators, int32_t price,
    std::string description, bool requires18Plus) {
    const auto session = LoadedSession();
    // The text arguments are moved into this record, so from here on they must be read from it and
    // not from the parameters.
    OwnedRoomCreation room;
    room.WorldId = std::move(worldId);
    room.Title = std::move(title);
    room.Language = std::move(languageCode);
    room.MaxUsers = maxUsers;
    room.Access = OwnedRoomAccessValue{access.All(), access.Friends(), access.Followers(), access.Crew()};
    room.ModeratorIds.reserve(moderators.size());
    // Only the ids travel, in the order given and with any duplicates kept.
    for (const auto& moderator : moderators)
        room.ModeratorIds.push_back(moderator->Id());
    // The price sent here is the same one debited locally once the answer is in.
    room.Price = price;
    room.Description = std::move(description);
    room.Requires18Plus = requires18Plus;
    // Looked up before sending, because converting the answer needs it: finding it missing
    // afterwards would fail the call for a room the server had already made.
    const auto users = Module<>::Get<UserManager>();
    const auto inventory = PayingInventory(price);
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = WorldRequests::CreateOwnedRoom(*builder, room);
    const auto answer =
        co_await session->SendAsync<world_fbs::CreateOwnedRoomRequest, world_fbs::CreateOwnedRoomResponse>(
            AsyncContext::Current(), std::move(builder), request);
    auto info = ConvertWorldInfo(*answer, *users, "creating");
    // Debited ahead of the signal, so that listeners run after the wallet has been charged.
    DebitGold(inventory, price);
    // The signal is raised without the new room; the caller gets that from the return value.
    Signal<>::Dispatch(OwnedRoomCreated{});
    co_return info;
}

// Uses the context the caller passes in, where the other operations here take the current one.
base::Task<> WorldDirectoryManager::DeleteOwnedRoomAsync(std::shared_ptr<AsyncContext> ctx,
                                                         std::string ownedRoomId) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = WorldRequests::DeleteOwnedRoom(*builder, ownedRoomId);
    co_await session->SendAsync<world_fbs::DeleteOwnedRoomRequest, world_fbs::DeleteOwnedRoomResponse>(
        std::move(ctx), std::move(builder), request);
    // Reached only when the await did not throw. The answer's content is not read, and the signal
    // is raised without the id of the deleted room.
    Signal<>::Dispatch(OwnedRoomDeleted{});
}

// Follows the same order as creating a room: modules first, then the request, the conversion, the
// debit and the signal. A renewal at price 0 leaves the wallet alone but still raises the signal.
base::Task<std::shared_ptr<WorldInfo>> WorldDirectoryManager::RenewOwnedRoomAsync(std::string ownedRoomId,
                                                                                  int32_t price) {
    const auto session = LoadedSession();
    const auto users = Module<>::Get<UserManager>();
    const auto inventory = PayingInventory(price);
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = WorldRequests::RenewOwnedRoom(*builder, ownedRoomId, price);
    const auto answer =
        co_await session->SendAsync<world_fbs::RenewOwnedRoomRequest, world_fbs::RenewOwnedRoomResponse>(
            AsyncContext::Current(), std::move(builder), request);
    auto info = ConvertWorldInfo(*answer, *users, "renewing");
    DebitGold(inventory, price);
    // The signal is built from the same shared entry that is returned, so listeners and the caller
    // see one object.
    Signal<>::Dispatch(OwnedRoomSubscriptionUpdated{info});
    co_return info;
}

// Takes no price and touches no wallet, so nothing is credited locally either.
base::Task<std::shared_ptr<WorldInfo>> WorldDirectoryManager::CancelOwnedRoomAsync(std::string ownedRoomId) {
    const auto session = LoadedSession();
    const auto users = Module<>::Get<UserManager>();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = WorldRequests::CancelOwnedRoom(*builder, ownedRoomId);
    const auto answer =
        co_await session->SendAsync<world_fbs::CancelOwnedRoomRequest, world_fbs::CancelOwnedRoomResponse>(
            AsyncContext::Current(), std::move(builder), request);
    auto info = ConvertWorldInfo(*answer, *users, "cancelling");
    // Renewing raises this same signal, so a listener has to look at the entry itself to tell the
    // two apart.
    Signal<>::Dispatch(OwnedRoomSubscriptionUpdated{info});
    co_return info;
}

}  // namespace ql
