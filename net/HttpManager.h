#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "net/HttpResponse.h"
#include "net/WebRequest.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Http_generated.h"

namespace ql {

class AsyncContext;
class RemoteEnvironment;

// The main server's HTTP endpoint: login, logout, account creation and the
// other requests that must work without a session. SendAsync posts one
// HTTPRequest envelope as "application/flatbuffers" to the current remote
// environment's HTTP URL with the client's version, API versions, app id and
// install source in the query and the device's vendor id in the
// "clientDeviceId" header, and returns the raw answer.
//
// Failures: no HTTP answer (refused, dropped, timed out) is a
// ConnectionErrorException "ERR_UNKNOWN"; a status outside 2xx is an
// HttpException with that status, and so is a body over MaxBodySize (with
// its size); cancelling the caller's context is an AsyncCancelException.
// A server error inside a 2xx answer is the caller's to read.
//
// The endpoint URL is built once per environment object and rebuilt when
// RemoteEnvironment::Current is replaced. Requests are never redirected: the
// body carries the session token.
//
// Threading: requests start and complete on the main thread; several may be
// in flight, sharing only the resolved URL.
class HttpManager final : public Module<HttpManager>, public IModule {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{60000};

    // Finishes the request table in `fbb` as an HTTPRequest envelope (the
    // builder goes back to the pool) and posts it.
    base::Task<HttpResponse> SendAsync(std::shared_ptr<AsyncContext> ctx, PooledBuilder fbb,
                                       fbs::networking::http::HTTPRequestContent requestContent,
                                       flatbuffers::Offset<void> requestContentOffset);

    // Runs a prepared web request and maps its outcome as above; the
    // response is not marked as a FlatBuffers envelope.
    static base::Task<HttpResponse> SendWebRequestAsync(std::shared_ptr<AsyncContext> ctx,
                                                        std::shared_ptr<WebRequest> request);

    // Rebuilds the endpoint when the current environment is another object.
    void UpdateEnvironment();
    const std::string& ResolvedUrl() const { return _resolvedUrl; }
    // How many times the endpoint was built since load.
    int ResolveCount() const { return _resolveCount; }

    std::chrono::milliseconds Timeout() const { return _timeout; }
    void SetTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }
    // The largest answer body accepted; a larger one fails with an
    // HttpException that carries its size.
    std::uint64_t MaxBodySize() const { return _maxBodySize; }
    void SetMaxBodySize(std::uint64_t bytes) { _maxBodySize = bytes; }

    // Percent-encodes UTF-8 for a query value: letters, digits and "-_.~"
    // stay, a space becomes "+".
    static std::string EscapeUrl(const std::string& value);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    std::shared_ptr<RemoteEnvironment> _environment;
    std::string _resolvedUrl;
    int _resolveCount = 0;
    std::chrono::milliseconds _timeout = DefaultTimeout;
    std::uint64_t _maxBodySize = WebRequest::DefaultMaxBodySize;
};

}  // namespace ql
