#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/content/DownloadWork.h"
#include "core/content/DownloadWorkerState.h"
#include "core/content/IDownloadManager.h"
#include "core/modules/IModule.h"
#include "core/modules/InjectableFields.h"
#include "core/modules/Module.h"

namespace ql {

class DownloadWorker;
class IFileManager;
template <class TWorker, class TWork>
class AsyncQueue;

// The download module, registered under IDownloadManager. One transfer per
// URL is shared by every concurrent request for it; a request without a
// hash provider for a non-empty file already in place ends at once; the
// transfers run on a queue of QueueSize workers; a failed transfer is tried
// again up to MaxRetries times, RetryDelay apart, and after a "not found" or
// "not available" failure the URL moves (lower-cased) from the
// content-delivery prefix to the storage prefix.
//
// A request that joins a transfer for another target path receives its own
// file: the first path's file is copied to its path once the transfer
// succeeded.
//
// Threading: requests come from any thread; the transfer map is guarded by
// its lock, also in Unload. The settings are read at the load step. The
// workers hold the state they share with the manager (spacing, timeout,
// tracked totals), never the manager itself.
class DownloadManager final : public Module<DownloadManager>, public IModule, public IDownloadManager {
public:
    using Interfaces = ModuleInterfaces<IDownloadManager>;

    static const InjectableFields<DownloadManager>& InjectFields();

    DownloadManager();
    ~DownloadManager() override;

    bool IsDownloading(const std::string& url) override;
    base::Task<> DownloadAsync(std::string url, std::string cachePath, MD5HashProvider hashProvider,
                               DownloadProgressDelegate progressDelegate) override;
    std::shared_ptr<AsyncTask<VoidResult>> DownloadAsyncTask(std::string url, std::string cachePath,
                                                             MD5HashProvider hashProvider,
                                                             DownloadProgressDelegate progressDelegate,
                                                             int retryCount) override;
    void ResetTracking() override;
    int64_t TrackedBytes() const override;
    int64_t TrackedDownloads() const override;
    int64_t TrackedTime() const override;
    std::string DebugDump() const override;
    int MaxRetries() const override { return _maxRetries.load(); }
    void SetMaxRetries(int maxRetries) override { _maxRetries.store(maxRetries); }

    // Configuration of the module asset, read by the load step.
    void SetQueueSize(int queueSize) { _queueSize = queueSize; }
    void SetMaxNumberRetries(int retries) { _maxNumberRetries = retries; }
    // The minimum time between requests per worker, in milliseconds.
    void SetMinRequestTime(int64_t milliseconds) { _minRequestTime = milliseconds; }
    void SetRetryDelay(int milliseconds) { _retryDelay = milliseconds; }
    void SetHttpTimeout(std::chrono::milliseconds timeout) { _httpTimeout = timeout; }
    void SetContentDeliveryUrlPrefix(std::string prefix) { _contentDeliveryUrlPrefix = std::move(prefix); }
    void SetStorageUrlPrefix(std::string prefix) { _storageUrlPrefix = std::move(prefix); }

    int64_t MinRequestTime() const { return _minRequestTime; }
    const std::string& ContentDeliveryUrlPrefix() const { return _contentDeliveryUrlPrefix; }
    const std::string& StorageUrlPrefix() const { return _storageUrlPrefix; }

    static std::pair<std::optional<std::string>, DownloadTransformDelegate> GetTransform(
        const std::string& url, const std::string& path);

    // The URL a retry asks for after "not found" or "not available".
    std::string StorageUrl(const std::string& url) const;

    struct Downloads {
        std::mutex lock;
        std::map<std::string, DownloadWork> map;
    };

private:
    using Queue = AsyncQueue<DownloadWorker, DownloadWork>;

    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    std::shared_ptr<AsyncTask<VoidResult>> DownloadAsyncImpl(const std::string& url, const std::string& path,
                                                             MD5HashProvider hashProvider,
                                                             DownloadProgressDelegate progressDelegate);
    std::shared_ptr<AsyncTask<VoidResult>> StartOrJoin(const std::string& url, const std::string& path,
                                                       MD5HashProvider hashProvider,
                                                       DownloadProgressDelegate progressDelegate);

    int _queueSize = 6;
    int _maxNumberRetries = 3;
    int64_t _minRequestTime = 250;
    int _retryDelay = 1000;
    std::chrono::milliseconds _httpTimeout{40000};
    std::string _contentDeliveryUrlPrefix = "https://cdn.";
    std::string _storageUrlPrefix = "https://storage.";
    IFileManager* _fileManager = nullptr;

    // One for the module's life; its settings are set by each load step.
    std::shared_ptr<DownloadWorkerState> _state;
    std::shared_ptr<Downloads> _downloading;
    std::shared_ptr<Queue> _queue;
    mutable std::mutex _timerLock;
    std::optional<std::chrono::steady_clock::time_point> _timerStart;
    std::atomic<int> _maxRetries{3};
};

}  // namespace ql
