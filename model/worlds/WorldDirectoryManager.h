#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInterfaces.h"
#include "model/worlds/WorldPages.h"
#include "protocol/ServerMessage.h"

namespace fbs::world {
enum class LikeStatus : uint8_t;
}
namespace fbs::networking::socket::world {
struct SearchWorldsResponse;
}

namespace ql {

class AsyncContext;
class UserStatus;
class WorldProfile;
class WorldReleaseNotesPage;
class WorldReviews;

// The client's gateway to the world service outside of playing: the
// directory's pages, the follows, ratings and reviews of a world, its
// followers and release notes, and the worlds a user follows. It keeps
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
    // The answer as it came: the search screen converts what it shows.
    base::Task<TableView<fbs::networking::socket::world::SearchWorldsResponse>> SearchWorldsAsync(
        std::shared_ptr<AsyncContext> ctx, std::string search, int32_t page);
    // An answer without a profile fails with InvalidOperationException.
    base::Task<std::shared_ptr<WorldProfile>> GetWorldProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                   std::string worldId,
                                                                   std::optional<std::string> ownedRoomId);
    // Raises FollowedWorldsUpdate once the server accepted.
    base::Task<> FollowWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId, bool follow);
    // Raises nothing: the screen that rated raises WorldRatingUpdate.
    base::Task<> LikeWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId, fbs::world::LikeStatus like);

    // Once the server accepted, raises WorldReviewUpdate and then shows the
    // "review posted" (or "review updated") toast at once, past the queue.
    base::Task<> ReviewWorldAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId, std::string content,
                                  bool postToFeed);
    base::Task<> EditWorldReviewAsync(std::shared_ptr<AsyncContext> ctx, std::string worldId, std::string reviewId,
                                      std::string content);
    // Note the orders: reviews take the page before its size, release notes
    // and followed worlds the size before the page.
    base::Task<std::shared_ptr<WorldReviews>> GetWorldReviewsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                   std::string worldId, int32_t page,
                                                                   int32_t pageSize);
    // Pages of FollowersPageSize; the answer's descriptors are handed to the
    // descriptor cache first, so the users' items are known.
    base::Task<std::pair<std::vector<std::shared_ptr<UserStatus>>, bool>> GetWorldFollowersAsync(
        std::shared_ptr<AsyncContext> ctx, std::string worldId, int32_t page);
    // These two send within the calling code's current context.
    base::Task<std::shared_ptr<WorldReleaseNotesPage>> GetWorldReleaseNotesAsync(std::string worldId,
                                                                                int32_t pageSize, int32_t page);
    base::Task<FollowedWorldsResponse> GetWorldsFollowedByUserAsync(std::string userId, int32_t pageSize,
                                                                    int32_t page);

    static constexpr int32_t FollowersPageSize = 32;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;
};

}  // namespace ql
