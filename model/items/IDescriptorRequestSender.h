#pragma once

#include <memory>

#include "base/TaskFwd.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/ServerMessage.h"

namespace flatbuffers {
template <class T>
struct Offset;
}

namespace fbs::networking::socket::user {
struct GetDescriptorsRequest;
struct GetDescriptorsResponse;
}  // namespace fbs::networking::socket::user

namespace ql {

class AsyncContext;

// How the descriptor manager asks the server for descriptors: one
// GetDescriptorsRequest, finished in the given pooled builder, sent and
// answered by the user service. The session's send-and-await fills it.
//
// SendAsync runs in a context on the main thread; the answer completes the
// task, and every failure of the exchange (not connected, an error response,
// the request time-out, cancellation of ctx) fails it.
class IDescriptorRequestSender {
public:
    using Request = fbs::networking::socket::user::GetDescriptorsRequest;
    using Response = fbs::networking::socket::user::GetDescriptorsResponse;

    virtual ~IDescriptorRequestSender() = default;

    virtual base::Task<TableView<Response>> SendAsync(std::shared_ptr<AsyncContext> ctx,
                                                      PooledBuilder builder,
                                                      flatbuffers::Offset<Request> request) = 0;
};

}  // namespace ql
