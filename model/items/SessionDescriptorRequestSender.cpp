/*
 * Forwards a descriptor request to the loaded session and returns its awaited response. The
 * session is looked up at each send, so the sender itself keeps no state between calls.
 */
#include "model/items/SessionDescriptorRequestSender.h"

#include "base/Exceptions.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/User_generated.h"

namespace ql {

base::Task<TableView<SessionDescriptorRequestSender::Response>> SessionDescriptorRequestSender::SendAsync(
    std::shared_ptr<AsyncContext> ctx, PooledBuilder builder, flatbuffers::Offset<Request> request) {
    const auto session = RequireLoadedSession("descriptors cannot be requested");
    co_return co_await session->SendAsync<Request, Response>(std::move(ctx), std::move(builder), request);
}

}  // namespace ql
