/*
 * Implements the asset's side of reference counting and the download of its engine bundle. The
 * count and state live in the manager's entry, reached through a weak pointer; Refs and IsDisposed
 * read them under the manager's lock and give a fixed answer when there is no entry. Dispose and
 * AddRef go through the manager, which calls DisposeInternal once the content has to go.
 */
#include "core/content/Asset.h"

#include <mutex>

#include "core/HashBuilder.h"
#include "core/async/Async.h"
#include "core/content/AssetLoadException.h"
#include "core/content/AssetManager.h"
#include "core/content/CachedAsset.h"
#include "core/content/IDownloadManager.h"

namespace ql {

namespace {

std::mutex g_cdnMutex;
std::string g_cdnUrl;

}  // namespace

std::string Asset::CdnUrl() {
    std::lock_guard lock(g_cdnMutex);
    // The copy is made under the lock, so a later SetCdnUrl cannot change a string a caller is
    // still using.
    return g_cdnUrl;
}

void Asset::SetCdnUrl(std::string url) {
    std::lock_guard lock(g_cdnMutex);
    g_cdnUrl = std::move(url);
}

std::shared_ptr<CachedAsset> Asset::Entry() const {
    return _cachedAsset.lock();
}

int Asset::Refs() const {
    auto entry = Entry();
    if (!entry)
        return 1;
    auto manager = AssetManager::Instance();
    if (!manager)
        return entry->Refs;
    std::lock_guard lock(manager->_lock);
    return entry->Refs;
}

bool Asset::IsDisposed() const {
    auto entry = Entry();
    if (!entry)
        return false;
    auto manager = AssetManager::Instance();
    // Declared outside the if so that the lock lasts until both fields are read. Refs alone is not
    // enough: an asset waiting in the cache also has 0 references, and only its Cached state tells
    // it apart.
    std::unique_lock<std::recursive_mutex> lock;
    if (manager)
        lock = std::unique_lock(manager->_lock);
    return entry->Refs == 0 && entry->State != CachedAssetState::Cached;
}

ObjectId Asset::Id() const {
    auto entry = Entry();
    return entry ? entry->Id : ObjectId::Empty;
}

void Asset::Dispose() {
    auto manager = AssetManager::Instance();
    auto entry = Entry();
    // Without an entry there is no count to lower, so a single Dispose frees the content.
    if (!manager || !entry) {
        DisposeInternal();
        return;
    }
    manager->DisposeAsset(entry);
}

void Asset::AddRef() {
    auto manager = AssetManager::Instance();
    auto entry = Entry();
    if (manager && entry)
        manager->AddRef(entry);
}

void Asset::DisposeInternal() {
    if (!Async::IsMainThread()) {
        // The posted closure owns the asset, which keeps it alive until the main thread has run
        // OnDispose.
        auto self = std::static_pointer_cast<Asset>(shared_from_this());
        Async::RunOnMainThread([self] { self->DisposeInternal(); });
        return;
    }
    OnDispose();
    // From here on the asset counts as unmanaged: Refs gives 1 and Id the empty identity.
    _cachedAsset.reset();
    _estimatedSizeInBytes.store(0);
}

std::string Asset::BundleUrl(const std::string& assetId, uint32_t version) {
    // For id "a" and version 7 the text after CdnUrl is "a/7/a.android.bundle". No slash is put in
    // between, so the configured URL has to end with one.
    return CdnUrl() + assetId + "/" + std::to_string(version) + "/" + assetId + BundleExtension;
}

std::string Asset::BundleCachePath(const std::string& assetId, uint32_t version) {
    // The hash covers the whole URL, so another CDN leads to another cache path for the same asset
    // and version.
    const ObjectId id(static_cast<int32_t>(version), HashBuilder::Hash(BundleUrl(assetId, version)));
    return "cache:///bundles/" + id.ToString() + BundleExtension;
}

std::shared_ptr<AsyncTask<std::shared_ptr<Asset>>> Asset::LoadFromBundleAsync(
    AssetType assetType, [[maybe_unused]] std::optional<std::string> extension, std::string assetId,
    uint32_t version) {
    using AssetTask = AsyncTask<std::shared_ptr<Asset>>;
    if (version == 0)
        return AssetTask::Failed(std::make_exception_ptr(AssetLoadException(assetType, assetId)));
    const std::string url = BundleUrl(assetId, version);
    const std::string cachePath = BundleCachePath(assetId, version);
    std::shared_ptr<IDownloadManager> downloads;
    if (!Module<>::TryGet(downloads))
        return AssetTask::Failed(std::make_exception_ptr(AssetLoadException(
            assetType, assetId,
            std::make_exception_ptr(base::InvalidOperationException("No download manager.")))));
    auto download = downloads->DownloadAsyncTask(url, cachePath, nullptr, nullptr, 0);
    return download
        ->RecoverExecute(
            [assetType, assetId](std::exception_ptr error) -> std::shared_ptr<AsyncTask<VoidResult>> {
                // Wraps the download's error, so the caller gets an exception that names the asset
                // and carries the cause inside.
                return AsyncTask<VoidResult>::Failed(
                    std::make_exception_ptr(AssetLoadException(assetType, assetId, error)));
            })
        ->ThenReturnOnMain([assetType, assetId](const VoidResult&) -> std::shared_ptr<Asset> {
            // The engine stand-in has no bundle loader (nor the asset at
            // "Assets/" + id + extension inside one): a downloaded bundle is
            // refused as a bundle the engine cannot open.
            throw AssetLoadException(assetType, assetId,
                                     std::make_exception_ptr(base::Exception("Failed to load asset bundle")));
        });
}

}  // namespace ql
