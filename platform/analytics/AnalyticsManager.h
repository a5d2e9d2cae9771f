#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "platform/analytics/AnalyticsEvent.h"

namespace ql {

class IAnalyticsProvider;

// Where analytics events go: the module hands each event to the providers
// registered with it, in registration order. No provider is shipped in this
// build, so events are also written to the log at verbose level and kept in
// memory (at most MaxRecorded, the oldest dropped), whether or not the
// module is loaded, so the client's own code and its tests can see what
// would have been sent.
//
// Threading: any thread. The provider list and the record are each guarded
// by a lock that is released before a provider is called.
class AnalyticsManager final : public Module<AnalyticsManager>, public IModule {
public:
    // Selects the providers an event goes to; 0 is the default providers.
    using ProviderMask = std::uint32_t;

    struct RecordedEvent {
        std::string Name;
        AnalyticsEvent::Parameters Parameters;
        ProviderMask Providers = 0;
    };

    static constexpr std::size_t MaxRecorded = 256;

    // Every provider takes the default events; a mask names the providers
    // by their bit, so a provider also takes events whose mask has its bit.
    // Registering one provider twice keeps the first registration.
    void AddProvider(std::shared_ptr<IAnalyticsProvider> provider, ProviderMask mask = 0);
    void RemoveProvider(const std::shared_ptr<IAnalyticsProvider>& provider);

    // Sends to the loaded module's providers (none when no module is loaded).
    static void Log(const AnalyticsEvent& event, ProviderMask providers = 0);

    static std::vector<RecordedEvent> Recorded();
    static void ClearRecorded();

private:
    struct Registration {
        std::shared_ptr<IAnalyticsProvider> Provider;
        ProviderMask Mask = 0;
    };

    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    // Drops every provider.
    void Unload() override;

    void Send(const RecordedEvent& event);

    std::mutex _mutex;
    std::vector<Registration> _providers;
};

}  // namespace ql
