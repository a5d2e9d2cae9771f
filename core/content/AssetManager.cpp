/*
 * Maps an asset type and URL to a counted entry, lets callers share a running load and keeps
 * released assets in a size-bounded cache. A request takes its reference in
 * GetOrCreateCachedAsset; LoadEntryAsync then starts a load, joins one or answers from the entry.
 * DisposeAsset gives the reference back and, at zero, moves the asset to the cache or disposes it.
 * Entries, maps and cache share one recursive lock, so methods holding it can call each other. A
 * class must be registered before LoadAsync, which copies the registry into the lookup tables.
 */
#include "core/content/AssetManager.h"

#include <algorithm>
#include <map>

#include "base/Task.h"
#include "core/HashBuilder.h"
#include "core/async/Async.h"
#include "core/async/SharedAsyncTask.h"
#include "core/content/AssetLoadException.h"
#include "core/content/AssetStats.h"
#include "core/extensions/IntExtensions.h"

namespace ql {

namespace {

struct Registration {
    std::type_index type;
    std::shared_ptr<AssetTypeInfo> info;
};

// The asset classes of the process, in registration order. The type infos
// are made once, so a per-class remembered info stays the one the tables
// hold across module restarts.
std::mutex g_registryMutex;
std::vector<Registration>& Registry() {
    static auto* registry = new std::vector<Registration>();
    return *registry;
}

}  // namespace

void AssetManager::RegisterAssetClass(std::type_index type, AssetAttribute attribute,
                                      LoadFromUrlDelegate loadFromUrl) {
    std::lock_guard lock(g_registryMutex);
    // The first registration of a class wins; a repeated call changes neither its attribute nor
    // its loader.
    for (const auto& r : Registry())
        if (r.type == type)
            return;
    Registry().push_back(
        {type, std::make_shared<AssetTypeInfo>(std::move(attribute), std::move(loadFromUrl))});
}

ObjectId AssetManager::GetObjectId(AssetType assetType, const std::string& url) {
    // The type is part of the identity, so one URL requested as two asset types gives two separate
    // entries.
    return ObjectId(static_cast<int32_t>(assetType), HashBuilder::Hash(url));
}

int32_t AssetManager::CacheSize() const {
    return _cacheSize.load();
}
void AssetManager::SetCacheSize(int32_t bytes) {
    // Lowering the limit evicts nothing by itself; the new value is first applied when MoveToCache
    // makes room for another asset.
    _cacheSize.store(bytes);
}
int32_t AssetManager::MaxCachedAssetSize() const {
    return _maxCachedAssetSize.load();
}
void AssetManager::SetMaxCachedAssetSize(int32_t bytes) {
    _maxCachedAssetSize.store(bytes);
}

base::Task<> AssetManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    std::vector<AssetPtr> builtInLoaded;
    {
        std::lock_guard lock(_lock);
        _estimatedCacheSize = 0;
        _assetsById.clear();
        _cache.clear();
        _typesByAssetType.fill(nullptr);
        _typesByType.clear();
        std::lock_guard registryLock(g_registryMutex);
        for (const auto& r : Registry()) {
            // The infos outlive a module restart, so a switch-off left by EnableCaching is reset
            // to what the class declared.
            r.info->AllowCache.store(r.info->Attribute.AllowCache);
            const auto slot = static_cast<size_t>(r.info->Type());
            // If two classes declare the same AssetType, the later registration takes the slot,
            // while both can still be found by class.
            if (slot < _typesByAssetType.size())
                _typesByAssetType[slot] = r.info;
            _typesByType.emplace(r.type, r.info);
        }
    }
    for (const auto& asset : _builtIn) {
        if (!asset)
            continue;
        auto info = FindTypeInfo(typeid(*asset));
        if (!info)
            throw AssetNotFoundException(typeid(*asset), std::nullopt);
        {
            std::lock_guard lock(_lock);
            // The entry comes with a reference, which belongs to the manager and is given up in
            // Unload.
            auto entry = GetOrCreateCachedAsset(info, GetObjectId(info->Type(), asset->Name()));
            entry->State = CachedAssetState::Loaded;
            entry->Asset = asset;
            entry->Name = asset->Name();
            asset->_cachedAsset = entry;
            asset->_isBuiltIn = true;
        }
        // Runs outside this lock scope and after the entry is linked, so OnAfterLoad already sees
        // a managed asset.
        asset->OnAfterLoad();
    }
    co_return;
}

void AssetManager::Unload() {
    std::exception_ptr failure;
    {
        std::lock_guard lock(_lock);
        // While this is set, DisposeAsset drops an asset whatever its count, so references still
        // held elsewhere do not keep built-in assets managed.
        _unloading = true;
    }
    try {
        for (const auto& asset : _builtIn)
            if (asset)
                asset->Dispose();
        std::lock_guard lock(_lock);
        DisposeCache(-1);
    } catch (...) {
        // The failure is held back until _unloading is cleared; otherwise later Dispose calls
        // would go on ignoring the count.
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(_lock);
        _unloading = false;
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::shared_ptr<AssetTypeInfo> AssetManager::GetTypeInfo(AssetType assetType) const {
    std::lock_guard lock(_lock);
    const auto slot = static_cast<size_t>(assetType);
    return slot < _typesByAssetType.size() ? _typesByAssetType[slot] : nullptr;
}

std::shared_ptr<AssetTypeInfo> AssetManager::FindTypeInfo(std::type_index type) const {
    std::lock_guard lock(_lock);
    // The lookup is by exact class: an unregistered subclass of a registered class gives null.
    auto it = _typesByType.find(type);
    return it == _typesByType.end() ? nullptr : it->second;
}

AssetType AssetManager::GetAssetType(std::type_index type) const {
    auto info = FindTypeInfo(type);
    return info ? info->Type() : AssetType::Unknown;
}

bool AssetManager::TryGetAssetById(const ObjectId& id, AssetPtr& asset) {
    std::lock_guard lock(_lock);
    asset = nullptr;
    auto it = _assetsById.find(id);
    // An entry whose load is still running has no asset yet; it counts as not found and gets no
    // reference.
    if (it == _assetsById.end() || !it->second->Asset)
        return false;
    // AddRef also takes the entry out of the cache, so it cannot be evicted while the caller holds
    // the asset.
    AddRef(it->second);
    asset = it->second->Asset;
    return true;
}

// Returns an entry that already carries one reference for the caller, whether it was found or
// created. A found entry may be in any stage of loading, so the caller has to look at its State.
std::shared_ptr<CachedAsset> AssetManager::GetOrCreateCachedAsset(
    const std::shared_ptr<AssetTypeInfo>& typeInfo, const ObjectId& id) {
    std::lock_guard lock(_lock);
    // The runtime switch decides only whether an existing entry is reused. With it off, each
    // request makes an entry of its own.
    if (typeInfo->AllowCache.load()) {
        auto it = _assetsById.find(id);
        if (it != _assetsById.end()) {
            AddRef(it->second);
            return it->second;
        }
    }
    auto entry = std::make_shared<CachedAsset>();
    entry->Id = id;
    entry->State = CachedAssetState::None;
    entry->Refs = 1;
    entry->Type = typeInfo->Type();
    // This tests the declared value, not the switch, so a new entry is mapped even while caching
    // is off and then replaces an older one with the same id.
    if (typeInfo->Attribute.AllowCache) {
        AssetStats::TotalRefs.Increment();
        _assetsById[id] = entry;
    }
    return entry;
}

std::shared_ptr<IAssetManager::AssetTask> AssetManager::LoadAssetAsync(
    const std::shared_ptr<AssetTypeInfo>& typeInfo, const std::string& url, LoadAssetAsyncDelegate loader) {
    const ObjectId id = GetObjectId(typeInfo->Type(), url);
    auto entry = GetOrCreateCachedAsset(typeInfo, id);
    if (!loader) {
        loader = [typeInfo, url]() -> std::shared_ptr<AssetTask> {
            // The loader runs inside the factory in LoadEntryAsync, which turns this exception
            // into a failed task.
            if (!typeInfo->LoadFromUrl)
                throw base::InvalidOperationException("Asset type " + AssetTypeName(typeInfo->Type()) +
                                                      " has no URL loader.");
            return typeInfo->LoadFromUrl(url);
        };
    }
    return LoadEntryAsync(entry, std::move(loader));
}

std::shared_ptr<IAssetManager::AssetTask> AssetManager::LoadEntryAsync(
    const std::shared_ptr<CachedAsset>& entry, LoadAssetAsyncDelegate loader) {
    // Each way out gives this count back: a loaded entry and the unsupported state at once, a
    // started or joined load through the Tap at the end.
    AssetStats::Loading.Increment();
    std::shared_ptr<AssetTask> connected;
    Reported reported;
    {
        std::lock_guard lock(_lock);
        switch (entry->State) {
            case CachedAssetState::None: {
                // Set under the lock before the load is connected, so a second request for this
                // entry joins the load instead of starting another.
                entry->State = CachedAssetState::Loading;
                auto self = std::static_pointer_cast<AssetManager>(shared_from_this());
                std::weak_ptr<CachedAsset> weakEntry = entry;
                auto factory = [loader, entry]() -> std::shared_ptr<AssetTask> {
                    std::shared_ptr<AssetTask> loading;
                    try {
                        loading = loader();
                    } catch (...) {
                        return AssetTask::Failed(std::current_exception());
                    }
                    if (!loading)
                        return AssetTask::Failed(std::make_exception_ptr(
                            base::InvalidOperationException("The loader returned no task.")));
                    return loading->ThenReturnOnMain([entry](const AssetPtr& asset) {
                        // A load without an asset is a failed load.
                        if (!asset)
                            throw AssetLoadException(entry->Type, entry->Id.ToString());
                        // An asset without an entry reports that it is not disposed, so a freshly
                        // loaded one gets its OnAfterLoad. One whose entry has no references left
                        // and is not cached is skipped.
                        if (!asset->IsDisposed())
                            asset->OnAfterLoad();
                        return asset;
                    });
                };
                entry->SharedLoad = std::make_shared<SharedAsyncTask<AssetPtr>>(
                    factory, [self, entry](const AssetPtr& asset) { self->OnAssetLoaded(asset, entry); },
                    [self, entry](std::exception_ptr) { self->OnAssetLoadCancelled(entry); });
                auto shared = entry->SharedLoad;
                // The closure holds the shared load as well, so clearing entry->SharedLoad when
                // the load ends does not by itself drop the last reference to it.
                connected = shared->Connect()->Tap([shared](const std::shared_ptr<AssetTask>&) {});
                reported = Reported::None;
                break;
            }
            case CachedAssetState::Loading: {
                auto shared = entry->SharedLoad;
                connected = shared->Connect()->Tap([shared](const std::shared_ptr<AssetTask>&) {});
                reported = Reported::Loading;
                break;
            }
            case CachedAssetState::Loaded:
                reported = Reported::Loaded;
                break;
            // An entry from GetOrCreateCachedAsset does not arrive here as Cached, since its
            // AddRef has already turned an unreferenced cached entry back into Loaded.
            default:
                AssetStats::Loading.Decrement();
                throw base::NotSupportedException("");
        }
    }
    if (reported == Reported::Loaded) {
        AssetStats::Loading.Decrement();
        return AssetTask::Completed(entry->Asset);
    }
    return connected->Tap([](const std::shared_ptr<AssetTask>&) { AssetStats::Loading.Decrement(); });
}

void AssetManager::OnAssetLoaded(const AssetPtr& asset, const std::shared_ptr<CachedAsset>& entry) {
    std::lock_guard lock(_lock);
    entry->Asset = asset;
    asset->_cachedAsset = entry;
    // The entry owns the shared load, whose callbacks own the entry; clearing the pointer breaks
    // that cycle.
    entry->SharedLoad = nullptr;
    entry->State = CachedAssetState::Loaded;
    // The size is added as it stands now and subtracted as it stands at disposal, so it has to be
    // set before the load ends and stay the same afterwards.
    AssetStats::TotalSize.Add(asset->EstimatedSizeInBytes());
}

void AssetManager::OnAssetLoadCancelled(const std::shared_ptr<CachedAsset>& entry) {
    {
        std::lock_guard lock(_lock);
        // An entry that is already loaded keeps its state, and the DisposeAsset call below then
        // gives back one reference.
        if (entry->State != CachedAssetState::Loaded)
            entry->State = CachedAssetState::None;
        entry->SharedLoad = nullptr;
    }
    // Without an asset, DisposeAsset removes the entry from the map whatever its count, so the
    // next request for this id starts with a new entry and can try again.
    DisposeAsset(entry);
}

int AssetManager::AddRef(const std::shared_ptr<CachedAsset>& entry) {
    std::lock_guard lock(_lock);
    // A cached entry has to leave the cache before its count rises, or DisposeCache could evict an
    // asset that is in use.
    if (entry->Refs == 0 && entry->State == CachedAssetState::Cached)
        MoveFromCache(entry);
    ++entry->Refs;
    AssetStats::TotalRefs.Increment();
    return entry->Refs;
}

// Cuts the links between entry and asset in both directions and hands the asset to the caller's
// list. The caller holds the lock and runs DisposeAll afterwards; with the back pointer gone, the
// asset no longer reaches this entry.
void AssetManager::Unlink(const std::shared_ptr<CachedAsset>& entry, std::vector<AssetPtr>& toDispose) {
    if (entry->Asset) {
        entry->Asset->_cachedAsset.reset();
        toDispose.push_back(std::move(entry->Asset));
    }
    entry->Asset = nullptr;
}

void AssetManager::DisposeAll(std::vector<AssetPtr>& assets) {
    for (auto& asset : assets)
        asset->DisposeInternal();
    assets.clear();
}

void AssetManager::DisposeAsset(const std::shared_ptr<CachedAsset>& entry) {
    if (!entry)
        return;
    std::vector<AssetPtr> toDispose;
    {
        std::lock_guard lock(_lock);
        auto eraseFromMap = [&] {
            auto it = _assetsById.find(entry->Id);
            // The map may already hold a newer entry for this id. If caching is off and a URL is
            // loaded twice, the second entry replaces the first, and releasing the first must not
            // remove the second.
            if (it != _assetsById.end() && it->second == entry)
                _assetsById.erase(it);
        };
        if (!entry->Asset) {
            entry->State = CachedAssetState::None;
            eraseFromMap();
        } else if (_unloading) {
            Unlink(entry, toDispose);
            entry->State = CachedAssetState::None;
            eraseFromMap();
        } else if (entry->Refs == 0) {
            // A surplus Dispose, for example on a cached asset, is ignored, so the count never
            // drops below zero here.
            return;
        } else {
            --entry->Refs;
            AssetStats::TotalRefs.Decrement();
            if (entry->Refs == 0 && !MoveToCache(entry)) {
                // The size has to be read before Unlink, which empties entry->Asset.
                AssetStats::TotalSize.Add(-entry->Asset->EstimatedSizeInBytes());
                Unlink(entry, toDispose);
                entry->State = CachedAssetState::None;
                eraseFromMap();
            }
        }
    }
    DisposeAll(toDispose);
}

// Called with the count at zero. False means the asset was not taken, and the caller must dispose
// it: caching is off for its type, its size is unknown (0) or it exceeds the limit for a single
// asset.
bool AssetManager::MoveToCache(const std::shared_ptr<CachedAsset>& entry) {
    std::lock_guard lock(_lock);
    const auto slot = static_cast<size_t>(entry->Type);
    const auto& info = slot < _typesByAssetType.size() ? _typesByAssetType[slot] : nullptr;
    const int32_t size = entry->Asset->EstimatedSizeInBytes();
    if (!info || !info->AllowCache.load() || size == 0 || MaxCachedAssetSize() < size)
        return false;
    // Makes room first. With a cache size of 100 and an asset of 30, older assets are evicted
    // until at most 70 remain, so the total ends at 100 or less.
    DisposeCache(static_cast<int64_t>(CacheSize()) - size);
    AssetStats::CachedRefs.Increment();
    AssetStats::CachedSize.Add(size);
    _estimatedCacheSize += size;
    entry->State = CachedAssetState::Cached;
    // New entries go to the back and eviction starts at the front, so the asset released longest
    // ago leaves first.
    _cache.push_back(entry);
    return true;
}

void AssetManager::MoveFromCache(const std::shared_ptr<CachedAsset>& entry) {
    std::lock_guard lock(_lock);
    const int32_t size = entry->Asset ? entry->Asset->EstimatedSizeInBytes() : 0;
    _estimatedCacheSize -= size;
    entry->State = CachedAssetState::Loaded;
    _cache.erase(std::remove(_cache.begin(), _cache.end(), entry), _cache.end());
    AssetStats::CachedRefs.Decrement();
    AssetStats::CachedSize.Add(-size);
}

// Evicts from the front until the estimated size is no more than limit. With sizes 40, 30 and 20
// and a limit of 50, only the 40 goes, since the remaining 50 is not above the limit. A limit of
// -1 empties the cache, because even a total of 0 is above it.
void AssetManager::DisposeCache(int64_t limit) {
    std::vector<AssetPtr> toDispose;
    {
        std::lock_guard lock(_lock);
        while (!_cache.empty() && limit < _estimatedCacheSize) {
            // A copy of the pointer, not a reference: the two erases below may drop the other
            // owners while the entry is still being used.
            auto entry = _cache.front();
            _cache.erase(_cache.begin());
            const int32_t size = entry->Asset ? entry->Asset->EstimatedSizeInBytes() : 0;
            _estimatedCacheSize -= size;
            entry->State = CachedAssetState::None;
            Unlink(entry, toDispose);
            entry->Refs = 0;
            auto it = _assetsById.find(entry->Id);
            if (it != _assetsById.end() && it->second == entry)
                _assetsById.erase(it);
            AssetStats::CachedRefs.Decrement();
            AssetStats::CachedSize.Add(-size);
            AssetStats::TotalSize.Add(-size);
        }
    }
    DisposeAll(toDispose);
}

void AssetManager::DisposeCache() {
    DisposeCache(-1);
}

void AssetManager::EnableCaching(bool enable) {
    auto info = GetTypeInfo(AssetType::Image);
    if (!info)
        return;
    // Caching cannot be switched on for a class that declared itself uncacheable. The switch is
    // stored before the cache is emptied, so images released afterwards do not fill it again.
    info->AllowCache.store(enable && info->Attribute.AllowCache);
    // This empties the whole cache, not just its images.
    if (!enable)
        DisposeCache();
}

// The asset must not be null, as its dynamic type is read first. With a URL it gets the same id a
// load would use, so a later request for that URL can find it; without one it gets a fresh id.
IAssetManager::AssetPtr AssetManager::AddAsset(AssetPtr asset, std::optional<std::string> url) {
    auto info = FindTypeInfo(typeid(*asset));
    if (!info)
        throw AssetNotFoundException(typeid(*asset), url);
    const ObjectId id = url ? GetObjectId(info->Type(), *url) : ObjectId::GenerateNewId();
    {
        std::lock_guard lock(_lock);
        auto entry = GetOrCreateCachedAsset(info, id);
        // The replaced asset loses its link to the entry, so its own Dispose no longer lowers the
        // count that now belongs to the new asset.
        if (entry->Asset && entry->Asset != asset)
            entry->Asset->_cachedAsset.reset();
        entry->Asset = asset;
        entry->State = CachedAssetState::Loaded;
        asset->_cachedAsset = entry;
    }
    asset->OnAfterLoad();
    return asset;
}

std::string AssetManager::DumpMemorySummary() const {
    std::map<std::string, int64_t> groups;
    {
        std::lock_guard lock(_lock);
        for (const auto& [id, entry] : _assetsById) {
            const std::string key = AssetTypeName(entry->Type) + "." + CachedAssetStateName(entry->State);
            // Entries of the same type and state are summed: two of 1000 and 500 bytes give one
            // item of 1500. An entry without an asset adds 0 but still makes its group appear.
            groups[key] += entry->Asset ? entry->Asset->EstimatedSizeInBytes() : 0;
        }
    }
    std::vector<std::string> texts;
    for (const auto& [key, size] : groups)
        texts.push_back(key + ": " + IntExtensions::ToSizeInBytes(size));
    std::sort(texts.begin(), texts.end());
    std::string summary;
    for (size_t i = 0; i < texts.size(); ++i)
        summary += (i ? ", " : "") + texts[i];
    return summary;
}

// Returns the mapped entries in every state, not just Cached. Each copy shares ownership of its
// asset object but adds nothing to Refs, so the manager may still dispose the content while the
// caller holds the list.
std::vector<CachedAsset> AssetManager::GetCachedAssets() const {
    std::lock_guard lock(_lock);
    std::vector<CachedAsset> copy;
    for (const auto& [id, entry] : _assetsById)
        copy.push_back(*entry);
    return copy;
}

}  // namespace ql
