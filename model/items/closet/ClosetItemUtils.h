#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/items/closet/ClosetItem.h"

namespace ql {
template <class T>
class AsyncTask;
class ClothingDescriptor;
class ICachedDescriptorProvider;
class Outfit;
class User;
}  // namespace ql

namespace ql::Closet {

// What an avatar wears, as closet entries: the owned pieces of its outfit
// in outfit order, its pet, the emote it plays and its profile background.
// Entries whose descriptors the cache lacks are left out without an error;
// each call reads the cache anew. A null outfit or user contributes nothing.
class ClosetItemUtils {
public:
    // Body parts and pieces that need no owning give no entry, nor does a
    // plain colour background. The override applies to the clothing only.
    static std::vector<ClosetItemPtr> GetOwnedClosetItems(
        const Outfit* outfit, const std::string& emoteId, const User* user, bool ownedOverride,
        const ICachedDescriptorProvider& descriptorProvider);
    // The items of those entries, without the override.
    static std::vector<GameItem> GetInspectorItems(const Outfit* outfit, const std::string& emoteId,
                                                   const User* user,
                                                   const ICachedDescriptorProvider& descriptorProvider);
    // The same through the application's descriptor provider once it has
    // loaded every descriptor they need; completes on the main thread and
    // fails with the load's error. InvalidOperationException at once while
    // no descriptor provider is loaded.
    static std::shared_ptr<AsyncTask<std::vector<GameItem>>> GetInspectorItemsAsync(
        std::shared_ptr<const Outfit> outfit, std::string emoteId, std::shared_ptr<const User> user);

private:
    // Every id the entries may need, the clothing unfiltered.
    static std::vector<std::string> GetOwnedDescriptorIds(const Outfit* outfit, const std::string& emoteId,
                                                          const User* user);
    static bool ShouldExcludeClosetItem(const ClothingDescriptor& descriptor);
};

}  // namespace ql::Closet
