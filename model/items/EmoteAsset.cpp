/*
 * Finds or loads the animation asset of an emote. A caller holding a descriptor gets the asset
 * from memory or asks the asset manager, which comes back through the loader set in Register. That
 * loader has only the emote id, so it loads the descriptor first and then the bundle of its asset
 * version. Register must therefore run before the first load through the manager.
 */
#include "model/items/EmoteAsset.h"

#include "core/content/AssetManager.h"
#include "core/content/AssetNotFoundException.h"
#include "core/content/IAssetManager.h"
#include "core/modules/Module.h"
#include "model/items/DescriptorLoads.h"
#include "model/items/EmoteDescriptor.h"

namespace ql {

void EmoteAsset::Register() {
    AssetManager::RegisterAssetClass<EmoteAsset>([](const std::string& url) { return LoadAsync(url); });
}

bool EmoteAsset::TryGet(const std::string& emoteId, std::shared_ptr<EmoteAsset>& asset) {
    // Cleared first, so the caller sees null even when no asset manager is registered.
    asset = nullptr;
    std::shared_ptr<IAssetManager> assets;
    return Module<>::TryGet(assets) && assets->TryGetAsset<EmoteAsset>(emoteId, asset);
}

std::shared_ptr<AsyncTask<std::shared_ptr<EmoteAsset>>> EmoteAsset::LoadAsync(
    const EmoteDescriptor& descriptor) {
    std::shared_ptr<EmoteAsset> loaded;
    if (TryGet(descriptor.Id(), loaded))
        return AsyncTask<std::shared_ptr<EmoteAsset>>::Completed(std::move(loaded));
    return Module<>::Get<IAssetManager>()->LoadAssetAsync<EmoteAsset>(descriptor.Id());
}

std::shared_ptr<AsyncTask<std::shared_ptr<Asset>>> EmoteAsset::LoadAsync(const std::string& url) {
    using AssetTask = AsyncTask<std::shared_ptr<Asset>>;
    std::shared_ptr<IDescriptorProvider> provider;
    if (!Module<>::TryGet(provider))
        return AssetTask::Failed(std::make_exception_ptr(AssetNotFoundException(AssetType::Emote, url)));
    // The recovery sits before the bundle step, so only a failed descriptor load turns into
    // AssetNotFoundException; a bundle failure keeps its own error.
    return DescriptorLoads::LoadDescriptor<EmoteDescriptor>(*provider, url)
        ->RecoverExecute(
            [url](std::exception_ptr) -> std::shared_ptr<AsyncTask<std::shared_ptr<const EmoteDescriptor>>> {
                return AsyncTask<std::shared_ptr<const EmoteDescriptor>>::Failed(
                    std::make_exception_ptr(AssetNotFoundException(AssetType::Emote, url)));
            })
        ->ThenExecute([url](const std::shared_ptr<const EmoteDescriptor>& descriptor) {
            if (!descriptor)
                return AssetTask::Failed(
                    std::make_exception_ptr(AssetNotFoundException(AssetType::Emote, url)));
            // The descriptor stores the unsigned version as int32_t, and this cast restores the
            // original value.
            return Asset::LoadFromBundleAsync(AssetType::Emote, Attribute().Extension, descriptor->Id(),
                                              static_cast<uint32_t>(descriptor->AssetVersion()));
        });
}

}  // namespace ql
