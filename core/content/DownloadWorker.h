#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/CancellationTokenSource.h"
#include "base/TaskFwd.h"
#include "core/async/IAsyncQueueWorker.h"
#include "core/content/DownloadWork.h"
#include "core/content/DownloadWorkerState.h"

namespace ql {

class HttpTransfer;
class IFileManager;
class AsyncContext;

// Performs one transfer of the download manager at a time: an HTTP GET,
// revalidated with the requester's MD5 digest as entity tag when it has
// one, the body streamed (hashed and written in 81,920-byte blocks) into a
// temporary file that replaces the target only once it is complete, an
// ".md5" sidecar when asked for, and ".xz" content unpacked into the target.
// Every HTTP outcome becomes the exception that drives the manager's retries.
//
// Threading: the download queue owns one worker per slot and runs at most
// one transfer per worker, on pool threads; Initialize and Shutdown run on
// the queue's dispatch loop. ToString may be called from any thread. The
// transfer runs on the shared HTTP transport: while it waits for the
// response headers or the next body block it holds no pool thread.
//
// Lifetime: a worker takes the shared state of the manager whose queue
// creates it (see StateScope) and keeps it, so it never reads the manager
// after the manager unloaded.
class DownloadWorker : public IAsyncQueueWorker<DownloadWork> {
public:
    enum class DebugState : int32_t {
        Idle = 0,
        Default = 1,
        SendAsync = 2,
        ReadResponse = 3,
        Done = 4,
        Error = 5,
        Transform = 6,
    };

    static constexpr int DefaultCopyBufferSize = 81920;

    // Workers constructed on this thread while a scope lives take its state;
    // others get a state of their own with the default settings.
    class StateScope {
    public:
        explicit StateScope(std::shared_ptr<DownloadWorkerState> state);
        ~StateScope();
        StateScope(const StateScope&) = delete;
        StateScope& operator=(const StateScope&) = delete;

    private:
        std::shared_ptr<DownloadWorkerState> _previous;
    };

    DownloadWorker();
    ~DownloadWorker() override;

    void Initialize() override;
    base::Task<> DoWork(DownloadWork work) override;
    // Aborts a transfer in progress; it and the transfers asked for
    // afterwards fail with AsyncCancelException.
    void Shutdown() override;

    // Absent when idle, otherwise "<state>: <url>".
    std::optional<std::string> ToString() const;

    static const char* DebugStateName(DebugState state);

private:
    base::Task<> DoWorkInternal(DownloadWork work);
    base::Task<> DownloadAsync(std::string downloadUrl, std::string downloadPath,
                               std::optional<std::string> md5Hash, bool hashWrite,
                               DownloadProgressDelegate progressDelegate);
    base::Task<> ReadResponseBytesAsync(std::shared_ptr<AsyncContext> ctx, std::shared_ptr<HttpTransfer> http,
                                        std::string partPath, std::string downloadPath, bool useMD5Hash,
                                        DownloadProgressDelegate progressDelegate, uint64_t contentLength);
    void SetState(DebugState state);
    DebugState State() const;

    std::shared_ptr<DownloadWorkerState> _state;
    std::shared_ptr<IFileManager> _file;
    int64_t _lastDownloadTime = 0;

    std::mutex _shutdownMutex;
    bool _shutdown = false;
    base::CancellationTokenSource _abort;

    mutable std::mutex _debugMutex;
    DebugState _debugState = DebugState::Idle;
    std::string _workUrl;
};

}  // namespace ql
