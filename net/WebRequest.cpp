/*
 * Runs one HTTP transfer and keeps its outcome for polling or a callback. Start copies the
 * settings into an HttpTransfer and launches Pump, a coroutine that buffers the body, records the
 * outcome and then reports completion. Request and Pump share one State through shared_ptr, so
 * Pump can outlive the request. The setters take no lock and must be called before Start.
 */
#include "net/WebRequest.h"

#include <atomic>
#include <mutex>

#include "base/SynchronizationContext.h"
#include "base/Task.h"
#include "core/content/HttpTransfer.h"

namespace ql {

// The settings above the two atomics are written without a lock, and Pump still reads maxBodySize
// while the transfer runs, so they must not change after Start. Everything from aborted down is
// guarded by mutex.
struct WebRequest::State {
    std::string url;
    std::string method;
    std::vector<std::uint8_t> body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds timeout{0};
    std::string caInfo;
    std::uint64_t maxBodySize = DefaultMaxBodySize;

    std::atomic<bool> started{false};
    std::atomic<bool> detached{false};

    mutable std::mutex mutex;
    bool aborted = false;
    // Set from Start until Pump records the outcome; it is what lets Abort reach the running
    // transfer.
    std::shared_ptr<HttpTransfer> transfer;
    bool done = false;
    WebRequest::Result result = WebRequest::Result::InProgress;
    long responseCode = 0;
    std::string error;
    std::vector<std::uint8_t> download;
    std::optional<std::uint64_t> oversizedBodySize;
};

namespace {

constexpr std::size_t kBlockSize = 81920;

std::string TooLargeText(std::optional<std::uint64_t> announced, std::uint64_t limit) {
    if (announced)
        return "The response body of " + std::to_string(*announced) + " bytes is larger than the limit of " +
               std::to_string(limit) + " bytes.";
    return "The response body is larger than the limit of " + std::to_string(limit) + " bytes.";
}

// Reads the answer into memory on pool threads, then hands the outcome to
// the context the request was started on.
base::Task<> Pump(std::shared_ptr<WebRequest::State> state, std::shared_ptr<HttpTransfer> transfer,
                  std::shared_ptr<base::SynchronizationContext> context, std::function<void()> completed) {
    const HttpTransfer::Head head = co_await transfer->ResponseHeadersAsync().ConfigureAwait(false);
    std::vector<std::uint8_t> download;
    std::optional<std::uint64_t> oversized;
    std::optional<std::uint64_t> announced;
    if (head.received) {
        // An announced length is refused before any body is read: at the default limit of
        // 16777216, a length of 20000000 aborts at once, while exactly 16777216 passes.
        if (head.contentLength && *head.contentLength > state->maxBodySize) {
            announced = oversized = *head.contentLength;
            transfer->Abort();
        } else {
            std::vector<std::uint8_t> block(kBlockSize);
            for (;;) {
                const std::size_t count = co_await transfer->ReadAsync(block).ConfigureAwait(false);
                // Zero only says that no more bytes come; whether the body is complete is decided
                // by GetFailure below.
                if (count == 0)
                    break;
                // Tested before the block is appended, so the buffer never exceeds the limit. With
                // a limit of 100000 and two full blocks, the first 81920 bytes are kept, the
                // second makes 163840, and that sum is reported as the oversized size.
                if (download.size() + count > state->maxBodySize) {
                    oversized = download.size() + count;
                    transfer->Abort();
                    break;
                }
                download.insert(download.end(), block.begin(),
                                block.begin() + static_cast<std::ptrdiff_t>(count));
            }
        }
    }

    {
        std::lock_guard lock(state->mutex);
        state->done = true;
        // Has to be tested before GetFailure: Pump aborted this transfer itself, and an abort
        // would otherwise be reported as a connection error.
        if (oversized) {
            state->result = WebRequest::Result::DataProcessingError;
            state->responseCode = head.status;
            state->error = TooLargeText(announced, state->maxBodySize);
            state->oversizedBodySize = oversized;
            download.clear();
        } else if (transfer->GetFailure() == HttpTransfer::Failure::None) {
            // Redirects are not followed, so a 302 ends as ProtocolError just like a 404. Both
            // keep their status and body.
            state->result = head.status >= 200 && head.status <= 299 ? WebRequest::Result::Success
                                                                     : WebRequest::Result::ProtocolError;
            state->responseCode = head.status;
        } else {
            state->result = WebRequest::Result::ConnectionError;
            state->responseCode = 0;
            state->error = transfer->Error();
            // Drops a partial body, so that DownloadedData does not hand out a truncated one.
            download.clear();
        }
        // Body, result and done change under one lock, so whoever sees IsDone return true also
        // finds the final values.
        state->download = std::move(download);
        state->transfer.reset();
    }
    // The callback is reached after the lock is released because it may call the getters, which
    // take the same non-recursive mutex.
    if (state->detached || !completed)
        co_return;
    if (context)
        context->Post([state, completed = std::move(completed)] {
            // Checked again because the request can be destroyed between the post and this call.
            // The lambda holds the state, not the request, so the check itself stays valid.
            if (!state->detached)
                completed();
        });
    else
        completed();
}

}  // namespace

WebRequest::WebRequest(std::string url, std::string method) : _state(std::make_shared<State>()) {
    _state->url = std::move(url);
    _state->method = std::move(method);
}

WebRequest::~WebRequest() {
    // Must precede Abort: the abort can let Pump finish on another thread, and Pump has to find
    // the flag set to skip the callback.
    _state->detached = true;
    Abort();
}

const std::string& WebRequest::Url() const {
    return _state->url;
}
const std::string& WebRequest::Method() const {
    return _state->method;
}

void WebRequest::SetUploadData(std::vector<std::uint8_t> body, std::string contentType) {
    _state->body = std::move(body);
    SetRequestHeader("Content-Type", std::move(contentType));
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    // Appends without looking for an earlier entry, so setting the same name twice passes both on
    // to the transfer.
    _state->headers.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetTimeout(std::chrono::milliseconds timeout) {
    _state->timeout = timeout;
}
void WebRequest::SetCaInfo(std::string caFile) {
    _state->caInfo = std::move(caFile);
}
void WebRequest::SetMaxBodySize(std::uint64_t bytes) {
    _state->maxBodySize = bytes;
}

void WebRequest::Start(std::function<void()> completed) {
    if (_state->started.exchange(true))
        return;
    // Taken on the calling thread, since Pump continues on pool threads where this context is no
    // longer current.
    std::shared_ptr<base::SynchronizationContext> context = base::SynchronizationContext::CurrentShared();
    HttpTransfer::Request request;
    request.url = _state->url;
    request.method = _state->method;
    // Moved, as a request starts only once. The address and method are copied because Url and
    // Method keep returning references to them.
    request.body = std::move(_state->body);
    request.headers = _state->headers;
    request.followRedirects = false;
    request.totalTimeout = _state->timeout;
    request.caInfo = _state->caInfo;
    auto transfer = HttpTransfer::Start(std::move(request));
    bool abort = false;
    {
        // Storing the transfer and reading aborted in one locked step closes the gap with Abort:
        // an earlier Abort is seen here and carried out below, a later one finds the transfer
        // itself.
        std::lock_guard lock(_state->mutex);
        _state->transfer = transfer;
        abort = _state->aborted;
    }
    if (abort)
        transfer->Abort();
    // The returned task is not kept; Pump's own reference to the state keeps the data alive. The
    // transfer is stored before this call so that Pump's reset comes after it.
    Pump(_state, std::move(transfer), std::move(context), std::move(completed));
}

// Before Start this only leaves the flag for Start to find. After completion the pointer is empty
// and the recorded outcome stays. The transfer is aborted outside the lock, through a copy of the
// pointer.
void WebRequest::Abort() {
    std::shared_ptr<HttpTransfer> transfer;
    {
        std::lock_guard lock(_state->mutex);
        _state->aborted = true;
        transfer = _state->transfer;
    }
    if (transfer)
        transfer->Abort();
}

bool WebRequest::IsDone() const {
    std::lock_guard lock(_state->mutex);
    return _state->done;
}

WebRequest::Result WebRequest::GetResult() const {
    std::lock_guard lock(_state->mutex);
    return _state->result;
}

long WebRequest::ResponseCode() const {
    std::lock_guard lock(_state->mutex);
    return _state->responseCode;
}

std::string WebRequest::Error() const {
    std::lock_guard lock(_state->mutex);
    return _state->error;
}

// Returns a copy, because the buffer is guarded only while the lock is held. It is empty until the
// transfer is done, and after a connection error or an oversized body.
std::vector<std::uint8_t> WebRequest::DownloadedData() const {
    std::lock_guard lock(_state->mutex);
    return _state->download;
}

std::optional<std::uint64_t> WebRequest::OversizedBodySize() const {
    std::lock_guard lock(_state->mutex);
    return _state->oversizedBodySize;
}

}  // namespace ql
