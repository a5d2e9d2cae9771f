/*
 * Answers descriptor lookups from a shared store and loads the rest from the server in batches. A
 * load the store cannot answer is queued with a pending task; the worker loop drains the queue,
 * fetches the ids on a main-thread context, stores the answer and then looks each request up to
 * complete or fail its task. The session signals switch the registration flag, which decides
 * whether loads are queued at all, and start or stop the worker. Store and sender sit in one
 * object that the worker co-owns, so a running pass does not depend on the module's lifetime.
 */
#include "model/items/DescriptorManager.h"

#include <flatbuffers/flatbuffers.h>

#include <utility>

#include "app/networking/MissingDescriptorException.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/async/AsyncTaskManager.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/GameItemDescriptor.h"
#include "model/items/IDescriptorRequestSender.h"
#include "model/items/IItemDescriptor.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "model/items/SessionDescriptorRequestSender.h"
#include "model/items/detail/DescriptorStore.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Models_generated.h"
#include "protocol/ServerMessage.h"
#include "protocol/User_generated.h"

namespace ql {

namespace user = fbs::networking::socket::user;
using DescriptorsTask = AsyncTask<DescriptorList>;

struct detail::DescriptorManagerShared {
    detail::DescriptorStore store;

    // Returns a share and not a reference, so a batch being sent keeps its sender alive while
    // SetSender replaces it.
    std::shared_ptr<IDescriptorRequestSender> Sender() const {
        std::lock_guard lock(senderMutex);
        return sender;
    }
    void SetSender(std::shared_ptr<IDescriptorRequestSender> value) {
        std::lock_guard lock(senderMutex);
        sender = std::move(value);
    }

private:
    mutable std::mutex senderMutex;
    std::shared_ptr<IDescriptorRequestSender> sender;
};

namespace {

// For the worker's lookups: a queued request carries no match, and LoadDescriptors applies the
// caller's match later, to the completed task.
bool AcceptAny(const IItemDescriptor&) {
    return true;
}

// One descriptor per currency but the custom one, under its name.
DescriptorList BuiltInCurrencies() {
    DescriptorList currencies;
    for (const auto type : fbs::item::EnumValuesCurrencyType())
        if (type != fbs::item::CurrencyType::CustomCurrency)
            currencies.push_back(std::make_shared<const CurrencyDescriptor>(type));
    return currencies;
}

// The manager's lookup: in the registration flow the built-in tables answer
// first, when they hold every id.
bool TryGetInternal(const detail::DescriptorStore& store, std::span<const std::string> ids,
                    DescriptorMatch match, DescriptorList* found, std::vector<std::string>* unanswered) {
    if (store.IsRegistrationFlow.load(std::memory_order_acquire)) {
        if (const auto registration = RegistrationDescriptorManager::Instance()) {
            DescriptorList builtIn;
            // The built-in tables count only when they answer everything. Asked for {a, b} while
            // they hold only a, their list is dropped and the store must answer both; the two
            // sources are never merged. When they do answer, unanswered is left untouched.
            if (registration->TryGetDescriptors(ids, match, builtIn)) {
                if (found)
                    *found = std::move(builtIn);
                return true;
            }
        }
    }
    return store.TryGet(ids, match, found, unanswered);
}

void PostResult(const std::shared_ptr<DescriptorsTask>& task, DescriptorList descriptors) {
    // The lambda is mutable so that the list can be moved out of its capture instead of copied.
    AsyncTaskManager::WorkerThreadDispatcher()->Enqueue(
        [task, descriptors = std::move(descriptors)]() mutable { task->SetResult(std::move(descriptors)); });
}

void PostFailure(const std::shared_ptr<DescriptorsTask>& task, std::exception_ptr error) {
    AsyncTaskManager::WorkerThreadDispatcher()->Enqueue([task, error] { task->SetException(error); });
}

// Sends one request on a context of the main thread, where the session
// sends, and converts the answer there. A failure of the exchange is
// carried out of that context, whose run would otherwise swallow it.
base::Task<std::vector<GameItemDescriptor>> FetchDescriptors(AsyncContext::Ptr caller,
                                                             std::shared_ptr<IDescriptorRequestSender> sender,
                                                             std::vector<std::string> ids) {
    struct Outcome {
        std::vector<GameItemDescriptor> pairs;
        std::exception_ptr error;
    };
    // Shared with the inner coroutine, so its writes still have a valid target if this frame is
    // gone first.
    auto outcome = std::make_shared<Outcome>();
    auto fetch = Async::Run([outcome, sender, ids = std::move(ids)](AsyncContext::Ptr ctx) -> base::Task<> {
        try {
            if (!sender)
                throw base::InvalidOperationException(
                    "There is no session to send descriptor requests through.");
            // FlatBuffers allows no nested building, so the strings are finished first, then the
            // vector of their offsets, then the request table that refers to it.
            PooledBuilder builder = FlatBufferBuilderPool::Get();
            std::vector<flatbuffers::Offset<flatbuffers::String>> strings;
            strings.reserve(ids.size());
            for (const auto& id : ids)
                strings.push_back(builder->CreateString(id));
            const auto vector = builder->CreateVector(strings);
            const auto request = user::CreateGetDescriptorsRequest(*builder, vector);
            const TableView<user::GetDescriptorsResponse> response =
                co_await sender->SendAsync(ctx, std::move(builder), request);
            // A response without a descriptors vector is an empty answer and not an error: pairs
            // stays empty and the ids go on to MarkMissing.
            if (response && response->descriptors()) {
                outcome->pairs.reserve(response->descriptors()->size());
                for (const auto* entry : *response->descriptors())
                    outcome->pairs.emplace_back(entry);
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await AsyncContext::Wait(fetch);
    // Checked before the stored error, so a cancelled worker reports the cancellation even when
    // the exchange failed too.
    caller->ThrowIfCancelled();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(outcome->pairs);
}

// Serves one drained batch with one exchange. Once the store is filled each request is judged
// alone, so an absent id fails the requests that name it and leaves the others to complete. An
// exception before that fails the whole batch, and nothing is queued again.
base::Task<> ExecuteLoadRequestsAsync(AsyncContext::Ptr ctx,
                                      std::shared_ptr<detail::DescriptorManagerShared> shared,
                                      std::vector<DescriptorLoadRequest> requests) {
    auto& store = shared->store;
    std::exception_ptr failure;
    try {
        // Sent even when empty: the answer is what completes the requests.
        std::vector<std::string> ids = store.IdsToLoad(requests);
        // ids is passed as a copy because MarkMissing needs it afterwards. The sender is read for
        // each batch, so a replacement takes effect with the next one.
        std::vector<GameItemDescriptor> pairs = co_await FetchDescriptors(ctx, shared->Sender(), ids);
        DescriptorList stored;
        for (const auto& pair : pairs) {
            // A pair whose union named no kind we know carries no descriptor.
            if (pair.Descriptor())
                stored.push_back(pair.Descriptor());
            // Dependencies join the same list, so they are cached too, and an asked id that came
            // back only as a dependency is part of what MarkMissing receives.
            for (const auto& dependency : pair.Dependencies())
                if (dependency)
                    stored.push_back(dependency);
        }
        // Must come before the lookups below, which read the store and not the answer.
        store.Store(stored);
        for (const auto& id : store.MarkMissing(ids, stored))
            Log::Warning("DescriptorManager.ExecuteLoadRequestsAsync: Descriptor not found = " + id);
        for (auto& request : requests) {
            DescriptorList found;
            std::vector<std::string> unanswered;
            if (TryGetInternal(store, request.DescriptorIds, &AcceptAny, &found, &unanswered))
                PostResult(request.Task, std::move(found));
            else
                PostFailure(request.Task, std::make_exception_ptr(MissingDescriptorException(unanswered)));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only through the catch, as the normal path has returned. A cancellation lands here
    // too, so the waiting callers get an exception instead of a task that stays pending.
    for (auto& request : requests)
        PostFailure(request.Task, failure);
}

base::Task<> LoadDescriptorsThread(AsyncContext::Ptr ctx,
                                   std::shared_ptr<detail::DescriptorManagerShared> shared) {
    for (;;) {
        ctx->ThrowIfCancelled();
        std::vector<DescriptorLoadRequest> batch = shared->store.DrainQueue();
        if (!batch.empty())
            co_await ExecuteLoadRequestsAsync(ctx, shared, std::move(batch));
        // A cancel during the exchange ends the loop here, without one more delay.
        if (ctx->IsCancelled())
            co_return;
        // Counted from the end of a pass: if an exchange takes 400 ms, the next drain comes about
        // 650 ms after the last one. Loads queued in between share the next request.
        co_await ctx->Delay(DescriptorManager::LoadIntervalMilliseconds);
    }
}

}  // namespace

// The currencies are not put in the store here; ClearCache does that, and LoadAsync calls it.
DescriptorManager::DescriptorManager() : _shared(std::make_shared<detail::DescriptorManagerShared>()) {
    _shared->SetSender(std::make_shared<SessionDescriptorRequestSender>());
}

DescriptorManager::~DescriptorManager() {
    AsyncContext::Cancel(_loadThreadContext);
}

DescriptorListTask DescriptorManager::LoadDescriptors(std::vector<std::string> descriptorIds,
                                                      DescriptorMatch match) {
    auto& store = _shared->store;
    DescriptorList found;
    if (store.IsRegistrationFlow.load(std::memory_order_acquire)) {
        // An unanswered lookup completes the task with an empty list and does not fail it;
        // DescriptorLoads::LoadDescriptor turns that into MissingDescriptorException.
        if (!TryGetInternal(store, descriptorIds, match, &found, nullptr))
            found.clear();
        return DescriptorsTask::Completed(std::move(found));
    }
    // Staleness is tested first, because a held but stale descriptor has to be asked for again:
    // one such id sends the whole list to the queue.
    if (!store.AnyInvalidated(descriptorIds) && TryGetInternal(store, descriptorIds, match, &found, nullptr))
        return DescriptorsTask::Completed(std::move(found));
    auto pending = DescriptorsTask::Pending();
    store.Enqueue(DescriptorLoadRequest{std::move(descriptorIds), pending});
    // The worker accepts descriptors of any kind, so the match is applied here. Those it rejects
    // are left out without an error: three ids with one of another kind give two entries, so
    // positions need not line up with the ids asked for.
    return pending->ThenReturn([match](const DescriptorList& all) {
        DescriptorList typed;
        typed.reserve(all.size());
        for (const auto& descriptor : all)
            if (descriptor && match(*descriptor))
                typed.push_back(descriptor);
        return typed;
    });
}

void DescriptorManager::ClearCache() {
    // Starts over from the built-in currencies, which are made locally and need no server.
    _shared->store.Reset(BuiltInCurrencies());
}

bool DescriptorManager::IsDescriptorMissing(std::string_view descriptorId) const {
    return _shared->store.IsMissing(descriptorId);
}

void DescriptorManager::Prepopulate(const DescriptorList& descriptors) {
    // The store is filled before the check below, so it keeps the descriptors even when this
    // method throws.
    _shared->store.Store(descriptors);
    // In the registration flow the built-in tables get the same objects.
    if (_shared->store.IsRegistrationFlow.load(std::memory_order_acquire)) {
        const auto registration = RegistrationDescriptorManager::Instance();
        if (!registration)
            throw base::InvalidOperationException(
                "RegistrationDescriptorManager must be loaded while the descriptor manager is in the "
                "registration flow.");
        registration->Prepopulate(descriptors);
    }
}

bool DescriptorManager::TryGetDescriptors(std::span<const std::string> descriptorIds, DescriptorMatch match,
                                          DescriptorList& descriptors) const {
    if (TryGetInternal(_shared->store, descriptorIds, match, &descriptors, nullptr))
        return true;
    // Empties whatever a failed lookup left behind, so the caller does not take a partial list for
    // an answer.
    descriptors.clear();
    return false;
}

bool DescriptorManager::TryGetDescriptor(const std::string& descriptorId, DescriptorMatch match,
                                         DescriptorPtr& descriptor) const {
    descriptor = nullptr;
    // The registration flow asks the built-in tables first: the list path.
    if (_shared->store.IsRegistrationFlow.load(std::memory_order_acquire))
        return ICachedDescriptorProvider::TryGetDescriptor(descriptorId, match, descriptor);
    return _shared->store.TryGetOne(descriptorId, match, descriptor);
}

bool DescriptorManager::TryGetDescriptorsInternal(std::span<const std::string> descriptorIds,
                                                  DescriptorMatch match, DescriptorList* descriptors,
                                                  std::vector<std::string>* unansweredIds) const {
    // Passes the lookup through as it is: unlike TryGetDescriptors, it does not empty descriptors
    // on failure.
    return TryGetInternal(_shared->store, descriptorIds, match, descriptors, unansweredIds);
}

bool DescriptorManager::IsInvalidated(std::string_view descriptorId) const {
    // In the registration flow no id counts as fresh, not even a held one; HoldsFresh gives the
    // matching false.
    if (_shared->store.IsRegistrationFlow.load(std::memory_order_acquire))
        return true;
    return _shared->store.IsInvalidated(descriptorId);
}

void DescriptorManager::SetRequestSender(std::shared_ptr<IDescriptorRequestSender> sender) {
    _shared->SetSender(std::move(sender));
}

bool DescriptorManager::HoldsFresh(std::string_view descriptorId) const {
    if (_shared->store.IsRegistrationFlow.load(std::memory_order_acquire))
        return false;
    return _shared->store.HoldsFresh(descriptorId);
}

// A nested class cannot be forward declared outside its enclosing class, so this wrapper lets the
// header hold the scan through a pointer to an incomplete type.
struct detail::DescriptorStoreScan {
    explicit DescriptorStoreScan(const DescriptorStore& store) : scan(store) {}
    DescriptorStore::FreshnessScan scan;
};

DescriptorManager::FreshnessScan::FreshnessScan(const DescriptorManager& manager) {
    // In the registration flow every wire descriptor is taken: no scan.
    if (!manager._shared->store.IsRegistrationFlow.load(std::memory_order_acquire))
        _scan = std::make_unique<detail::DescriptorStoreScan>(manager._shared->store);
}

// Defaulted here and not in the header, because unique_ptr needs the complete DescriptorStoreScan
// to delete it.
DescriptorManager::FreshnessScan::~FreshnessScan() = default;

bool DescriptorManager::FreshnessScan::HoldsFresh(std::string_view descriptorId) {
    return _scan && _scan->scan.HoldsFresh(descriptorId);
}

bool DescriptorManager::IsRegistrationFlow() const {
    return _shared->store.IsRegistrationFlow.load(std::memory_order_acquire);
}

bool DescriptorManager::IsLoadWorkerRunning() const {
    // Tells whether a context is held, not whether a pass is under way.
    return _loadThreadContext != nullptr;
}

base::Task<> DescriptorManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // The state is set before the listeners are added; raising the flag after them could undo what
    // a SessionBegin had just lowered.
    ClearCache();
    _shared->store.ClearQueue();
    _shared->store.IsRegistrationFlow.store(true, std::memory_order_release);
    Signal<>::AddListener<ServerMessage<user::DescriptorsUpdatedEvent>>(
        {this, &DescriptorManager::OnDescriptorsUpdated});
    Signal<>::AddListener<SessionBegin>({this, &DescriptorManager::OnSessionBegin});
    Signal<>::AddListener<SessionEnd>({this, &DescriptorManager::OnSessionEnd});
    co_return;
}

void DescriptorManager::Unload() {
    // The listeners go first, so a late SessionBegin cannot start a worker after the stop below.
    // Each removal names the same object and method as its registration in LoadAsync.
    Signal<>::RemoveListener<ServerMessage<user::DescriptorsUpdatedEvent>>(
        {this, &DescriptorManager::OnDescriptorsUpdated});
    Signal<>::RemoveListener<SessionBegin>({this, &DescriptorManager::OnSessionBegin});
    Signal<>::RemoveListener<SessionEnd>({this, &DescriptorManager::OnSessionEnd});
    StopLoadWorker();
}

void DescriptorManager::OnDescriptorsUpdated(const ServerMessage<user::DescriptorsUpdatedEvent>& message) {
    if (!message.Content || !message.Content->descriptor_ids())
        return;
    std::vector<std::string> ids;
    ids.reserve(message.Content->descriptor_ids()->size());
    // Copied into strings of their own, because the entries point into the message's buffer; a
    // null entry becomes an empty id.
    for (const auto* id : *message.Content->descriptor_ids())
        ids.emplace_back(id ? id->str() : std::string());
    _shared->store.Invalidate(ids);
}

void DescriptorManager::OnSessionBegin(const SessionBegin&) {
    // Lowered before the worker starts, so loads asked for in between are queued and wait for its
    // first pass. After a lost connection the context is still set, so no second worker is started
    // beside the first.
    _shared->store.IsRegistrationFlow.store(false, std::memory_order_release);
    if (!_loadThreadContext)
        StartLoadWorker();
}

void DescriptorManager::OnSessionEnd(const SessionEnd& signal) {
    // A lost connection keeps everything: batches fail until it is back.
    if (!signal.Logout())
        return;
    ClearCache();
    _shared->store.IsRegistrationFlow.store(true, std::memory_order_release);
    StopLoadWorker();
}

void DescriptorManager::StartLoadWorker() {
    // Captures the shared state and not this. The lambda is no coroutine itself: it hands shared
    // by value to LoadDescriptorsThread, whose frame then holds its own share once the lambda is
    // gone.
    _loadThreadContext = Async::RunInThread([shared = _shared](AsyncContext::Ptr ctx) -> base::Task<> {
        return LoadDescriptorsThread(ctx, shared);
    });
}

void DescriptorManager::StopLoadWorker() {
    AsyncContext::Cancel(_loadThreadContext);
}

}  // namespace ql
