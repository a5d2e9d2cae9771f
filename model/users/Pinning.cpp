/*
 * Sends pins and unpins to the server and answers which objects are pinned from two maps keyed by
 * kind. _pinnedObjects holds finished lists, _pinContexts the fetches still under way. A read
 * tries the first, then waits on the second, and only then starts a fetch, which enters itself in
 * the second map and moves its result to the first when done. Session signals empty these maps, so
 * code that resumes after a wait must look its entry up again.
 */
#include "model/users/Pinning.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {
namespace user_socket = fbs::networking::socket::user;
using ObjectPinType = user_socket::ObjectPinType;

std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("pins cannot be sent");
}
}  // namespace

PinningManager::PinningManager() = default;
PinningManager::~PinningManager() = default;

base::Task<> PinningManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    Signal<>::AddListener<SessionBegin>({this, &PinningManager::OnSessionBegin});
    Signal<>::AddListener<SessionEnd>({this, &PinningManager::OnSessionEnd});
    co_return;
}

// Each pair of object and method must match the one added in LoadAsync, or the signal would keep
// calling a manager that is gone.
void PinningManager::Unload() {
    Signal<>::RemoveListener<SessionEnd>({this, &PinningManager::OnSessionEnd});
    Signal<>::RemoveListener<SessionBegin>({this, &PinningManager::OnSessionBegin});
}

void PinningManager::OnSessionBegin(const SessionBegin&) {
    _pinnedObjects.clear();
}

void PinningManager::OnSessionEnd(const SessionEnd&) {
    _pinnedObjects.clear();
    // The map is emptied before the cancelling starts, so a fetch that resumes because of it finds
    // no record and stores nothing, and the loop walks a map nobody else can change. The clear()
    // is needed because a moved-from map has no guaranteed content.
    auto running = std::move(_pinContexts);
    _pinContexts.clear();
    for (auto& [type, context] : running)
        AsyncContext::Cancel(context);
}

base::Task<> PinningManager::PinObjectAsync(std::shared_ptr<AsyncContext> ctx, std::string objectId,
                                            ObjectPinType type, bool unpin,
                                            std::optional<std::string> parentId) {
    // Awaited first: a refused or failed request leaves by exception, before the list changes or
    // the signal goes out.
    co_await PinObjectInternalAsync(std::move(ctx), objectId, type, unpin, std::move(parentId));
    // A kind with no list yet keeps none: its next read asks the server,
    // whose answer already holds this change.
    if (const auto it = _pinnedObjects.find(type); it != _pinnedObjects.end()) {
        auto& ids = it->second;
        if (unpin)
            ids.erase(std::remove(ids.begin(), ids.end(), objectId), ids.end());
        else
            ids.push_back(objectId);
    }
    // Sent after the list is updated, so a listener that reads the pins at once sees the change;
    // it goes out even when the kind has no list.
    Signal<>::Dispatch(ItemPinStatusUpdated{});
}

base::Task<> PinningManager::PinObjectInternalAsync(std::shared_ptr<AsyncContext> ctx, std::string objectId,
                                                    ObjectPinType type, bool unpin,
                                                    std::optional<std::string> parentId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // FlatBuffers forbids creating a string while a table is being built, so both strings are made
    // before the request.
    const auto id = builder->CreateString(objectId);
    // Only a comment belongs to another object; the server reads a parent
    // of any other kind as a different pin.
    flatbuffers::Offset<flatbuffers::String> parent;
    if (type == ObjectPinType::Comment && parentId)
        parent = builder->CreateString(*parentId);
    // A parent left at its default offset is null, and the field is then omitted from the request.
    const auto request = user_socket::CreateSetObjectPinRequest(*builder, id, type, unpin, parent);
    co_await session->SendAsync<user_socket::SetObjectPinRequest, user_socket::SetObjectPinResponse>(
        std::move(ctx), std::move(builder), request);
}

base::Task<std::vector<std::string>> PinningManager::GetPinnedObjectsAsync(std::shared_ptr<AsyncContext>,
                                                                           ObjectPinType type) {
    if (const auto it = _pinnedObjects.find(type); it != _pinnedObjects.end())
        co_return it->second;
    if (const auto it = _pinContexts.find(type); it != _pinContexts.end()) {
        // A copy of the pointer keeps the context alive during the wait, although the map entry
        // may be erased meanwhile.
        const auto fetch = it->second;
        co_await AsyncContext::Wait(fetch);
        // Looked up anew because the map may have changed during the wait. If the session ended,
        // no list was stored and the reader gets an empty one.
        if (const auto cached = _pinnedObjects.find(type); cached != _pinnedObjects.end())
            co_return cached->second;
        co_return std::vector<std::string>();
    }
    co_return co_await FetchPinnedObjectsAsync(type);
}

base::Task<std::vector<std::string>> PinningManager::FetchPinnedObjectsAsync(ObjectPinType type) {
    // Shared between this coroutine and the running lambda, so it lives as long as either of them
    // needs it.
    auto result = std::make_shared<std::vector<std::string>>();
    const auto context = Async::Run([type, result](AsyncContext::Ptr ctx) -> base::Task<> {
        // Whatever goes wrong, the kind reads as empty for the session.
        try {
            // Inside the try, so a missing session also reads as an empty list instead of failing
            // the readers.
            const auto session = RequireSession();
            auto builder = FlatBufferBuilderPool::Get();
            const auto request = user_socket::CreateGetPinnedObjectsRequest(*builder, type);
            const auto response =
                co_await session
                    ->SendAsync<user_socket::GetPinnedObjectsRequest, user_socket::GetPinnedObjectsResponse>(
                        ctx, std::move(builder), request);
            // A response without the vector yields null, which is taken as no pins.
            if (const auto* items = response->items()) {
                result->reserve(items->size());
                for (const auto* item : *items)
                    result->push_back(item ? item->str() : std::string());
            }
        } catch (const std::exception&) {
            // Drops ids already collected, so a failure never leaves a partial list.
            result->clear();
        }
    });
    // Recorded before the wait below, so a second reader of the kind joins this fetch instead of
    // sending another request.
    _pinContexts[type] = context;
    co_await *context;
    // A session that ended under the fetch took its record; what it got
    // then belongs to no session and must not fill the next one's list.
    const auto it = _pinContexts.find(type);
    // Finding an entry is not enough: if the session ended and a new one began its own fetch of
    // the kind, the entry holds that other context and must be left alone.
    if (it != _pinContexts.end() && it->second == context) {
        _pinContexts.erase(it);
        _pinnedObjects[type] = *result;
    }
    co_return *result;
}

}  // namespace ql
