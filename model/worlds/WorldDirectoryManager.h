#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInterfaces.h"
#include "model/worlds/WorldPages.h"

namespace fbs::world {
enum class LikeStatus : uint8_t;
}

namespace ql {

class AsyncContext;

// The client's gateway to the world service outside of playing: the
// directory's pages and the follows and ratings of a world. It keeps
// nothing: every call sends one request and converts its answer, and paging
// is the caller's. A failed send fails the task with the session's
// exception, and then nothing is converted or raised.
//
// Threading: main thread, inside asynchronous contexts. Lifetime: a module
// without state or listeners.
class WorldDirectoryManager final : public Module<WorldDirectoryManager>, public IModule {
public:
    using Interfaces = ModuleInterfaces<WorldDirectoryManager>;

    // The featured directory asks for the server's own page size.
    static constexpr int32_t FeaturedPageSize = -1;

    base::Task<WorldsPage> GetFeaturedWorldsAsync(std::shared_ptr<AsyncContext> ctx, int32_t page);
    // A page of one section; its Sections are empty.
    base::Task<WorldsPage> GetWorldsAsync(std::shared_ptr<AsyncContext> ctx, std::string sectionId, int32_t page,
                                          int32_t pageSize);
    // Raises FollowedWorldsUpdate once the server accepted.
    base::Task<> FollowWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId, bool follow);
    // Raises nothing: the screen that rated raises WorldRatingUpdate.
    base::Task<> LikeWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId, fbs::world::LikeStatus like);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;
};

}  // namespace ql
