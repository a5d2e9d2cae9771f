#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace fbs::networking::socket::user {
enum class ObjectPinType : int8_t;
}

namespace ql {

class AsyncContext;
struct SessionBegin;
struct SessionEnd;

// How the emote panel and the profile menus reach the pinning.
class IPinningManager {
public:
    using ObjectPinType = fbs::networking::socket::user::ObjectPinType;

    virtual ~IPinningManager() = default;

    // `unpin` false pins, true unpins. `parentId` is the post a comment is
    // pinned under; it is sent for comments only.
    virtual base::Task<> PinObjectAsync(std::shared_ptr<AsyncContext> ctx, std::string objectId,
                                        ObjectPinType type, bool unpin,
                                        std::optional<std::string> parentId) = 0;
    // The pinned ids of the kind, in the server's order followed by those
    // pinned since. The fetch runs in a context of its own: `ctx` is unused.
    virtual base::Task<std::vector<std::string>> GetPinnedObjectsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                       ObjectPinType type) = 0;
};

// Pins rooms, designed items, posts, comments, showcases and emotes to the
// signed-in user's profile and tells which of a kind are pinned. Each kind's
// list is fetched once per server session (readers during the fetch share
// it) and then kept in step with the pins and unpins made here. The server
// sets the limits and refuses with an error response.
//
// A fetch that fails is not reported: the kind reads as empty until the
// session begins or ends again.
//
// Threading: main thread only; no locks.
class PinningManager final : public Module<PinningManager>, public IModule, public IPinningManager {
public:
    using Interfaces = ModuleInterfaces<PinningManager, IPinningManager>;

    // Signal payload: a pin or unpin succeeded.
    struct ItemPinStatusUpdated {};

    PinningManager();
    ~PinningManager() override;

    // A failed send fails the task and leaves the lists as they were. A
    // kind that was never read stays unread: the next read fetches it.
    base::Task<> PinObjectAsync(std::shared_ptr<AsyncContext> ctx, std::string objectId, ObjectPinType type,
                                bool unpin, std::optional<std::string> parentId) override;
    base::Task<std::vector<std::string>> GetPinnedObjectsAsync(std::shared_ptr<AsyncContext> ctx,
                                                               ObjectPinType type) override;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionBegin(const SessionBegin& signal);
    void OnSessionEnd(const SessionEnd& signal);

    base::Task<> PinObjectInternalAsync(std::shared_ptr<AsyncContext> ctx, std::string objectId,
                                        ObjectPinType type, bool unpin, std::optional<std::string> parentId);
    base::Task<std::vector<std::string>> FetchPinnedObjectsAsync(ObjectPinType type);

    std::unordered_map<ObjectPinType, std::vector<std::string>> _pinnedObjects;
    // The fetch running for each kind.
    std::unordered_map<ObjectPinType, std::shared_ptr<AsyncContext>> _pinContexts;
};

}  // namespace ql
