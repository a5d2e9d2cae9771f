/*
 * Runs HTTP exchanges on one background thread and hands their headers and bodies to callers as
 * tasks. Start builds a State shared by the caller's handle and the Transport, which receives it
 * as a queued command and attaches a curl handle. Curl's callbacks then fill the State:
 * OnHeaderLine completes the header task, and OnBody feeds a waiting reader or the buffer from
 * which ReadAsync takes. A full buffer pauses the connection until ReadAsync posts a Resume.
 * Endings go through State::End, where the first one stands. State::mutex guards what both sides
 * touch, and waiting tasks are completed after it is released.
 */
#include "core/content/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "base/ThreadPool.h"

namespace ql {

namespace {

using Clock = std::chrono::steady_clock;

// The limits below derive from this: kBufferLimit comes to 4 * 81920 = 327680 bytes, and ReadAsync
// asks a paused connection for more below half of that, 163840.
constexpr size_t kBlockSize = 81920;
// Bytes received ahead of the reader before the connection is paused.
constexpr size_t kBufferLimit = 4 * kBlockSize;
// The longest the transport thread sleeps while transfers are active; curl
// shortens it for its own timers.
constexpr auto kMaxPollWait = std::chrono::milliseconds(1000);

// Captures the source and the value by copy, since the work item may run after the caller's frame
// is gone. A continuation run on the transport thread instead would hold up every other transfer.
template <class T>
void CompleteOnPool(base::TaskCompletionSource<T> source, T value) {
    base::ThreadPool::QueueUserWorkItem([source, value] { source.TrySetResult(value); });
}

}  // namespace

// Shared by the handle, the queued commands and the transport's _active map, so it lives until the
// last of them lets go. The mutex guards the fields from head to registration; request is not
// changed once the State has been posted.
struct HttpTransfer::State {
    // Must stay in place while the easy handle lives: curl reads the POST body from this vector
    // without copying it.
    Request request;

    mutable std::mutex mutex;
    Head head;
    bool headDone = false;
    std::optional<base::TaskCompletionSource<Head>> headWaiter;
    // Received, not yet read: buffer[bufferOffset..].
    std::vector<uint8_t> buffer;
    // Start of the unread part. Advancing it avoids shifting the buffer on each read; ReadAsync
    // drops the consumed front later.
    size_t bufferOffset = 0;
    // Set only while nothing is buffered and the exchange still runs; readInto is then the waiting
    // caller's own memory.
    std::optional<base::TaskCompletionSource<size_t>> reader;
    std::span<uint8_t> readInto;
    uint64_t bytesRead = 0;
    bool paused = false;
    // A Resume command is queued but not yet applied; this keeps further reads from posting
    // duplicates.
    bool resumeRequested = false;
    bool ended = false;
    Failure failure = Failure::None;
    std::string error;
    base::CancellationTokenRegistration registration;

    // The transport thread's alone.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {0};
    bool redirectInBlock = false;
    // Set at the first header block that is neither interim nor a followed redirect. Until then
    // body bytes are discarded, and later blocks count as trailers.
    bool finalHeaders = false;
    Clock::time_point lastActivity;

    size_t Buffered() const { return buffer.size() - bufferOffset; }

    // Ends the exchange once; waiting callers learn of it on the pool.
    void End(Failure why, std::string text) {
        std::optional<base::TaskCompletionSource<Head>> headTaken;
        std::optional<base::TaskCompletionSource<size_t>> readerTaken;
        base::CancellationTokenRegistration registrationTaken;
        Head headValue;
        {
            std::lock_guard lock(mutex);
            // The first ending stands: if curl reports a result after a cancellation, failure and
            // error still describe the cancellation.
            if (ended)
                return;
            ended = true;
            failure = why;
            error = std::move(text);
            // Headers that already arrived stay valid; without them the waiter gets a Head whose
            // received is false.
            if (!headDone) {
                headDone = true;
                head = {};
            }
            headValue = head;
            headTaken = std::move(headWaiter);
            headWaiter.reset();
            readerTaken = std::move(reader);
            reader.reset();
            registrationTaken = std::move(registration);
        }
        // Disposed outside the lock: a cancellation callback running on
        // another thread may be waiting for it.
        registrationTaken.Dispose();
        if (headTaken)
            CompleteOnPool(*headTaken, headValue);
        if (readerTaken)
            CompleteOnPool(*readerTaken, size_t{0});
    }
};

namespace {

// The process's one multi handle and the thread that drives it. Callers
// reach it only through commands (add, resume, remove) and the multi
// handle's wake-up; every other curl call happens on its thread. Never
// destroyed: its thread may be parked in it while the process exits. With
// no transfer active the thread sleeps on a condition variable and touches
// no curl state.
class Transport {
public:
    using StatePtr = std::shared_ptr<HttpTransfer::State>;

    // Initialised once even when first called from several threads. If the constructor throws, the
    // pointer stays unset and the next call tries again.
    static Transport& Instance() {
        static Transport* transport = new Transport();
        return *transport;
    }

    void Add(StatePtr state) { Post(Op::Add, std::move(state)); }
    void Resume(StatePtr state) { Post(Op::Resume, std::move(state)); }
    void Remove(StatePtr state) { Post(Op::Remove, std::move(state)); }

private:
    enum class Op { Add, Resume, Remove };
    struct Command {
        Op op;
        StatePtr state;
    };

    Transport() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        _multi = curl_multi_init();
        if (!_multi)
            throw base::InvalidOperationException("libcurl could not be initialised.");
        std::thread([this] { Run(); }).detach();
    }

    // The two signals cover the two places where the thread can sleep: the condition variable when
    // nothing is active, and curl_multi_poll otherwise. A wake-up sent before the poll begins
    // makes that poll return at once, so a command posted in between does not wait out the
    // timeout.
    void Post(Op op, StatePtr state) {
        {
            std::lock_guard lock(_mutex);
            _commands.push_back({op, std::move(state)});
        }
        _wake.notify_one();
        curl_multi_wakeup(_multi);
    }

    // One round applies the commands, lets curl work, reports finished transfers, ends silent ones
    // and then sleeps. _active needs no lock of its own because only this thread touches it.
    void Run() {
        std::deque<Command> taken;
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                if (_active.empty())
                    _wake.wait(lock, [this] { return !_commands.empty(); });
                taken.swap(_commands);
            }
            for (auto& command : taken)
                Apply(command);
            taken.clear();

            int running = 0;
            curl_multi_perform(_multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                auto found = _active.find(message->easy_handle);
                if (found == _active.end())
                    continue;
                // A copy, not a reference: Detach erases the map entry, and End still needs the
                // State afterwards.
                StatePtr state = found->second;
                // The connection is let go (closed, or kept for reuse)
                // before the caller hears of the end.
                const auto [failure, text] = Outcome(*state, message->data.result);
                // Outcome has to run before this, because removing the handle invalidates the
                // message that holds the result.
                Detach(state);
                state->End(failure, text);
            }
            const auto wait = CheckIdleTimeouts();
            if (!_active.empty())
                curl_multi_poll(_multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        }
    }

    // Copes with commands that arrive late or out of step. A cancellation during Start can queue
    // Remove ahead of Add: Remove finds no easy handle and does nothing, then Add sees ended and
    // creates none.
    void Apply(Command& command) {
        HttpTransfer::State& state = *command.state;
        switch (command.op) {
            case Op::Add: {
                {
                    std::lock_guard lock(state.mutex);
                    if (state.ended)
                        return;
                }
                if (!Setup(state)) {
                    Detach(command.state);
                    state.End(HttpTransfer::Failure::Network, "The transfer could not be set up.");
                    return;
                }
                state.lastActivity = Clock::now();
                _active.emplace(state.easy, command.state);
                curl_multi_add_handle(_multi, state.easy);
                return;
            }
            case Op::Resume: {
                if (!state.easy)
                    return;
                {
                    std::lock_guard lock(state.mutex);
                    state.resumeRequested = false;
                    if (state.ended || !state.paused)
                        return;
                    // Cleared before curl_easy_pause, and the lock is released by then: OnBody may
                    // run inside that call, take the same mutex and set paused again.
                    state.paused = false;
                }
                // The reader's pace is not the server's silence.
                state.lastActivity = Clock::now();
                // May call the write callback at once with the held block.
                curl_easy_pause(state.easy, CURLPAUSE_CONT);
                return;
            }
            case Op::Remove:
                Detach(command.state);
                return;
        }
    }

    static bool Setup(HttpTransfer::State& state) {
        const HttpTransfer::Request& request = state.request;
        CURL* easy = curl_easy_init();
        if (!easy)
            return false;
        state.easy = easy;
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &state);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        // A request body goes through curl's POST support; for a method such as PUT,
        // CURLOPT_CUSTOMREQUEST below then replaces only the verb.
        if (request.method == "POST" || !request.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        if (request.method != "GET" && request.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockSize));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.errorText);
        if (!request.caInfo.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, request.caInfo.c_str());
        if (request.totalTimeout.count() > 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
        for (const auto& [name, value] : request.headers)
            state.headerList = curl_slist_append(state.headerList, (name + ": " + value).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headerList);
        return true;
    }

    // Does nothing for a State without a handle, so it can be called again. The handle leaves the
    // multi handle before its cleanup, and the header list is freed last because curl keeps only a
    // pointer to it. The argument must not refer to the map entry, which is erased here.
    void Detach(const StatePtr& state) {
        if (!state->easy)
            return;
        _active.erase(state->easy);
        curl_multi_remove_handle(_multi, state->easy);
        curl_easy_cleanup(state->easy);
        curl_slist_free_all(state->headerList);
        state->easy = nullptr;
        state->headerList = nullptr;
    }

    // CURLE_OK without final headers still counts as a failure. Curl may leave errorText empty,
    // hence the fallback to its generic text. Must run before Detach.
    static std::pair<HttpTransfer::Failure, std::string> Outcome(const HttpTransfer::State& state,
                                                                 CURLcode code) {
        if (code == CURLE_OK) {
            if (state.finalHeaders)
                return {HttpTransfer::Failure::None, std::string()};
            return {HttpTransfer::Failure::Network, "The server sent no response."};
        }
        if (code == CURLE_OPERATION_TIMEDOUT)
            return {HttpTransfer::Failure::TimedOut, "The server did not answer in time."};
        return {HttpTransfer::Failure::Network,
                state.errorText[0] ? state.errorText : curl_easy_strerror(code)};
    }

    // Ends the transfers whose server stayed silent too long; returns how
    // long the thread may sleep before the next such deadline.
    std::chrono::milliseconds CheckIdleTimeouts() {
        const auto now = Clock::now();
        auto wait = std::chrono::duration_cast<Clock::duration>(kMaxPollWait);
        // Collected first, because Detach erases from _active and would invalidate the loop's
        // iterator.
        std::vector<StatePtr> expired;
        for (const auto& [easy, state] : _active) {
            const auto timeout = state->request.idleTimeout;
            if (timeout.count() <= 0)
                continue;
            {
                std::lock_guard lock(state->mutex);
                if (state->paused)
                    continue;
            }
            // With a 300 ms timeout and the last activity 100 ms ago, the deadline is 200 ms away,
            // so wait falls from 1000 ms to 200 ms.
            const auto deadline = state->lastActivity + timeout;
            if (now >= deadline)
                expired.push_back(state);
            else
                wait = std::min(wait, deadline - now);
        }
        for (const auto& state : expired) {
            Detach(state);
            state->End(HttpTransfer::Failure::TimedOut, "The server did not answer in time.");
        }
        // Round up so that the deadline has passed when the thread wakes.
        return std::chrono::ceil<std::chrono::milliseconds>(wait);
    }

    // Curl calls this once per header line, including the status line and the blank line that ends
    // a block; the data has no terminating null. Returning anything but length makes curl fail the
    // transfer.
    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
        auto& state = *static_cast<HttpTransfer::State*>(user);
        const size_t length = size * count;
        state.lastActivity = Clock::now();
        if (length >= 9) {
            char start[9];
            for (size_t i = 0; i < 9; ++i)
                start[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
            if (std::memcmp(start, "location:", 9) == 0)
                state.redirectInBlock = true;
        }
        const bool blank =
            (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
        if (!blank)
            return length;

        long status = 0;
        curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
        // With redirects followed, a 302 with a Location is skipped here, while a 302 without one,
        // or a 304, is final. Past the redirect limit the last 3xx has been skipped too, so the
        // caller gets a Head with received false and a Network failure.
        const bool followed = state.request.followRedirects && status >= 300 && status < 400 &&
                              status != 304 && state.redirectInBlock;
        state.redirectInBlock = false;
        if (status < 200 || followed)
            return length;  // an interim or redirect block: more follow
        if (state.finalHeaders)
            return length;  // trailers
        state.finalHeaders = true;
        curl_off_t announced = -1;
        curl_easy_getinfo(state.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);

        std::optional<base::TaskCompletionSource<HttpTransfer::Head>> waiter;
        HttpTransfer::Head head;
        {
            std::lock_guard lock(state.mutex);
            if (state.ended)
                return 0;
            state.head.received = true;
            state.head.status = status;
            if (announced >= 0)
                state.head.contentLength = static_cast<uint64_t>(announced);
            state.headDone = true;
            head = state.head;
            waiter = std::move(state.headWaiter);
            state.headWaiter.reset();
        }
        if (waiter)
            CompleteOnPool(*waiter, head);
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto& state = *static_cast<HttpTransfer::State*>(user);
        const size_t length = size * count;
        state.lastActivity = Clock::now();
        if (!state.finalHeaders)
            return length;  // the body of an interim or redirect block

        std::optional<base::TaskCompletionSource<size_t>> reader;
        size_t delivered = 0;
        {
            std::lock_guard lock(state.mutex);
            if (state.ended)
                return CURL_WRITEFUNC_ERROR;
            // Returning length tells curl that the whole block was taken, so what the reader has
            // no room for must be buffered: with room for 1000 of 16384 bytes, the other 15384 go
            // to the buffer.
            if (state.reader) {
                // A waiting reader means nothing is buffered.
                delivered = std::min(length, state.readInto.size());
                std::memcpy(state.readInto.data(), data, delivered);
                state.buffer.insert(state.buffer.end(), data + delivered, data + length);
                state.bytesRead += delivered;
                reader = std::move(state.reader);
                state.reader.reset();
                state.readInto = {};
            } else if (state.Buffered() >= kBufferLimit) {
                // curl hands the same block again once resumed.
                state.paused = true;
                return CURL_WRITEFUNC_PAUSE;
            } else {
                // The limit is tested before the block is added, so the buffer may end up to one
                // block above it.
                state.buffer.insert(state.buffer.end(), data, data + length);
            }
        }
        if (reader)
            CompleteOnPool(*reader, delivered);
        return length;
    }

    CURLM* _multi = nullptr;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Command> _commands;
    // The transport thread's alone.
    std::unordered_map<CURL*, StatePtr> _active;
};

}  // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<State> state) : _state(std::move(state)) {}

HttpTransfer::~HttpTransfer() {
    Abort();
}

std::shared_ptr<HttpTransfer> HttpTransfer::Start(Request request, base::CancellationToken cancellation) {
    Transport& transport = Transport::Instance();
    auto state = std::make_shared<State>();
    state->request = std::move(request);
    auto transfer = std::make_shared<HttpTransfer>(state);
    if (cancellation.CanBeCanceled()) {
        // Weak, because the State owns the registration, and a strong reference in its callback
        // could keep both alive.
        std::weak_ptr<State> weak = state;
        base::CancellationTokenRegistration registration = cancellation.Register([weak] {
            if (auto alive = weak.lock()) {
                alive->End(Failure::Cancelled, "The transfer was cancelled.");
                Transport::Instance().Remove(alive);
            }
        });
        // The token may fire before the registration is stored. End has then already run and will
        // not come back to dispose of it, so it is not stored.
        std::lock_guard lock(state->mutex);
        if (!state->ended)
            state->registration = std::move(registration);
    }
    transport.Add(state);
    return transfer;
}

void HttpTransfer::StartTransport() {
    Transport::Instance();
}

// The lock is released before End, which takes it again. If another thread ends the exchange in
// between, End changes nothing and the extra Remove is harmless.
void HttpTransfer::Abort() {
    {
        std::lock_guard lock(_state->mutex);
        if (_state->ended)
            return;
    }
    _state->End(Failure::Cancelled, "The transfer was cancelled.");
    Transport::Instance().Remove(_state);
}

// Callers that wait at the same time share one source and get its task. Once the headers are in or
// the exchange has ended, the stored Head is returned at once, so a late call does not hang.
base::Task<HttpTransfer::Head> HttpTransfer::ResponseHeadersAsync() {
    std::lock_guard lock(_state->mutex);
    if (_state->headDone)
        return base::Task<Head>::FromResult(_state->head);
    if (!_state->headWaiter)
        _state->headWaiter.emplace();
    return _state->headWaiter->GetTask();
}

// Serves buffered bytes first, even after the exchange has ended; a non-empty buffer gets 0 only
// once they are used up. An empty buffer gets 0 at once, which says nothing about the end.
base::Task<size_t> HttpTransfer::ReadAsync(std::span<uint8_t> buffer) {
    bool resume = false;
    base::Task<size_t> result;
    {
        std::lock_guard lock(_state->mutex);
        State& state = *_state;
        if (state.reader)
            throw base::InvalidOperationException("A read of this transfer is already waiting.");
        const size_t available = state.Buffered();
        if (available > 0 && !buffer.empty()) {
            const size_t count = std::min(available, buffer.size());
            std::memcpy(buffer.data(), state.buffer.data() + state.bufferOffset, count);
            state.bufferOffset += count;
            state.bytesRead += count;
            if (state.bufferOffset == state.buffer.size()) {
                state.buffer.clear();
                state.bufferOffset = 0;
            } else if (state.bufferOffset >= kBlockSize) {
                // With a full buffer and reads of 30000 bytes the offset goes 30000, 60000, 90000;
                // the last is past 81920, so those 90000 bytes are erased and the offset returns
                // to 0.
                state.buffer.erase(state.buffer.begin(),
                                   state.buffer.begin() + static_cast<std::ptrdiff_t>(state.bufferOffset));
                state.bufferOffset = 0;
            }
            result = base::Task<size_t>::FromResult(count);
        } else if (state.ended || buffer.empty()) {
            result = base::Task<size_t>::FromResult(size_t{0});
        } else {
            state.reader.emplace();
            state.readInto = buffer;
            result = state.reader->GetTask();
        }
        // Waiting until less than half the limit is buffered keeps the connection from switching
        // between paused and running on each small read. The command is posted below, after the
        // lock is released.
        if (state.paused && !state.resumeRequested && !state.ended && state.Buffered() < kBufferLimit / 2) {
            state.resumeRequested = true;
            resume = true;
        }
    }
    if (resume)
        Transport::Instance().Resume(_state);
    return result;
}

HttpTransfer::Failure HttpTransfer::GetFailure() const {
    std::lock_guard lock(_state->mutex);
    return _state->failure;
}

std::string HttpTransfer::Error() const {
    std::lock_guard lock(_state->mutex);
    return _state->error;
}

// Includes bytes that OnBody copied straight to a waiting reader, but not those still buffered.
uint64_t HttpTransfer::BytesRead() const {
    std::lock_guard lock(_state->mutex);
    return _state->bytesRead;
}

}  // namespace ql
