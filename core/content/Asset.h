#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/async/AsyncScriptableObject.h"
#include "core/content/AssetAttribute.h"
#include "core/content/ObjectId.h"

namespace ql {

struct CachedAsset;
class AssetManager;

// A reference-counted content object of the client. Concrete classes derive
// from it, declare `static AssetAttribute Attribute()` and set
// EstimatedSizeInBytes once loaded. Holders give their reference back with
// Dispose; the asset manager keeps a released asset in its size-bounded
// cache or disposes it, always on the main thread (OnDispose runs there).
//
// Threading: Dispose and AddRef may be called from any thread; the counts
// live in the manager's entry, under its lock. Lifetime: the manager's entry
// holds the asset while it is managed; the asset points back at the entry
// weakly.
class Asset : public AsyncScriptableObject {
public:
    static constexpr const char* BundleExtension = ".android.bundle";
    static constexpr uint32_t MinSerializationFormat = 4;

    // The item CDN of the chosen environment; bundle URLs start with it.
    static std::string CdnUrl();
    static void SetCdnUrl(std::string url);

    static AssetAttribute Attribute() { return {}; }

    uint32_t Version() const { return _version; }
    void SetVersion(uint32_t version) { _version = version; }
    bool IsBuiltIn() const { return _isBuiltIn; }
    int32_t EstimatedSizeInBytes() const { return _estimatedSizeInBytes.load(); }
    void SetEstimatedSizeInBytes(int32_t size) { _estimatedSizeInBytes.store(size); }

    // The entry's count, or 1 without an entry.
    int Refs() const;
    // Managed, no reference left and not waiting in the cache.
    bool IsDisposed() const;
    // The entry's identity, or the empty one.
    ObjectId Id() const;

    // Gives back one reference.
    void Dispose();
    void AddRef();

    // Downloads the engine bundle of a versioned asset into the bundle cache
    // and loads the asset from it; version 0 fails at once.
    static std::shared_ptr<AsyncTask<std::shared_ptr<Asset>>> LoadFromBundleAsync(
        AssetType assetType, std::optional<std::string> extension, std::string assetId, uint32_t version);

    // The URL and cache path of an asset's engine bundle.
    static std::string BundleUrl(const std::string& assetId, uint32_t version);
    static std::string BundleCachePath(const std::string& assetId, uint32_t version);

protected:
    // Frees what the asset holds; main thread.
    virtual void OnDispose() {}

private:
    friend class AssetManager;

    // Finishes set-up once the asset is managed; main thread.
    virtual void OnAfterLoad() {}
    // Disposes at once on the main thread, or posts itself there.
    void DisposeInternal();
    std::shared_ptr<CachedAsset> Entry() const;

    uint32_t _version = 0;
    std::weak_ptr<CachedAsset> _cachedAsset;
    bool _isBuiltIn = false;
    std::atomic<int32_t> _estimatedSizeInBytes{0};
};

}  // namespace ql
