/*
 * Carries one download from request to finished file. DoWork publishes what ToString reports and
 * calls DoWorkInternal, which chooses the fetch path and runs the unpacking step if there is one.
 * DownloadAsync spaces and sends the request and turns the answer into a normal return or an
 * exception; ReadResponseBytesAsync streams a 200 body into a part file and renames it into place.
 * Failures while reading the body or unpacking travel wrapped in DownloadCorruptedException, which
 * DoWorkInternal unwraps after cleaning up. Initialize must run before the first transfer.
 */
#include "core/content/DownloadWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "base/Exceptions.h"
#include "base/MD5.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "core/content/DownloadCorruptedException.h"
#include "core/content/DownloadNotAvailableException.h"
#include "core/content/DownloadNotFoundException.h"
#include "core/content/DownloadNotModifiedException.h"
#include "core/content/DownloadStats.h"
#include "core/content/DownloadTransformChoice.h"
#include "core/content/HttpTransfer.h"
#include "core/content/IFileManager.h"
#include "core/extensions/ByteArrayUtility.h"
#include "core/modules/Module.h"

namespace ql {

namespace {

// Carries the state to the constructor, which takes no arguments. Being per thread, a scope on one
// thread does not affect workers built on another.
thread_local std::shared_ptr<DownloadWorkerState> t_stateForNewWorkers;
std::atomic<uint64_t> g_partCounter{0};

// Wall-clock time in units of 100 ns, so 10,000 ticks make one millisecond.
int64_t UtcTicks() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The counter makes each name distinct within the process, so two attempts at the same target
// never write to one file: "a.bin" gives "a.bin.part0", then "a.bin.part1".
std::string PartName(const std::string& path) {
    return path + ".part" + std::to_string(g_partCounter.fetch_add(1));
}

// Moves a finished temporary file over its target (both virtual paths).
void Commit(IFileManager& files, const std::string& part, const std::string& target) {
    // std::rename works on operating system paths, so both virtual paths are resolved first.
    const std::string from = files.GetFullPath(part);
    const std::string to = files.GetFullPath(target);
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw base::IOException("Could not move the download into '" + target + "'.");
}

}  // namespace

// Keeps the state that was set before, so scopes can nest. They must end on the thread that opened
// them, innermost first.
DownloadWorker::StateScope::StateScope(std::shared_ptr<DownloadWorkerState> state)
    : _previous(std::move(t_stateForNewWorkers)) {
    t_stateForNewWorkers = std::move(state);
}

DownloadWorker::StateScope::~StateScope() {
    t_stateForNewWorkers = std::move(_previous);
}

// Copies the pointer rather than moving it, so all workers built within one scope share the same
// state.
DownloadWorker::DownloadWorker()
    : _state(t_stateForNewWorkers ? t_stateForNewWorkers : std::make_shared<DownloadWorkerState>()) {}

DownloadWorker::~DownloadWorker() = default;

void DownloadWorker::Initialize() {
    HttpTransfer::StartTransport();
    // _file is null until this point, and the transfer code uses it without a check.
    _file = Module<>::Get<IFileManager>();
}

void DownloadWorker::Shutdown() {
    {
        // The flag must be set before the cancel: a transfer woken by _abort reads it to tell a
        // shutdown from a timeout. In the reverse order it could report the URL as not available
        // instead of cancelled. The flag is never cleared, so a worker cannot be used again.
        std::lock_guard lock(_shutdownMutex);
        _shutdown = true;
    }
    _abort.Cancel();
}

const char* DownloadWorker::DebugStateName(DebugState state) {
    switch (state) {
        case DebugState::Idle:
            return "Idle";
        case DebugState::Default:
            return "Default";
        case DebugState::SendAsync:
            return "SendAsync";
        case DebugState::ReadResponse:
            return "ReadResponse";
        case DebugState::Done:
            return "Done";
        case DebugState::Error:
            return "Error";
        case DebugState::Transform:
            return "Transform";
    }
    return "Unknown";
}

// State and URL are read under one lock. DoWork stores the URL while the state is still Idle, so
// the result stays absent until DoWorkInternal sets Default.
std::optional<std::string> DownloadWorker::ToString() const {
    std::lock_guard lock(_debugMutex);
    if (_debugState == DebugState::Idle)
        return std::nullopt;
    return std::string(DebugStateName(_debugState)) + ": " + _workUrl;
}

void DownloadWorker::SetState(DebugState state) {
    std::lock_guard lock(_debugMutex);
    _debugState = state;
}

DownloadWorker::DebugState DownloadWorker::State() const {
    std::lock_guard lock(_debugMutex);
    return _debugState;
}

base::Task<> DownloadWorker::DoWork(DownloadWork work) {
    {
        std::lock_guard lock(_debugMutex);
        _workUrl = work.Url;
    }
    // The exception is held back so that the state returns to Idle and the URL is cleared on
    // success and failure alike, before the caller learns the outcome.
    std::exception_ptr failure;
    try {
        co_await DoWorkInternal(work);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(_debugMutex);
        _debugState = DebugState::Idle;
        _workUrl.clear();
    }
    if (failure)
        std::rethrow_exception(failure);
}

base::Task<> DownloadWorker::DoWorkInternal(DownloadWork work) {
    SetState(DebugState::Default);
    std::string path = work.Path;
    const std::string targetPath = work.Path;
    // With a transform, the body is fetched beside the target: for a URL ending in ".xz" and the
    // target "a.bin", path becomes "a.bin.xz" and targetPath stays "a.bin". Without one, both are
    // the same.
    auto [suffix, transform] = DownloadTransformChoice::For(work.Url, path);
    if (transform)
        path += *suffix;

    // The provider decides two things: its presence asks for a sidecar, and the digest it yields,
    // if there is one, makes the request conditional.
    std::optional<std::string> md5Hash;
    const bool useHash = static_cast<bool>(work.HashProvider);
    if (useHash)
        md5Hash = work.HashProvider();

    std::exception_ptr corrupted;
    // Only DownloadCorruptedException is caught here. Other outcomes, such as a 304, go straight
    // to the caller, skipping both the transform and the download count.
    try {
        co_await DownloadAsync(work.Url, path, md5Hash, useHash, work.ProgressDelegate);
        if (transform) {
            SetState(DebugState::Transform);
            std::exception_ptr transformFailure;
            try {
                co_await transform(path, targetPath);
            } catch (...) {
                transformFailure = std::current_exception();
            }
            if (transformFailure) {
                SetState(DebugState::Error);
                throw DownloadCorruptedException(transformFailure, work.Url,
                                                 DownloadCorruptedException::ActionType::Transform);
            }
            // Only the compressed file goes. Its sidecar, "a.bin.xz.md5" in the example above,
            // stays and holds the digest of the bytes fetched, not of the unpacked target.
            _file->Delete(path);
            SetState(DebugState::Done);
        }
        _state->TrackedDownloads.fetch_add(1);
    } catch (const DownloadCorruptedException&) {
        corrupted = std::current_exception();
    }
    if (corrupted) {
        // What was fetched is not trusted any more: the compressed file and
        // its digest go, so the next attempt fetches afresh rather than
        // revalidating a damaged copy.
        std::exception_ptr inner;
        try {
            std::rethrow_exception(corrupted);
        } catch (const DownloadCorruptedException& e) {
            inner = e.InnerException();
            // A Fetch failure needs no deletion here: DownloadAsync has already removed the part
            // file, and an earlier copy at path is still whole.
            if (e.Action() == DownloadCorruptedException::ActionType::Transform) {
                _file->Delete(path);
                if (useHash)
                    _file->Delete(path + ".md5");
            }
        }
        // The caller receives the original cause, so it can tell a cancellation from an
        // unavailable server; the wrapper itself is thrown only if it holds no cause.
        std::rethrow_exception(inner ? inner : corrupted);
    }
}

base::Task<> DownloadWorker::DownloadAsync(std::string downloadUrl, std::string downloadPath,
                                           std::optional<std::string> md5Hash, bool hashWrite,
                                           DownloadProgressDelegate progressDelegate) {
    // May be null; then there is no spacing delay, and only Shutdown can cancel the transfer.
    AsyncContext::Ptr ctx = AsyncContext::Current();
    HttpTransfer::Request request;
    request.url = downloadUrl;
    request.idleTimeout = _state->HttpTimeout;
    // HTTP entity tags are quoted, so the digest is sent inside double quotes. Without a digest
    // the request is unconditional.
    if (md5Hash)
        request.headers.emplace_back("if-none-match", "\"" + *md5Hash + "\"");

    // Requests of one worker start at least MinRequestTime apart.
    const int64_t minRequestTime = _state->MinRequestTime;
    // With a minimum of 250 ms and a last start 100 ms ago, elapsed is 1,000,000 / 10,000 = 100
    // and wait is 150. On the first request _lastDownloadTime is 0, so elapsed is huge and wait
    // negative.
    const int64_t elapsed = (UtcTicks() - _lastDownloadTime) / 10000;
    const int64_t wait = minRequestTime - elapsed;
    if (wait >= 0) {
        // The cap matters when the system clock is set back: 10 s back gives an elapsed time near
        // -10,000 and a wait near 10,250, which is cut to 250.
        const float delay = std::min(static_cast<float>(minRequestTime), static_cast<float>(wait));
        if (delay > 0 && ctx)
            co_await ctx->Delay(static_cast<int>(delay));
    }
    // Taken after the delay and before the send, so spacing runs from start to start; a transfer
    // longer than the minimum causes no further wait.
    _lastDownloadTime = UtcTicks();

    // Raised only after the delay, which lies outside the try block below: an exception thrown
    // while waiting leaves the counter unchanged.
    DownloadStats::HttpRequests.Increment();
    SetState(DebugState::SendAsync);

    // Either source, the worker's shutdown or the requester's context, cancels the HTTP transfer
    // through the linked token.
    std::vector<base::CancellationToken> tokens{_abort.Token()};
    if (ctx)
        tokens.push_back(ctx->CancellationToken());
    auto linked = base::CancellationTokenSource::CreateLinkedTokenSource(tokens);
    // A transfer cut short by the queue's disposal ends like a cancelled
    // context, whatever the context says.
    auto shutDown = [this] {
        std::lock_guard lock(_shutdownMutex);
        return _shutdown;
    };
    auto throwIfCancelled = [&] {
        if (shutDown())
            throw AsyncCancelException();
        if (ctx)
            ctx->ThrowIfCancelled();
    };

    // Held until the end so that the debug state and the request counter are settled on every
    // outcome.
    std::exception_ptr failure;
    try {
        // Checked before the start, so a worker already shut down sends no request.
        throwIfCancelled();
        std::shared_ptr<HttpTransfer> http = HttpTransfer::Start(std::move(request), linked.Token());
        const HttpTransfer::Head head = co_await http->ResponseHeadersAsync();
        SetState(DebugState::ReadResponse);
        if (!head.received) {
            // The send itself failed: no answer within the timeout, the
            // context cancelled, or the network refused.
            throwIfCancelled();
            // Cancellation has been ruled out above; what is not a network error, such as a
            // timeout, counts as not available.
            if (http->GetFailure() == HttpTransfer::Failure::Network)
                throw base::HttpRequestException(http->Error());
            throw DownloadNotAvailableException(downloadUrl);
        }
        if (head.status == 200) {
            const std::string part = PartName(downloadPath);
            std::exception_ptr readFailure;
            try {
                co_await ReadResponseBytesAsync(ctx, http, part, downloadPath, hashWrite, progressDelegate,
                                                head.contentLength.value_or(0));
            } catch (...) {
                readFailure = std::current_exception();
            }
            if (readFailure) {
                std::exception_ptr cause = readFailure;
                // The order matters, because a cancelled read and a timed-out read both arrive as
                // a cancellation exception. Shutdown and context are asked first; a cancellation
                // that neither explains is a timeout and becomes "not available". Other causes,
                // such as a failed write, are kept as they are.
                if (shutDown() || (ctx && ctx->IsCancelled()))
                    cause = std::make_exception_ptr(AsyncCancelException());
                else if (base::detail::IsCancellationException(readFailure))
                    cause = std::make_exception_ptr(DownloadNotAvailableException(downloadUrl));
                _file->Delete(part);
                throw DownloadCorruptedException(cause, downloadUrl,
                                                 DownloadCorruptedException::ActionType::Fetch);
            }
            SetState(DebugState::Done);
        } else {
            // The body of any other answer is not read, so the transfer is ended before the status
            // is turned into an exception.
            http->Abort();
            if (head.status == 304)
                throw DownloadNotModifiedException(downloadPath);
            if (head.status == 401 || head.status == 403)
                throw base::UnauthorizedAccessException(downloadUrl);
            if (head.status == 404)
                throw DownloadNotFoundException(downloadUrl);
            throw DownloadNotAvailableException(downloadUrl);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Done is set above only after a complete body, so any other state here means that the attempt
    // failed.
    if (State() != DebugState::Done)
        SetState(DebugState::Error);
    DownloadStats::HttpRequests.Decrement();
    if (failure)
        std::rethrow_exception(failure);
}

base::Task<> DownloadWorker::ReadResponseBytesAsync(std::shared_ptr<AsyncContext> ctx,
                                                    std::shared_ptr<HttpTransfer> http, std::string partPath,
                                                    std::string downloadPath, bool useMD5Hash,
                                                    DownloadProgressDelegate progressDelegate,
                                                    uint64_t contentLength) {
    // The body goes to a temporary file that replaces the target only once
    // complete, so a copy held is never replaced by a part of a body.
    std::unique_ptr<std::ostream> output = _file->Create(partPath);
    std::optional<base::MD5> md5;
    if (useMD5Hash)
        md5.emplace();
    // An absent Content-Length arrives as 0, which turns progress reports off because there is no
    // total to report against.
    const bool reportProgress = contentLength != 0 && static_cast<bool>(progressDelegate);
    std::vector<uint8_t> buffer(DefaultCopyBufferSize);
    uint64_t totalBytesRead = 0;
    for (;;) {
        // Zero means that no more data will come, whether the body ended or the transfer failed;
        // the switch after the loop tells the two apart.
        const size_t count = co_await http->ReadAsync(buffer);
        if (count == 0)
            break;
        totalBytesRead += count;
        // The digest covers the bytes as received, so for ".xz" content it is that of the
        // compressed body.
        if (md5)
            md5->Update(buffer.data(), count);
        output->write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(count));
        if (!*output)
            throw base::IOException("Could not write '" + downloadPath + "'.");
        if (reportProgress) {
            // Copied by value because the callback may run on the main thread after the loop has
            // moved on. For a 200,000-byte body, a first read of 81,920 bytes reports (200000,
            // 81920).
            const uint64_t read = totalBytesRead;
            Async::RunOnMainThread(
                [progressDelegate, contentLength, read] { progressDelegate(contentLength, read); });
        }
    }
    switch (http->GetFailure()) {
        case HttpTransfer::Failure::None:
            break;
        // Both end as a cancellation here; DownloadAsync decides which of the two it was.
        case HttpTransfer::Failure::Cancelled:
        case HttpTransfer::Failure::TimedOut:
            throw base::OperationCanceledException();
        case HttpTransfer::Failure::Network:
            throw base::IOException(http->Error());
    }
    // Last cancellation check before the target is replaced: even a body received in full is
    // dropped if the context was cancelled.
    if (ctx)
        ctx->ThrowIfCancelled();

    // Bodies cut short have already thrown, so their bytes are not counted.
    _state->TrackedBytes.fetch_add(static_cast<int64_t>(totalBytesRead));
    // Flushed and checked explicitly, since a write error during the stream's destruction would go
    // unnoticed. The stream is then closed before the rename, so the file is complete when it
    // takes the target's name.
    output->flush();
    if (!*output)
        throw base::IOException("Could not write '" + downloadPath + "'.");
    output.reset();
    Commit(*_file, partPath, downloadPath);
    if (md5) {
        // After the body: a new body beside an old digest is only fetched
        // again, never wrongly confirmed.
        const std::string text = ByteArrayUtility::ToHashString(md5->Final());
        // The digest also goes through a part file, so a reader of the sidecar never finds half a
        // digest.
        const std::string sidecarPart = PartName(downloadPath + ".md5");
        try {
            {
                auto sidecar = _file->Create(sidecarPart);
                *sidecar << text;
                sidecar->flush();
                // This exception does not leave the function; it only leads to the cleanup below.
                if (!*sidecar)
                    throw base::IOException("sidecar");
            }
            Commit(*_file, sidecarPart, downloadPath + ".md5");
        } catch (...) {
            // A failed sidecar does not fail the transfer, since the body is already in place. The
            // old digest goes too, because it no longer describes that body.
            _file->Delete(sidecarPart);
            _file->Delete(downloadPath + ".md5");
        }
    }
}

}  // namespace ql
