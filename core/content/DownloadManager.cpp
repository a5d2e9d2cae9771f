/*
 * Downloads URLs into cache paths, sharing one transfer among requests for the same URL.
 * DownloadAsync starts DownloadAsyncTask, which retries failures; each attempt goes through
 * DownloadAsyncImpl to StartOrJoin, which joins a running transfer, queues a new one or finds the
 * file already present. LoadAsync creates the queue and Unload takes it away, so a new transfer
 * can start only between the two. The lock in _downloading guards the map of running transfers and
 * the handover of the queue to requests.
 */
#include "core/content/DownloadManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/Exceptions.h"
#include "core/async/AsyncQueue.h"
#include "core/async/AsyncTask.h"
#include "core/async/AsyncTaskCancelledException.h"
#include "core/async/AsyncTaskSystemTaskExtensions.h"
#include "core/async/SharedAsyncTask.h"
#include "core/content/DownloadNotAvailableException.h"
#include "core/content/DownloadNotFoundException.h"
#include "core/content/DownloadNotModifiedException.h"
#include "core/content/DownloadStats.h"
#include "core/content/DownloadTransformChoice.h"
#include "core/content/DownloadWorker.h"
#include "core/content/IFileManager.h"

namespace ql {

namespace {

using VoidTask = AsyncTask<VoidResult>;

// An exception_ptr cannot be inspected directly, so the error is rethrown and caught by type;
// classes derived from E match too. The pointer must not be null.
template <class E>
bool Is(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Gives a joining request its own copy of the file the transfer wrote,
// through a temporary file so that its path never holds half a copy.
void CopyForJoiner(IFileManager& files, const std::string& from, const std::string& to) {
    const std::string part = to + ".join";
    files.Copy(from, part, true);
    // The rename below works on operating system paths, while Copy and Delete take the file
    // manager's own paths.
    const std::string source = files.GetFullPath(part);
    const std::string target = files.GetFullPath(to);
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        files.Delete(part);
        throw base::IOException("Could not move the download into '" + to + "'.");
    }
}

}  // namespace

// The list is built once, on the first call, and adds _fileManager to the fields that the base
// module injects.
const InjectableFields<DownloadManager>& DownloadManager::InjectFields() {
    static const InjectableFields<DownloadManager> fields(
        InjectBase<Module<DownloadManager>>{}, {InjectField(&DownloadManager::_fileManager, "_fileManager")});
    return fields;
}

// The map sits in a shared object so that a transfer's removal callback can hold it weakly and
// still run after the manager is gone.
DownloadManager::DownloadManager()
    : _state(std::make_shared<DownloadWorkerState>()), _downloading(std::make_shared<Downloads>()) {}

// Covers a manager destroyed without an unload; after Unload the pointer is already null.
DownloadManager::~DownloadManager() {
    if (_queue)
        _queue->Dispose();
}

std::pair<std::optional<std::string>, DownloadTransformDelegate> DownloadManager::GetTransform(
    const std::string& url, const std::string& path) {
    return DownloadTransformChoice::For(url, path);
}

base::Task<> DownloadManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // The previous queue was disposed by the unload step, so no worker
    // reads the settings while they change.
    _state->MinRequestTime = _minRequestTime;
    _state->HttpTimeout = _httpTimeout;
    _state->TrackedBytes.store(0);
    std::shared_ptr<Queue> queue;
    {
        // The scope is open just while the queue is constructed and ends before the lock below is
        // taken. The queue's constructor gets no state argument.
        DownloadWorker::StateScope scope(_state);
        queue = std::make_shared<Queue>(_queueSize, &DownloadStats::QueueWaitCount,
                                        &DownloadStats::QueueRunCount);
    }
    {
        std::lock_guard lock(_downloading->lock);
        _downloading->map.clear();
        _queue = std::move(queue);
    }
    _maxRetries.store(_maxNumberRetries);
    return base::Task<>::CompletedTask();
}

void DownloadManager::Unload() {
    // The queue and the map are taken under the lock that requests use;
    // the queue is disposed after it is left, since failing the waiting
    // transfers runs their removal callbacks, which take the lock.
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(_downloading->lock);
        // Moving the pointer out leaves _queue null, so a request that needs a new transfer fails
        // until the next load.
        queue = std::move(_queue);
        _downloading->map.clear();
        DownloadStats::DownloadCount.SetValue(0);
    }
    if (queue)
        queue->Dispose();
}

// True from the moment a transfer is registered until it ends. During the delay between two
// attempts the URL has no entry, so the answer is false.
bool DownloadManager::IsDownloading(const std::string& url) {
    std::lock_guard lock(_downloading->lock);
    return _downloading->map.count(url) > 0;
}

// Rewrites a content delivery URL to its storage counterpart. The whole URL is lowered first so
// that the prefix matches in any case, and each occurrence is replaced: with prefix "cdn/" and
// storage prefix "store/", "CDN/A.bin" becomes "store/a.bin". The storage prefix is inserted as
// configured, without lowering.
std::string DownloadManager::StorageUrl(const std::string& url) const {
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::string from = _contentDeliveryUrlPrefix;
    std::transform(from.begin(), from.end(), from.begin(), [](unsigned char c) { return std::tolower(c); });
    // An empty prefix would be found at every position without moving start forward, and the loop
    // below would never end.
    if (from.empty())
        return lower;
    std::string result;
    size_t start = 0;
    for (size_t at; (at = lower.find(from, start)) != std::string::npos; start = at + from.size())
        result += lower.substr(start, at - start) + _storageUrlPrefix;
    return result + lower.substr(start);
}

// Runs one attempt and, on a failure worth retrying, calls itself after a delay with the count
// raised by one. retryCount is the number of failed attempts before this one, so the first call
// passes 0.
std::shared_ptr<VoidTask> DownloadManager::DownloadAsyncTask(std::string url, std::string cachePath,
                                                             MD5HashProvider hashProvider,
                                                             DownloadProgressDelegate progressDelegate,
                                                             int retryCount) {
    // The callbacks hold this reference, which keeps the manager alive through the delay and the
    // later attempts.
    auto self = std::static_pointer_cast<DownloadManager>(shared_from_this());
    auto transfer = DownloadAsyncImpl(url, cachePath, hashProvider, progressDelegate);
    return transfer->RecoverExecute([self, url, cachePath, hashProvider, progressDelegate, retryCount](
                                        std::exception_ptr error) mutable -> std::shared_ptr<VoidTask> {
        // These outcomes are final: a cancelled request must not start again, and "not modified"
        // is the server's answer about the copy held, which a retry would not change.
        if (Is<base::OperationCanceledException>(error) || Is<DownloadNotModifiedException>(error) ||
            Is<AsyncTaskCancelledException>(error))
            return VoidTask::Failed(error);
        // Changes the URL for the next attempt and those after it, because the lambda passes its
        // own copy on. The new attempt is registered under the storage URL and is joined by
        // requests for that URL.
        if (Is<DownloadNotFoundException>(error) || Is<DownloadNotAvailableException>(error))
            url = self->StorageUrl(url);
        retryCount += 1;
        // With a limit of 3, failures one to three raise the count to 1, 2 and 3 and are retried;
        // the fourth makes it 4 and is returned, so there are at most four attempts.
        if (retryCount > self->MaxRetries())
            return VoidTask::Failed(error);
        return VoidTask::CreateDelay(self->_retryDelay)
            ->ThenExecute([self, url, cachePath, hashProvider, progressDelegate,
                           retryCount](const VoidResult&) {
                return self->DownloadAsyncTask(url, cachePath, hashProvider, progressDelegate, retryCount);
            });
    });
}

std::shared_ptr<VoidTask> DownloadManager::DownloadAsyncImpl(const std::string& url, const std::string& path,
                                                             MD5HashProvider hashProvider,
                                                             DownloadProgressDelegate progressDelegate) {
    if (url.empty() || path.empty())
        return VoidTask::Failed(std::make_exception_ptr(DownloadNotFoundException(url)));
    // StartOrJoin reports problems by throwing; as failed tasks they reach the same recovery step
    // as a failed transfer.
    try {
        return StartOrJoin(url, path, std::move(hashProvider), std::move(progressDelegate));
    } catch (...) {
        return VoidTask::Failed(std::current_exception());
    }
}

std::shared_ptr<VoidTask> DownloadManager::StartOrJoin(const std::string& url, const std::string& path,
                                                       MD5HashProvider hashProvider,
                                                       DownloadProgressDelegate progressDelegate) {
    IFileManager* files = _fileManager;
    if (!files)
        throw base::InvalidOperationException("The download manager is not loaded.");

    std::shared_ptr<SharedAsyncTask<VoidResult>> shared;
    std::optional<std::string> joinedPath;
    {
        std::lock_guard lock(_downloading->lock);
        // Looking up the URL and adding its entry happen under one lock, so two simultaneous
        // requests cannot both start a transfer. A joiner's hash provider and progress delegate
        // are not used; those of the request that started the transfer serve it.
        auto found = _downloading->map.find(url);
        if (found != _downloading->map.end()) {
            DownloadStats::WaitCount.Increment();
            shared = found->second.SharedLoad;
            // A joiner with the same path needs no copy, since the transfer writes that very file.
            if (found->second.Path != path)
                joinedPath = found->second.Path;
        } else if (hashProvider || !files->DoesExist(path) || files->GetFileSize(path) < 1) {
            // Reached when a hash provider asks for revalidation, even of an existing file, or
            // when the file is missing or empty. The local pointer keeps the queue object alive
            // for the factory if Unload takes the member meanwhile.
            auto queue = _queue;
            if (!queue)
                throw base::InvalidOperationException("The download manager is not loaded.");
            DownloadWork work;
            work.Url = url;
            work.Path = path;
            work.HashProvider = hashProvider;
            work.ProgressDelegate = progressDelegate;
            // A strong pointer would form a cycle: the map owns the entry, the entry its shared
            // load, and the shared load this factory.
            std::weak_ptr<Downloads> downloads = _downloading;
            auto factory = [queue, work, downloads]() mutable {
                // The work that the queue carries does not hold its own
                // shared load, so the map entry is the only owner.
                DownloadWork queued = work;
                queued.SharedLoad = nullptr;
                auto enqueue =
                    VoidTask::CreateFromSystemTaskOnMain([queue, queued]() -> base::Task<VoidResult> {
                        return queue->EnqueueAsyncVoid(queued, AsyncPriority::Default);
                    });
                return enqueue->Tap([downloads, url = work.Url](const std::shared_ptr<VoidTask>&) {
                    // Null once the manager and its map are gone, when there is no entry left to
                    // drop.
                    if (auto d = downloads.lock()) {
                        std::lock_guard lock(d->lock);
                        d->map.erase(url);
                        DownloadStats::DownloadCount.SetValue(static_cast<int64_t>(d->map.size()));
                    }
                });
            };
            work.SharedLoad = std::make_shared<SharedAsyncTask<VoidResult>>(std::move(factory));
            shared = work.SharedLoad;
            // The entry is in the map before the lock is released and before Connect is called, so
            // its removal cannot come ahead of its insertion.
            _downloading->map.emplace(url, std::move(work));
            DownloadStats::DownloadCount.SetValue(static_cast<int64_t>(_downloading->map.size()));
        } else {
            // Without a hash provider, a file of at least one byte is accepted as it is and
            // nothing is requested.
            return VoidTask::Completed();
        }
    }
    // The map entry is dropped as soon as the transfer ends, before the
    // shared load has told its connections; each connection keeps the shared
    // load alive until it has been told.
    auto connection = shared->Connect()->Tap([shared](const std::shared_ptr<VoidTask>&) {});
    if (!joinedPath)
        return connection;
    // The copy waits for the transfer to succeed, since the source file is complete only then.
    return connection->ThenExecute([files, from = *joinedPath, to = path](const VoidResult&) {
        return VoidTask::Create([files, from, to]() {
            CopyForJoiner(*files, from, to);
            return VoidResult{};
        });
    });
}

// Takes its arguments by value, because a coroutine can outlive the caller's own strings and
// delegates.
base::Task<> DownloadManager::DownloadAsync(std::string url, std::string cachePath,
                                            MD5HashProvider hashProvider,
                                            DownloadProgressDelegate progressDelegate) {
    auto task = DownloadAsyncTask(std::move(url), std::move(cachePath), std::move(hashProvider),
                                  std::move(progressDelegate), 0);
    base::Task<VoidResult> waiting = ToTask(task);
    co_await waiting;
}

// The counters are atomic and the start time has its own lock, so the three are reset separately,
// not as one snapshot.
void DownloadManager::ResetTracking() {
    _state->TrackedBytes.store(0);
    _state->TrackedDownloads.store(0);
    std::lock_guard lock(_timerLock);
    _timerStart = std::chrono::steady_clock::now();
}

int64_t DownloadManager::TrackedBytes() const {
    return _state->TrackedBytes.load();
}
int64_t DownloadManager::TrackedDownloads() const {
    return _state->TrackedDownloads.load();
}

int64_t DownloadManager::TrackedTime() const {
    std::lock_guard lock(_timerLock);
    // No start time exists before the first ResetTracking, and the elapsed time is then reported
    // as 0.
    if (!_timerStart)
        return 0;
    // The steady clock ignores changes to the system time. The cast drops fractions, so 1.9 ms
    // counts as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 *_timerStart)
        .count();
}

// Gives an empty string before the first load and after an unload, when there is no queue.
std::string DownloadManager::DebugDump() const {
    return _queue ? _queue->DebugDump() : std::string();
}

}  // namespace ql
