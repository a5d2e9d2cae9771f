#include "core/content/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "base/Exceptions.h"

namespace ql {

namespace {

std::once_flag g_curlInit;

using Clock = std::chrono::steady_clock;

}  // namespace

struct HttpTransfer::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;

    // Per transfer.
    const HeadersCallback* onHeaders = nullptr;
    const DataCallback* onData = nullptr;
    Result result;
    bool skipBody = false;
    bool redirectInBlock = false;
    Clock::time_point lastActivity;
    std::exception_ptr callbackError;

    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t length = size * count;
        self->lastActivity = Clock::now();
        std::string line(data, length);
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower.rfind("location:", 0) == 0)
            self->redirectInBlock = true;
        if (line != "\r\n" && line != "\n")
            return length;

        long status = 0;
        curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &status);
        const bool followed = status >= 300 && status < 400 && status != 304 && self->redirectInBlock;
        self->redirectInBlock = false;
        if (status < 200 || followed)
            return length;  // an interim or redirect block: more follow
        if (self->result.headersReceived)
            return length;  // trailers
        self->result.headersReceived = true;
        self->result.status = status;
        curl_off_t announced = -1;
        curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        std::optional<uint64_t> contentLength;
        if (announced >= 0)
            contentLength = static_cast<uint64_t>(announced);
        try {
            if (*self->onHeaders && !(*self->onHeaders)(status, contentLength))
                self->skipBody = true;
        } catch (...) {
            self->callbackError = std::current_exception();
            return 0;
        }
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t length = size * count;
        self->lastActivity = Clock::now();
        if (self->skipBody)
            return CURL_WRITEFUNC_ERROR;
        if (!self->result.headersReceived)
            return length;  // body of an interim block
        try {
            if (*self->onData)
                (*self->onData)(reinterpret_cast<const uint8_t*>(data), length);
        } catch (...) {
            self->callbackError = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
        self->result.bodyBytes += length;
        return length;
    }
};

HttpTransfer::HttpTransfer() : _impl(new Impl) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _impl->easy = curl_easy_init();
    _impl->multi = curl_multi_init();
    if (!_impl->easy || !_impl->multi) {
        if (_impl->easy)
            curl_easy_cleanup(_impl->easy);
        if (_impl->multi)
            curl_multi_cleanup(_impl->multi);
        delete _impl;
        throw base::InvalidOperationException("libcurl could not be initialised.");
    }
}

HttpTransfer::~HttpTransfer() {
    curl_multi_cleanup(_impl->multi);
    curl_easy_cleanup(_impl->easy);
    delete _impl;
}

HttpTransfer::Result HttpTransfer::Get(const std::string& url, const Options& options,
                                       const HeadersCallback& onHeaders, const DataCallback& onData) {
    Impl& impl = *_impl;
    impl.onHeaders = &onHeaders;
    impl.onData = &onData;
    impl.result = {};
    impl.skipBody = false;
    impl.redirectInBlock = false;
    impl.callbackError = nullptr;

    CURL* easy = impl.easy;
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 81920L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &impl);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &impl);
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : options.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    curl_multi_add_handle(impl.multi, easy);
    auto wake = options.cancellation.Register([multi = impl.multi] { curl_multi_wakeup(multi); });

    const auto start = Clock::now();
    impl.lastActivity = start;
    int running = 1;
    while (running) {
        if (curl_multi_perform(impl.multi, &running) != CURLM_OK) {
            impl.result.failure = Failure::Network;
            impl.result.error = "curl_multi_perform failed";
            break;
        }
        if (!running)
            break;
        if (options.cancellation.IsCancellationRequested()) {
            impl.result.failure = Failure::Cancelled;
            impl.result.error = "cancelled";
            break;
        }
        if (options.timeout.count() > 0) {
            const auto now = Clock::now();
            const auto since = impl.result.headersReceived ? impl.lastActivity : start;
            if (now - since > options.timeout) {
                impl.result.failure = Failure::TimedOut;
                impl.result.error = "timed out";
                break;
            }
        }
        curl_multi_poll(impl.multi, nullptr, 0, 10, nullptr);
    }

    if (impl.result.failure == Failure::None) {
        int queued = 0;
        CURLcode code = CURLE_OK;
        while (CURLMsg* message = curl_multi_info_read(impl.multi, &queued)) {
            if (message->msg == CURLMSG_DONE)
                code = message->data.result;
        }
        const bool skipped = impl.skipBody && code == CURLE_WRITE_ERROR && !impl.callbackError;
        if (code != CURLE_OK && !skipped) {
            impl.result.failure = Failure::Network;
            impl.result.error = curl_easy_strerror(code);
        }
    }
    wake.Dispose();
    curl_multi_remove_handle(impl.multi, easy);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (impl.callbackError)
        std::rethrow_exception(impl.callbackError);
    return impl.result;
}

}  // namespace ql
