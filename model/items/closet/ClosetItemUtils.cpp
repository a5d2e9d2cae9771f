/*
 * Turns what an avatar wears into closet entries by looking up each worn thing's descriptor in a
 * cache. GetOwnedClosetItems does the lookups and fixes the order of the result, and
 * GetInspectorItems strips its entries down to plain items. The asynchronous variant first has the
 * provider load the ids listed by GetOwnedDescriptorIds, then runs the synchronous one against the
 * same provider's cache. The id list must therefore cover whatever the lookups ask for: an id left
 * out there is not loaded, and its entry silently drops out of the result.
 */
#include "model/items/closet/ClosetItemUtils.h"

#include "core/async/AsyncTask.h"
#include "core/modules/Module.h"
#include "model/items/CharacterDescriptor.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorProviders.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/ProfileBackground.h"
#include "model/users/User.h"
#include "protocol/Models_generated.h"

namespace ql::Closet {

namespace {

// The user's background when it is a picture rather than a palette colour.
const ProfileBackground* RemoteBackground(const User* user) {
    // The returned pointer is borrowed and the caller must not delete it; null stands for no user,
    // no background or one that is not remote.
    if (!user)
        return nullptr;
    const auto& background = user->GetProfileBackground();
    return background && background->IsRemote() ? background.get() : nullptr;
}

// Wraps an item with no price, no previous price and no grab id, and with the non-fungible and
// marketplace flags off. Without a price such an entry cannot go into a purchase.
ClosetItemPtr Unpriced(GameItem item, std::optional<int32_t> colorId, bool ownedOverride) {
    return std::make_shared<ClosetItem>(std::move(item), nullptr, std::nullopt, nullptr, colorId, false,
                                        false, ownedOverride);
}

}  // namespace

// Appends clothing, then pet, then emote, then background, so at most three entries follow the
// clothing. With two listed pieces, no pet and an emote, the emote is at index 2.
std::vector<ClosetItemPtr> ClosetItemUtils::GetOwnedClosetItems(
    const Outfit* outfit, const std::string& emoteId, const User* user, bool ownedOverride,
    const ICachedDescriptorProvider& descriptorProvider) {
    const ICachedDescriptorProvider* provider = &descriptorProvider;
    std::vector<ClosetItemPtr> items;
    if (outfit) {
        for (const ClothingEntity& entity : outfit->Clothing()) {
            std::shared_ptr<const ClothingDescriptor> descriptor;
            // The order of the tests matters: the id is dereferenced only once it is known to be
            // set, and the exclusion rule reads the descriptor that the lookup has just filled in.
            if (!entity.DescriptorId() ||
                !CachedDescriptorLookups::TryGetDescriptor(provider, *entity.DescriptorId(), descriptor) ||
                ShouldExcludeClosetItem(*descriptor))
                continue;
            items.push_back(Unpriced(GameItem(entity, descriptor), entity.GetColorId().Raw, ownedOverride));
        }
        // The pet, emote and background pass false for the override, so their ownership is left to
        // the inventory even when the caller overrides the clothing.
        if (const auto& pet = outfit->Pet()) {
            std::shared_ptr<const CharacterDescriptor> descriptor;
            if (CachedDescriptorLookups::TryGetDescriptor(provider, pet->DescriptorId(), descriptor))
                items.push_back(Unpriced(GameItem(*pet, descriptor), std::nullopt, false));
        }
    }
    if (!emoteId.empty()) {
        std::shared_ptr<const EmoteDescriptor> descriptor;
        if (CachedDescriptorLookups::TryGetDescriptor(provider, emoteId, descriptor))
            items.push_back(Unpriced(GameItem(descriptor, false, 1), std::nullopt, false));
    }
    if (const ProfileBackground* background = RemoteBackground(user)) {
        std::shared_ptr<const ProfileBackground> held;
        // The lookup serves only as a gate here. The entry is built from the user's own
        // background, and the cached one is not used further.
        if (CachedDescriptorLookups::TryGetDescriptor(provider, background->Id(), held))
            items.push_back(Unpriced(GameItem(*background), std::nullopt, false));
    }
    return items;
}

std::vector<GameItem> ClosetItemUtils::GetInspectorItems(
    const Outfit* outfit, const std::string& emoteId, const User* user,
    const ICachedDescriptorProvider& descriptorProvider) {
    std::vector<GameItem> items;
    for (const ClosetItemPtr& entry : GetOwnedClosetItems(outfit, emoteId, user, false, descriptorProvider))
        items.push_back(entry->GetItem());
    return items;
}

std::shared_ptr<AsyncTask<std::vector<GameItem>>> ClosetItemUtils::GetInspectorItemsAsync(
    std::shared_ptr<const Outfit> outfit, std::string emoteId, std::shared_ptr<const User> user) {
    const auto provider = Module<>::Get<IDescriptorProvider>();
    // The cast of a null provider is null too, so the one check below covers both a provider that
    // is not loaded and one without a cache.
    auto cached = std::dynamic_pointer_cast<ICachedDescriptorProvider>(provider);
    if (!cached)
        throw base::InvalidOperationException("The descriptor provider has no cache to read");
    // The ids must be gathered before the arguments are moved into the continuation, which leaves
    // the local pointers null.
    auto ids = GetOwnedDescriptorIds(outfit.get(), emoteId, user.get());
    // The continuation owns the outfit, the user and the cache, which keeps them alive until the
    // load ends. It ignores the loaded list and reads the cache again, so a descriptor the load
    // could not supply costs just its own entry.
    return provider->LoadDescriptors(std::move(ids), &IsDescriptorOf<IItemDescriptor>)
        ->ThenReturnOnMain([outfit = std::move(outfit), emoteId = std::move(emoteId), user = std::move(user),
                            cached = std::move(cached)](const DescriptorList&) {
            return GetInspectorItems(outfit.get(), emoteId, user.get(), *cached);
        });
}

// Collects ids without removing duplicates. Clothing cannot be filtered here, because the
// exclusion rule needs the descriptor that is still to be loaded. A new kind of entry in
// GetOwnedClosetItems needs its id added here as well.
std::vector<std::string> ClosetItemUtils::GetOwnedDescriptorIds(const Outfit* outfit,
                                                                const std::string& emoteId,
                                                                const User* user) {
    std::vector<std::string> ids;
    if (outfit) {
        for (const ClothingEntity& entity : outfit->Clothing())
            if (entity.DescriptorId())
                ids.push_back(*entity.DescriptorId());
        if (const auto& pet = outfit->Pet())
            ids.push_back(pet->DescriptorId());
    }
    if (!emoteId.empty())
        ids.push_back(emoteId);
    if (const ProfileBackground* background = RemoteBackground(user))
        ids.push_back(background->Id());
    return ids;
}

// Either condition is enough: a body piece is left out even if it requires ownership.
bool ClosetItemUtils::ShouldExcludeClosetItem(const ClothingDescriptor& descriptor) {
    return descriptor.ClothingType() == fbs::clothing::ClothingType::Body || !descriptor.RequiresOwnership();
}

}  // namespace ql::Closet
