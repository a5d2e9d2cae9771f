#pragma once

#include "model/items/IDescriptorRequestSender.h"

namespace ql {

// Sends descriptor requests through the loaded session's send-and-await;
// with no session loaded the send fails as a session that cannot send.
class SessionDescriptorRequestSender final : public IDescriptorRequestSender {
public:
    base::Task<TableView<Response>> SendAsync(std::shared_ptr<AsyncContext> ctx, PooledBuilder builder,
                                              flatbuffers::Offset<Request> request) override;
};

}  // namespace ql
