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
#include "model/worlds/OwnedRoom.h"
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
class User;
class UserStatus;
class WorldInfo;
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

    // Owned rooms: rooms rented inside a world for gold. Create, renew and
    // cancel send within the calling code's current context and complete
    // with the room's entry as the server now has it; an answer without one
    // fails with InvalidOperationException, and then nothing is debited or
    // raised. A confirmed create or renew with a price above 0 lowers the
    // local gold balance by that price before its signal.

    // Raises OwnedRoomCreated. The moderators' ids are always sent, an empty
    // list when there are none.
    base::Task<std::shared_ptr<WorldInfo>> CreateOwnedRoomAsync(std::string worldId, std::string title,
                                                                std::string languageCode, int32_t maxUsers,
                                                                OwnedRoomAccess access,
                                                                std::vector<std::shared_ptr<User>> moderators,
                                                                int32_t price, std::string description,
                                                                bool requires18Plus);
    // Raises OwnedRoomDeleted.
    base::Task<> DeleteOwnedRoomAsync(std::shared_ptr<AsyncContext> ctx, std::string ownedRoomId);
    // Raises OwnedRoomSubscriptionUpdated with the renewed entry.
    base::Task<std::shared_ptr<WorldInfo>> RenewOwnedRoomAsync(std::string ownedRoomId, int32_t price);
    // Raises OwnedRoomSubscriptionUpdated; the wallet is left alone.
    base::Task<std::shared_ptr<WorldInfo>> CancelOwnedRoomAsync(std::string ownedRoomId);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;
};

}  // namespace ql
