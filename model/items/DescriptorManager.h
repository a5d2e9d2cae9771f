#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/items/DescriptorProviders.h"

namespace fbs::networking::socket::user {
struct DescriptorsUpdatedEvent;
}

namespace ql {

class AsyncContext;
class IDescriptorRequestSender;
struct SessionBegin;
struct SessionEnd;
template <class T>
struct ServerMessage;

namespace detail {
struct DescriptorManagerShared;
struct DescriptorStoreScan;
}  // namespace detail

// The application's descriptor cache and loader, registered as the
// descriptor provider. Lookups answer from what is held; loads of ids it
// lacks (or holds stale) queue for a worker that, 250 ms after its previous
// pass, sends them in one GetDescriptorsRequest. Ids the server leaves out
// are remembered as missing; a DescriptorsUpdatedEvent marks held ones
// stale.
//
// Until the first session begins, and again after a logout, it is in the
// registration flow: it never asks the server, answers from the built-in
// tables of RegistrationDescriptorManager and its own cache, and copies what
// is pre-populated into both.
//
// Threading: lookups, loads and Prepopulate may come from any thread; the
// cache, the two id sets and the queue are guarded by one mutex held only
// around their own reads and writes. The worker runs on the pool; request
// tasks are completed through the worker-thread dispatcher. The signal
// handlers and the module steps run on the main thread.
class DescriptorManager final : public Module<DescriptorManager>,
                                public IModule,
                                public IDescriptorProvider,
                                public ICachedDescriptorProvider {
public:
    using Interfaces = ModuleInterfaces<DescriptorManager, IDescriptorProvider, ICachedDescriptorProvider>;

    static constexpr int LoadIntervalMilliseconds = 250;

    DescriptorManager();
    ~DescriptorManager() override;

    // IDescriptorProvider.
    DescriptorListTask LoadDescriptors(std::vector<std::string> descriptorIds,
                                       DescriptorMatch match) override;
    void ClearCache() override;
    bool IsDescriptorMissing(std::string_view descriptorId) const override;

    // ICachedDescriptorProvider.
    void Prepopulate(const DescriptorList& descriptors) override;
    bool TryGetDescriptors(std::span<const std::string> descriptorIds, DescriptorMatch match,
                           DescriptorList& descriptors) const override;
    bool TryGetDescriptor(const std::string& descriptorId, DescriptorMatch match,
                          DescriptorPtr& descriptor) const override;
    bool IsInvalidated(std::string_view descriptorId) const override;

    // The lookup that also lists the distinct asked ids it could not answer
    // (known-missing ones among them).
    bool TryGetDescriptorsInternal(std::span<const std::string> descriptorIds, DescriptorMatch match,
                                   DescriptorList* descriptors,
                                   std::vector<std::string>* unansweredIds) const;

    // Where batches are sent: the loaded session unless replaced. Null:
    // batches fail as while the session cannot send.
    void SetRequestSender(std::shared_ptr<IDescriptorRequestSender> sender);

    // Whether the id and its linked chain are held and fresh, so a wire copy
    // need not replace them; never in the registration flow, where every
    // wire descriptor is taken.
    bool HoldsFresh(std::string_view descriptorId) const;
    // The same for the ids of one message, answered under one lock (taken
    // again now and then); the rule is read once, at the start.
    class FreshnessScan {
    public:
        explicit FreshnessScan(const DescriptorManager& manager);
        ~FreshnessScan();
        bool HoldsFresh(std::string_view descriptorId);

    private:
        std::unique_ptr<detail::DescriptorStoreScan> _scan;
    };

    bool IsRegistrationFlow() const;
    bool IsLoadWorkerRunning() const;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnDescriptorsUpdated(
        const ServerMessage<fbs::networking::socket::user::DescriptorsUpdatedEvent>& message);
    void OnSessionBegin(const SessionBegin& signal);
    void OnSessionEnd(const SessionEnd& signal);

    void StartLoadWorker();
    void StopLoadWorker();

    // What the load worker shares with the module.
    std::shared_ptr<detail::DescriptorManagerShared> _shared;
    // Started at the first session begin, cancelled at a logout or unload;
    // main thread only.
    std::shared_ptr<AsyncContext> _loadThreadContext;
};

}  // namespace ql
