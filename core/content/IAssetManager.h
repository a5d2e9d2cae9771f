#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "base/Exceptions.h"
#include "core/async/AsyncTask.h"
#include "core/content/Asset.h"
#include "core/content/AssetNotFoundException.h"
#include "core/content/AssetType.h"
#include "core/content/AssetTypeInfo.h"
#include "core/content/ObjectId.h"

namespace ql {

// The asset module's face. Assets of one identity (asset type and key) load
// once and are shared by reference count; the typed helpers below sit on the
// untyped virtual operations. Every member may be called from any thread.
class IAssetManager {
public:
    using AssetPtr = std::shared_ptr<Asset>;
    using AssetTask = AsyncTask<AssetPtr>;

    virtual ~IAssetManager() = default;

    virtual int32_t CacheSize() const = 0;
    virtual void SetCacheSize(int32_t bytes) = 0;
    virtual int32_t MaxCachedAssetSize() const = 0;
    virtual void SetMaxCachedAssetSize(int32_t bytes) = 0;

    // An already loaded asset by identity, with a reference taken.
    virtual bool TryGetAssetById(const ObjectId& id, AssetPtr& asset) = 0;
    virtual std::shared_ptr<AssetTask> LoadAssetAsync(const std::shared_ptr<AssetTypeInfo>& typeInfo,
                                                      const std::string& url,
                                                      LoadAssetAsyncDelegate loader) = 0;
    virtual AssetPtr AddAsset(AssetPtr asset, std::optional<std::string> url) = 0;
    virtual AssetType GetAssetType(std::type_index type) const = 0;
    virtual void DisposeCache() = 0;
    virtual void EnableCaching(bool enable) = 0;
    virtual std::string DumpMemorySummary() const = 0;
    virtual std::shared_ptr<AssetTypeInfo> GetTypeInfo(AssetType assetType) const = 0;
    // The type info of a class; null when the class is not registered.
    virtual std::shared_ptr<AssetTypeInfo> FindTypeInfo(std::type_index type) const = 0;

    template <class T>
    bool TryGetAsset(const std::string& url, std::shared_ptr<T>& asset) {
        auto info = FindTypeInfo(typeid(T));
        if (!info)
            throw AssetNotFoundException(typeid(T), url);
        return TryGetAsset<T>(ObjectId(static_cast<int32_t>(info->Type()), HashBuilder::Hash(url)), asset);
    }

    template <class T>
    bool TryGetAsset(const ObjectId& id, std::shared_ptr<T>& asset) {
        asset = nullptr;
        AssetPtr found;
        if (!TryGetAssetById(id, found))
            return false;
        asset = std::dynamic_pointer_cast<T>(found);
        if (!asset) {
            found->Dispose();
            return false;
        }
        return true;
    }

    // The per-class type info, looked up on first use and remembered for the
    // rest of the process; throws KeyNotFoundException for an unregistered
    // class.
    template <class T>
    std::shared_ptr<AssetTypeInfo> GetTypeInfo() {
        static std::mutex mutex;
        static std::shared_ptr<AssetTypeInfo> remembered;
        std::lock_guard lock(mutex);
        if (!remembered) {
            remembered = FindTypeInfo(typeid(T));
            if (!remembered)
                throw base::KeyNotFoundException();
        }
        return remembered;
    }

    template <class T>
    std::shared_ptr<AsyncTask<std::shared_ptr<T>>> LoadAssetAsync(const std::string& url,
                                                                  LoadAssetAsyncDelegate loader = nullptr) {
        auto task = LoadAssetAsync(GetTypeInfo<T>(), url, std::move(loader));
        return task->ThenReturn([](const AssetPtr& asset) -> std::shared_ptr<T> {
            if (!asset)
                return nullptr;
            auto typed = std::dynamic_pointer_cast<T>(asset);
            if (!typed)
                throw base::InvalidOperationException("Specified cast is not valid.");
            return typed;
        });
    }
};

}  // namespace ql
