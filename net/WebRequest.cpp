#include "net/WebRequest.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "base/SynchronizationContext.h"

namespace ql {

struct WebRequest::State {
    std::string url;
    std::string method;
    std::vector<std::uint8_t> body;
    std::vector<std::string> headers;
    std::chrono::milliseconds timeout{0};
    std::string caInfo;

    std::atomic<bool> started{false};
    std::atomic<bool> aborted{false};
    std::atomic<bool> detached{false};

    mutable std::mutex mutex;
    bool done = false;
    WebRequest::Result result = WebRequest::Result::InProgress;
    long responseCode = 0;
    std::string error;
    std::vector<std::uint8_t> download;
};

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* download = static_cast<std::vector<std::uint8_t>*>(user);
    download->insert(download->end(), data, data + size * count);
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<WebRequest::State*>(user)->aborted.load() ? 1 : 0;
}

void Run(const std::shared_ptr<WebRequest::State>& state) {
    CURL* curl = curl_easy_init();
    std::vector<std::uint8_t> download;
    curl_slist* headers = nullptr;
    for (const auto& header : state->headers)
        headers = curl_slist_append(headers, header.c_str());
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, state->url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, state->method.c_str());
    if (state->method == "POST" || !state->body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, state->body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state->body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, state.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!state->caInfo.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, state->caInfo.c_str());
    if (state->timeout.count() > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(state->timeout.count()));

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    WebRequest::Result result;
    if (code == CURLE_OK)
        result =
            status >= 200 && status <= 299 ? WebRequest::Result::Success : WebRequest::Result::ProtocolError;
    else if (code == CURLE_WRITE_ERROR || code == CURLE_BAD_CONTENT_ENCODING)
        result = WebRequest::Result::DataProcessingError;
    else
        result = WebRequest::Result::ConnectionError;

    std::lock_guard lock(state->mutex);
    state->done = true;
    state->result = result;
    state->responseCode = code == CURLE_OK ? status : 0;
    state->error = code == CURLE_OK ? std::string() : (errorText[0] ? errorText : curl_easy_strerror(code));
    state->download = std::move(download);
}

}  // namespace

WebRequest::WebRequest(std::string url, std::string method) : _state(std::make_shared<State>()) {
    _state->url = std::move(url);
    _state->method = std::move(method);
}

WebRequest::~WebRequest() {
    _state->detached = true;
    _state->aborted = true;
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
    _state->headers.push_back(name + ": " + value);
}

void WebRequest::SetTimeout(std::chrono::milliseconds timeout) {
    _state->timeout = timeout;
}
void WebRequest::SetCaInfo(std::string caFile) {
    _state->caInfo = std::move(caFile);
}

void WebRequest::Start(std::function<void()> completed) {
    if (_state->started.exchange(true))
        return;
    GlobalInit();
    std::shared_ptr<base::SynchronizationContext> context = base::SynchronizationContext::CurrentShared();
    std::thread([state = _state, context = std::move(context), completed = std::move(completed)]() mutable {
        Run(state);
        if (state->detached || !completed)
            return;
        if (context)
            context->Post([state, completed = std::move(completed)] {
                if (!state->detached)
                    completed();
            });
        else
            completed();
    }).detach();
}

void WebRequest::Abort() {
    _state->aborted = true;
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

std::vector<std::uint8_t> WebRequest::DownloadedData() const {
    std::lock_guard lock(_state->mutex);
    return _state->download;
}

}  // namespace ql
