#include "core/content/DownloadWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "base/Exceptions.h"
#include "base/MD5.h"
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

thread_local std::shared_ptr<DownloadWorkerState> t_stateForNewWorkers;
std::atomic<uint64_t> g_partCounter{0};

int64_t UtcTicks() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string PartName(const std::string& path) {
    return path + ".part" + std::to_string(g_partCounter.fetch_add(1));
}

// Moves a finished temporary file over its target (both virtual paths).
void Commit(IFileManager& files, const std::string& part, const std::string& target) {
    const std::string from = files.GetFullPath(part);
    const std::string to = files.GetFullPath(target);
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw base::IOException("Could not move the download into '" + target + "'.");
}

}  // namespace

DownloadWorker::StateScope::StateScope(std::shared_ptr<DownloadWorkerState> state)
    : _previous(std::move(t_stateForNewWorkers)) {
    t_stateForNewWorkers = std::move(state);
}

DownloadWorker::StateScope::~StateScope() {
    t_stateForNewWorkers = std::move(_previous);
}

DownloadWorker::DownloadWorker()
    : _state(t_stateForNewWorkers ? t_stateForNewWorkers : std::make_shared<DownloadWorkerState>()) {}

DownloadWorker::~DownloadWorker() = default;

void DownloadWorker::Initialize() {
    _http = std::make_unique<HttpTransfer>();
    _file = Module<>::Get<IFileManager>();
}

void DownloadWorker::Shutdown() {
    {
        std::lock_guard lock(_runMutex);
        _shutdown = true;
    }
    _abort.Cancel();
    std::unique_lock lock(_runMutex);
    _runDone.wait(lock, [this] { return !_running; });
    _http.reset();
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
    auto [suffix, transform] = DownloadTransformChoice::For(work.Url, path);
    if (transform)
        path += *suffix;

    std::optional<std::string> md5Hash;
    const bool useHash = static_cast<bool>(work.HashProvider);
    if (useHash)
        md5Hash = work.HashProvider();

    std::exception_ptr corrupted;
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
            if (e.Action() == DownloadCorruptedException::ActionType::Transform) {
                _file->Delete(path);
                if (useHash)
                    _file->Delete(path + ".md5");
            }
        }
        std::rethrow_exception(inner ? inner : corrupted);
    }
}

base::Task<> DownloadWorker::DownloadAsync(std::string downloadUrl, std::string downloadPath,
                                           std::optional<std::string> md5Hash, bool hashWrite,
                                           DownloadProgressDelegate progressDelegate) {
    AsyncContext::Ptr ctx = AsyncContext::Current();
    HttpTransfer::Options options;
    options.timeout = _state->HttpTimeout;
    std::vector<base::CancellationToken> tokens{_abort.Token()};
    if (ctx)
        tokens.push_back(ctx->CancellationToken());
    auto linked = base::CancellationTokenSource::CreateLinkedTokenSource(tokens);
    options.cancellation = linked.Token();
    if (md5Hash)
        options.headers.emplace_back("if-none-match", "\"" + *md5Hash + "\"");

    // Requests of one worker start at least MinRequestTime apart.
    const int64_t minRequestTime = _state->MinRequestTime;
    const int64_t elapsed = (UtcTicks() - _lastDownloadTime) / 10000;
    const int64_t wait = minRequestTime - elapsed;
    if (wait >= 0) {
        const float delay = std::min(static_cast<float>(minRequestTime), static_cast<float>(wait));
        if (delay > 0 && ctx)
            co_await ctx->Delay(static_cast<int>(delay));
    }
    _lastDownloadTime = UtcTicks();

    DownloadStats::HttpRequests.Increment();
    SetState(DebugState::SendAsync);

    const std::string part = PartName(downloadPath);
    std::unique_ptr<std::ostream> output;
    std::optional<base::MD5> md5;
    uint64_t contentLength = 0;
    uint64_t totalBytesRead = 0;
    const bool reportProgress = static_cast<bool>(progressDelegate);
    HttpTransfer::Result result;
    std::exception_ptr failure;
    bool bodyStarted = false;
    {
        std::lock_guard lock(_runMutex);
        if (_shutdown || !_http) {
            DownloadStats::HttpRequests.Decrement();
            SetState(DebugState::Error);
            throw AsyncCancelException();
        }
        _running = true;
    }
    try {
        result = _http->Get(
            downloadUrl, options,
            [&](long status, std::optional<uint64_t> length) {
                SetState(DebugState::ReadResponse);
                if (status != 200)
                    return false;
                contentLength = length.value_or(0);
                output = _file->Create(part);
                bodyStarted = true;
                if (hashWrite)
                    md5.emplace();
                return true;
            },
            [&](const uint8_t* data, size_t size) {
                totalBytesRead += size;
                if (md5)
                    md5->Update(data, size);
                output->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
                if (!*output)
                    throw base::IOException("Could not write '" + downloadPath + "'.");
                if (reportProgress && contentLength != 0) {
                    const uint64_t total = contentLength;
                    const uint64_t read = totalBytesRead;
                    Async::RunOnMainThread(
                        [progressDelegate, total, read] { progressDelegate(total, read); });
                }
            });
    } catch (...) {
        failure = std::current_exception();
    }
    bool aborted = false;
    {
        std::lock_guard lock(_runMutex);
        _running = false;
        aborted = _shutdown;
    }
    _runDone.notify_all();
    if (aborted && result.failure == HttpTransfer::Failure::Cancelled && !failure)
        failure = std::make_exception_ptr(AsyncCancelException());

    try {
        if (!result.headersReceived && !failure) {
            // The send itself failed: no answer within the timeout, the
            // context cancelled, or the network refused.
            if (result.failure == HttpTransfer::Failure::Cancelled ||
                result.failure == HttpTransfer::Failure::TimedOut) {
                if (ctx)
                    ctx->ThrowIfCancelled();
                throw DownloadNotAvailableException(downloadUrl);
            }
            if (ctx)
                ctx->ThrowIfCancelled();
            throw base::HttpRequestException(result.error);
        }
        if (result.status == 200 || bodyStarted) {
            std::exception_ptr cause = failure;
            if (!cause && result.failure != HttpTransfer::Failure::None) {
                if (ctx && ctx->IsCancelled())
                    cause = std::make_exception_ptr(AsyncCancelException());
                else if (result.failure == HttpTransfer::Failure::Cancelled ||
                         result.failure == HttpTransfer::Failure::TimedOut)
                    cause = std::make_exception_ptr(DownloadNotAvailableException(downloadUrl));
                else
                    cause = std::make_exception_ptr(base::IOException(result.error));
            }
            if (!cause && ctx && ctx->IsCancelled())
                cause = std::make_exception_ptr(AsyncCancelException());
            if (!cause) {
                try {
                    _state->TrackedBytes.fetch_add(static_cast<int64_t>(totalBytesRead));
                    output->flush();
                    if (!*output)
                        throw base::IOException("Could not write '" + downloadPath + "'.");
                    output.reset();
                    Commit(*_file, part, downloadPath);
                    if (md5) {
                        // After the body: a new body beside an old digest is
                        // only fetched again, never wrongly confirmed.
                        const std::string text = ByteArrayUtility::ToHashString(md5->Final());
                        const std::string sidecarPart = PartName(downloadPath + ".md5");
                        try {
                            {
                                auto sidecar = _file->Create(sidecarPart);
                                *sidecar << text;
                                sidecar->flush();
                                if (!*sidecar)
                                    throw base::IOException("sidecar");
                            }
                            Commit(*_file, sidecarPart, downloadPath + ".md5");
                        } catch (...) {
                            _file->Delete(sidecarPart);
                            _file->Delete(downloadPath + ".md5");
                        }
                    }
                } catch (...) {
                    cause = std::current_exception();
                }
            }
            if (cause) {
                output.reset();
                _file->Delete(part);
                throw DownloadCorruptedException(cause, downloadUrl,
                                                 DownloadCorruptedException::ActionType::Fetch);
            }
            SetState(DebugState::Done);
        } else if (failure) {
            std::rethrow_exception(failure);
        } else if (result.status == 304) {
            throw DownloadNotModifiedException(downloadPath);
        } else if (result.status == 401 || result.status == 403) {
            throw base::UnauthorizedAccessException(downloadUrl);
        } else if (result.status == 404) {
            throw DownloadNotFoundException(downloadUrl);
        } else {
            throw DownloadNotAvailableException(downloadUrl);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (State() != DebugState::Done)
        SetState(DebugState::Error);
    DownloadStats::HttpRequests.Decrement();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace ql
