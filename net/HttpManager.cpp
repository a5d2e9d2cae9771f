/*
 * Posts FlatBuffers requests to the current remote environment and turns the outcome into a
 * response or an exception. Sending first refreshes the cached URL, then wraps the content with
 * the client version and login token, and finally hands a configured web request to the shared
 * wait-and-check step. That step finishes on completion or cancellation, whichever comes first.
 * The environment and its URL are cached between calls, and loading or unloading clears both.
 */
#include "net/HttpManager.h"

#include <cstdio>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/networking/ConnectionErrorException.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "net/HttpException.h"
#include "net/RemoteEnvironment.h"
#include "net/WebRequest.h"
#include "protocol/HttpEnvelope.h"

namespace ql {

namespace {

constexpr const char* kArtToolFeature = "ArtTool";
constexpr const char* kInstallSource = "release";

// Falls back to the version built into the client while no core module is loaded; ApiVersion does
// the same with the schema's version.
std::string ClientVersion() {
    const auto core = CoreModule::Instance();
    return core ? core->ClientVersion() : CoreModule::BuildVersion();
}

std::uint32_t ApiVersion() {
    const auto core = CoreModule::Instance();
    return core ? core->APIVersion() : CoreModule::SchemaAPIVersion();
}

}  // namespace

// Query-style escaping: a space becomes '+', and other bytes outside the unreserved set become
// %XX, one UTF-8 byte at a time. For example "a b/é" gives "a+b%2F%C3%A9".
std::string HttpManager::EscapeUrl(const std::string& value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(value.size());
    // The unsigned type matters: a negative char would make c >> 4 a negative index into hex.
    for (const unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            escaped += static_cast<char>(c);
        } else if (c == ' ') {
            escaped += '+';
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        }
    }
    return escaped;
}

void HttpManager::UpdateEnvironment() {
    const auto current = RemoteEnvironment::Current();
    // The cached URL is tied to the environment alone, so versions and features are those read
    // when it was built. The second condition keeps two nulls from counting as a match, so a
    // missing environment throws on each call instead of sending to an empty URL.
    if (current == _environment && _environment)
        return;
    _environment = current;
    if (!current)
        throw base::InvalidOperationException("No remote environment is current");
    std::string url = current->HttpUrl();
    url += "?version=" + EscapeUrl(ClientVersion());
    url += "&apiVersion=" + std::to_string(ApiVersion());
    url += "&worldApiVersion=" + std::string(CoreModule::WorldAPIVersion);
    // The product id is URL-safe; escaping keeps any other value from
    // changing the query.
    url += "&appId=" + EscapeUrl(ApplicationIdentity::ProductId());
    // With the art tool feature on, "art" is appended directly to this value, making it
    // "releaseart".
    url += "&installSource=" + std::string(kInstallSource);
    if (current->HasFeature(kArtToolFeature))
        url += "art";
    _resolvedUrl = std::move(url);
    ++_resolveCount;
}

base::Task<HttpResponse> HttpManager::SendAsync(std::shared_ptr<AsyncContext> ctx, PooledBuilder fbb,
                                                fbs::networking::http::HTTPRequestContent requestContent,
                                                flatbuffers::Offset<void> requestContentOffset) {
    UpdateEnvironment();
    const std::optional<std::string> token = Settings::LoginSessionToken();
    std::optional<std::string_view> tokenView;
    // An empty token counts as no token. The view points into token, which therefore has to stay
    // alive until the envelope is built.
    if (token && !token->empty())
        tokenView = *token;
    const std::string version = ClientVersion();
    std::vector<std::uint8_t> body =
        HttpEnvelope::CreateRequest(std::move(fbb), requestContent, requestContentOffset, version, tokenView);

    auto request = std::make_shared<WebRequest>(_resolvedUrl, "POST");
    request->SetUploadData(std::move(body), "application/flatbuffers");
    request->SetRequestHeader("clientDeviceId", ApplicationIdentity::VendorId());
    request->SetTimeout(_timeout);
    request->SetMaxBodySize(_maxBodySize);

    HttpResponse response = co_await SendWebRequestAsync(std::move(ctx), request);
    response.SetIsFlatBuffer(true);
    co_return response;
}

base::Task<HttpResponse> HttpManager::SendWebRequestAsync(std::shared_ptr<AsyncContext> ctx,
                                                          std::shared_ptr<WebRequest> request) {
    // Settled by two rivals, the request finishing and the context being cancelled. Both use the
    // Try form, so the one that comes second changes nothing.
    base::TaskCompletionSource<bool> completion;
    request->Start([completion] { completion.TrySetResult(true); });
    base::CancellationTokenRegistration registration;
    // Without a context there is nothing to register, and the wait ends only when the request
    // does.
    if (ctx)
        registration = ctx->CancellationToken().Register(
            [completion] { completion.TrySetCanceled(std::make_exception_ptr(AsyncCancelException())); });
    bool cancelled = false;
    try {
        co_await completion.GetTask();
    } catch (const base::OperationCanceledException&) {
        // Remembered in a flag instead of handled here, so that the registration is disposed on
        // both outcomes before the request is aborted.
        cancelled = true;
    }
    registration.Dispose();
    if (cancelled) {
        request->Abort();
        throw AsyncCancelException();
    }

    switch (request->GetResult()) {
        case WebRequest::Result::Success:
            break;
        case WebRequest::Result::ConnectionError:
            throw ConnectionErrorException();
        default:
            // A body refused for its size is reported with that size and the request's error text;
            // other failures carry the status alone.
            if (const auto size = request->OversizedBodySize())
                throw HttpException(static_cast<std::int32_t>(request->ResponseCode()), *size,
                                    request->Error());
            throw HttpException(static_cast<std::int32_t>(request->ResponseCode()));
    }
    const long status = request->ResponseCode();
    // Success above means that the transfer worked, not that the server agreed: a 404 gets this
    // far and becomes an HttpException, while a 204 passes.
    if (status < 200 || status > 299)
        throw HttpException(static_cast<std::int32_t>(status));
    // The body is marked as not FlatBuffers here; SendAsync, which knows what it asked for, sets
    // the mark afterwards.
    co_return HttpResponse(request->DownloadedData(), status, false);
}

base::Task<> HttpManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // Dropping the environment makes the next send build its URL afresh, even if the same
    // environment is still current.
    _environment.reset();
    _resolvedUrl.clear();
    _resolveCount = 0;
    co_return;
}

// Clears the cache as loading does but leaves the resolve count as it was.
void HttpManager::Unload() {
    _environment.reset();
    _resolvedUrl.clear();
}

}  // namespace ql
