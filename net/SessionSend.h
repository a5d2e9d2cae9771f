#pragma once

// The request operations of Session, for code that sends to the main
// server:
//
//   auto fbb = FlatBufferBuilderPool::Get();
//   auto request = user::CreateGetUserProfileRequest(*fbb, fbb->CreateString(id));
//   TableView<user::GetUserProfileResponse> answer =
//       co_await session->SendAsync<user::GetUserProfileRequest, user::GetUserProfileResponse>(
//           ctx, std::move(fbb), request);
//
// The builder is consumed. Only the subscription to the answer's signal is
// compiled per request type; the rest lives in Session.cpp.

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>

#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "net/Session.h"
#include "protocol/ClientContentExtensions.h"

namespace ql {

class Session::PendingRequest {
public:
    PendingRequest(std::string id, std::type_index requestType);

    const std::string& Id() const { return _id; }
    std::type_index RequestType() const { return _requestType; }

    // Claims the request for an answer; the caller then stores the answer
    // and calls Complete. False when something else decided first.
    bool TryClaim() { return !_claimed.exchange(true); }
    void Complete();
    // An error response with this id, mapped for the request type.
    bool TryCompleteWithError(std::exception_ptr mapped);
    bool TryFail(std::exception_ptr failure);

    base::Task<> Task() const;
    // The mapped error response, once one decided.
    std::exception_ptr ErrorResponse() const { return _errorResponse; }

private:
    std::string _id;
    std::type_index _requestType;
    std::atomic<bool> _claimed{false};
    std::exception_ptr _errorResponse;
    std::shared_ptr<base::TaskCompletionSource<>> _completion;
};

template <class TIn>
void Session::Send(PooledBuilder fbb, flatbuffers::Offset<TIn> offset,
                   std::optional<fbs::networking::socket::ClientServiceType> envelope) {
    if (!IsConnected() || !Socket())
        return;
    ClientRequest request = envelope ? ClientContentExtensions::ToClientRequest(offset, *envelope, fbb)
                                     : ClientContentExtensions::ToClientRequest(offset, fbb);
    auto self = std::static_pointer_cast<Session>(shared_from_this());
    Async::RunInThread([self, request = std::move(request)]() mutable -> base::Task<> {
        return self->WriteRequestAsync(std::move(request));
    });
}

template <class TIn>
base::Task<> Session::SendAsync(PooledBuilder fbb, flatbuffers::Offset<TIn> offset,
                                std::optional<fbs::networking::socket::ClientServiceType> envelope) {
    ClientRequest request = envelope ? ClientContentExtensions::ToClientRequest(offset, *envelope, fbb)
                                     : ClientContentExtensions::ToClientRequest(offset, fbb);
    return WriteRequestAsync(std::move(request));
}

template <class TIn, class TOut>
base::Task<TableView<TOut>> Session::SendAsync(std::shared_ptr<AsyncContext> ctx, PooledBuilder fbb,
                                               flatbuffers::Offset<TIn> offset,
                                               std::optional<fbs::networking::socket::ClientServiceType> envelope) {
    // A failed conversion fails the task before anything is subscribed.
    ClientRequest request = envelope ? ClientContentExtensions::ToClientRequest(offset, *envelope, fbb)
                                     : ClientContentExtensions::ToClientRequest(offset, fbb);
    auto pending = std::make_shared<PendingRequest>(request.Id, std::type_index(typeid(TIn)));
    auto answer = std::make_shared<TableView<TOut>>();
    SignalDelegate<ServerMessage<TOut>> listener([pending, answer](const ServerMessage<TOut>& message) {
        if (message.Id && *message.Id == pending->Id() && pending->TryClaim()) {
            *answer = message.Content;
            pending->Complete();
        }
    });
    Signal<ServerMessage<TOut>>::AddListener(listener);
    std::exception_ptr failure;
    try {
        co_await AwaitRequestAsync(std::move(ctx), pending, std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    Signal<ServerMessage<TOut>>::RemoveListener(listener);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*answer);
}

}  // namespace ql
