#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/content/CachedAsset.h"
#include "core/content/IAssetManager.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace ql {

// The asset module, registered under IAssetManager. An asset's identity is
// its asset type (prefix) and the 64-bit FNV-1a hash of its key; concurrent
// requests for one identity share one load, each caller holding one
// reference; an asset released by its last holder waits in a cache bounded
// by CacheSize (oldest released first out), unless it is larger than
// MaxCachedAssetSize, has no size, or its type does not cache.
//
// Asset classes are registered explicitly with RegisterAssetClass (in place
// of scanning code modules); the load step builds its tables from the
// classes registered so far, in registration order.
//
// Threading: one re-entrant lock guards the map, the cache and every entry;
// loaders, OnAfterLoad and disposal run outside it (disposal and OnAfterLoad
// on the main thread). Lifetime: entries hold their assets; the module lives
// for the process.
class AssetManager final : public Module<AssetManager>, public IModule, public IAssetManager {
public:
    using Interfaces = ModuleInterfaces<IAssetManager>;

    static constexpr int32_t DefaultCacheSize = 134217728;
    static constexpr int32_t DefaultMaxCachedAssetSize = 16777216;

    // Registers an asset class T (its static Attribute() names its asset
    // type) with its URL loader, if it has one. A class registered twice
    // keeps its first registration.
    template <class T>
    static void RegisterAssetClass(LoadFromUrlDelegate loadFromUrl = nullptr) {
        RegisterAssetClass(typeid(T), T::Attribute(), std::move(loadFromUrl));
    }
    static void RegisterAssetClass(std::type_index type, AssetAttribute attribute,
                                   LoadFromUrlDelegate loadFromUrl);

    static ObjectId GetObjectId(AssetType assetType, const std::string& url);

    // The built-in assets of the module asset, registered by the load step.
    void SetBuiltIn(std::vector<AssetPtr> builtIn) { _builtIn = std::move(builtIn); }

    int32_t CacheSize() const override;
    void SetCacheSize(int32_t bytes) override;
    int32_t MaxCachedAssetSize() const override;
    void SetMaxCachedAssetSize(int32_t bytes) override;

    bool TryGetAssetById(const ObjectId& id, AssetPtr& asset) override;
    std::shared_ptr<AssetTask> LoadAssetAsync(const std::shared_ptr<AssetTypeInfo>& typeInfo,
                                              const std::string& url, LoadAssetAsyncDelegate loader) override;
    using IAssetManager::LoadAssetAsync;
    AssetPtr AddAsset(AssetPtr asset, std::optional<std::string> url) override;
    AssetType GetAssetType(std::type_index type) const override;
    void DisposeCache() override;
    void EnableCaching(bool enable) override;
    std::string DumpMemorySummary() const override;
    std::shared_ptr<AssetTypeInfo> GetTypeInfo(AssetType assetType) const override;
    using IAssetManager::GetTypeInfo;
    std::shared_ptr<AssetTypeInfo> FindTypeInfo(std::type_index type) const override;

    // A copy of every entry, for diagnostics.
    std::vector<CachedAsset> GetCachedAssets() const;

    // Called by Asset.
    void DisposeAsset(const std::shared_ptr<CachedAsset>& entry);
    int AddRef(const std::shared_ptr<CachedAsset>& entry);

private:
    friend class Asset;

    enum class Reported { None, Loading, Loaded };

    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    std::shared_ptr<CachedAsset> GetOrCreateCachedAsset(const std::shared_ptr<AssetTypeInfo>& typeInfo,
                                                        const ObjectId& id);
    std::shared_ptr<AssetTask> LoadEntryAsync(const std::shared_ptr<CachedAsset>& entry,
                                              LoadAssetAsyncDelegate loader);
    void OnAssetLoaded(const AssetPtr& asset, const std::shared_ptr<CachedAsset>& entry);
    void OnAssetLoadCancelled(const std::shared_ptr<CachedAsset>& entry);
    bool MoveToCache(const std::shared_ptr<CachedAsset>& entry);
    void MoveFromCache(const std::shared_ptr<CachedAsset>& entry);
    // Evicts, oldest first, until the cache holds at most limit bytes.
    void DisposeCache(int64_t limit);
    void Unlink(const std::shared_ptr<CachedAsset>& entry, std::vector<AssetPtr>& toDispose);
    static void DisposeAll(std::vector<AssetPtr>& assets);

    std::vector<AssetPtr> _builtIn;
    std::array<std::shared_ptr<AssetTypeInfo>, 255> _typesByAssetType{};
    std::unordered_map<std::type_index, std::shared_ptr<AssetTypeInfo>> _typesByType;
    std::map<ObjectId, std::shared_ptr<CachedAsset>> _assetsById;
    std::vector<std::shared_ptr<CachedAsset>> _cache;
    int64_t _estimatedCacheSize = 0;
    mutable std::recursive_mutex _lock;
    bool _unloading = false;
    std::atomic<int32_t> _cacheSize{DefaultCacheSize};
    std::atomic<int32_t> _maxCachedAssetSize{DefaultMaxCachedAssetSize};
};

}  // namespace ql
