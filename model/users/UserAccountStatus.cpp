/*
 * Keeps the signed-in user's age verification status in step with the server. A session begin
 * starts a fetch, server events bring later values, and both end in UpdateStatus, which stores the
 * value and signals a difference. The fetch's context is held in a field while it runs, so that
 * loads can wait on it and a session end, a new session or an unload can cancel it. An empty
 * optional means the status is unknown, which is distinct from both flags being false.
 */
#include "model/users/UserAccountStatus.h"

#include <exception>
#include <utility>

#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Models_generated.h"
#include "protocol/ServerMessage.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {
namespace user_socket = fbs::networking::socket::user;
using StatusEvent = ServerMessage<user_socket::UserAccountStatusUpdatedEvent>;

std::optional<UserAccountStatus> StatusOf(const fbs::user::UserAccountStatus* table) {
    if (!table)
        return std::nullopt;
    return UserAccountStatus(*table);
}
}  // namespace

UserAccountStatus::UserAccountStatus(const fbs::user::UserAccountStatus& table)
    : _verifyAgeRequired(table.verify_age_required()), _verifyAgeCompleted(table.verify_age_completed()) {}

UserAccountStatusProperty CalculateUpdates(const std::optional<UserAccountStatus>& status,
                                           const std::optional<UserAccountStatus>& other) {
    // Two unknown sides also give All, but UpdateStatus has returned on equal values before it
    // asks.
    if (!status || !other)
        return UserAccountStatusProperty::All;
    auto updates = UserAccountStatusProperty::None;
    // Going from required and not completed to required and completed gives VerifyAgeCompleted
    // alone, the value 2.
    if (status->VerifyAgeRequired() != other->VerifyAgeRequired())
        updates = updates | UserAccountStatusProperty::VerifyAgeRequired;
    if (status->VerifyAgeCompleted() != other->VerifyAgeCompleted())
        updates = updates | UserAccountStatusProperty::VerifyAgeCompleted;
    return updates;
}

UserAccountStatusManager::UserAccountStatusManager() = default;
UserAccountStatusManager::~UserAccountStatusManager() = default;

base::Task<> UserAccountStatusManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // Clears what an earlier load of this module may have left behind.
    _status.reset();
    _fetchContext.reset();
    Signal<>::AddListener<SessionBegin>({this, &UserAccountStatusManager::OnSessionBegin});
    Signal<>::AddListener<SessionEnd>({this, &UserAccountStatusManager::OnSessionEnd});
    Signal<>::AddListener<StatusEvent>({this, &UserAccountStatusManager::OnStatusUpdated});
    co_return;
}

void UserAccountStatusManager::Unload() {
    // Each removal names the same object and method pair as its registration in LoadAsync; a
    // listener added there needs its counterpart here.
    Signal<>::RemoveListener<StatusEvent>({this, &UserAccountStatusManager::OnStatusUpdated});
    Signal<>::RemoveListener<SessionEnd>({this, &UserAccountStatusManager::OnSessionEnd});
    Signal<>::RemoveListener<SessionBegin>({this, &UserAccountStatusManager::OnSessionBegin});
    AsyncContext::Cancel(_fetchContext);
}

void UserAccountStatusManager::OnSessionBegin(const SessionBegin&) {
    // A fetch still running for the previous session is cancelled before its context is replaced.
    AsyncContext::Cancel(_fetchContext);
    // The task captures an owning pointer instead of a bare this, as it can still be suspended on
    // the request when other code runs.
    auto self = std::static_pointer_cast<UserAccountStatusManager>(shared_from_this());
    _fetchContext = Async::Run([self](AsyncContext::Ptr ctx) -> base::Task<> {
        co_await self->FetchStatusAsync(ctx);
        // A later session's fetch may have taken the field meanwhile.
        if (self->_fetchContext == ctx)
            self->_fetchContext.reset();
    });
}

void UserAccountStatusManager::OnSessionEnd(const SessionEnd&) {
    AsyncContext::Cancel(_fetchContext);
    // Forgotten without a signal. The next known status is then compared with nothing and
    // announced with All.
    _status.reset();
}

void UserAccountStatusManager::OnStatusUpdated(const StatusEvent& message) {
    if (!message.Content)
        return;
    // An event without a status table makes the status unknown, and UpdateStatus announces that
    // too if one was held.
    UpdateStatus(StatusOf(message.Content->status()));
}

base::Task<std::optional<UserAccountStatus>> UserAccountStatusManager::FetchStatusAsync(
    std::shared_ptr<AsyncContext> context) {
    auto status = co_await FetchStatusInternalAsync(std::move(context));
    // A failed fetch comes back empty and leaves the held status alone, so an error does not wipe
    // a value that an event delivered meanwhile.
    if (status)
        UpdateStatus(status);
    co_return status;
}

base::Task<std::optional<UserAccountStatus>> UserAccountStatusManager::FetchStatusInternalAsync(
    std::shared_ptr<AsyncContext> context) {
    try {
        const auto session = RequireLoadedSession();
        auto builder = FlatBufferBuilderPool::Get();
        // The request is written before the builder is moved into the send below.
        const auto request = user_socket::CreateGetUserAccountStatusRequest(*builder);
        const auto response = co_await session->SendAsync<user_socket::GetUserAccountStatusRequest,
                                                          user_socket::GetUserAccountStatusResponse>(
            std::move(context), std::move(builder), request);
        co_return StatusOf(response->status());
    } catch (const AsyncCancelException&) {
        // Cancellation must be caught ahead of the general handler, which would otherwise turn it
        // into an ordinary failure with an empty result.
        throw;
    } catch (const std::exception&) {
        Log::Warning("Failed to fetch account status");
    }
    co_return std::nullopt;
}

void UserAccountStatusManager::UpdateStatus(const std::optional<UserAccountStatus>& status) {
    // Two unknown statuses are equal as well, so repeats from fetch and event raise one signal at
    // most.
    if (status == _status)
        return;
    // Worked out before the assignment, while the old value is still there to compare with.
    const auto updates = CalculateUpdates(_status, status);
    _status = status;
    // The signal carries a status; an unknown one is told as the default.
    Signal<>::Dispatch(UserAccountStatusUpdated{status.value_or(UserAccountStatus()), updates});
}

base::Task<std::optional<UserAccountStatus>> UserAccountStatusManager::LoadStatusAsync(
    std::shared_ptr<AsyncContext> context) {
    if (_status)
        co_return _status;
    // The local copy keeps the context alive through the wait, during which the field may be reset
    // or taken by another session's fetch.
    if (const auto fetch = _fetchContext) {
        co_await AsyncContext::Wait(fetch);
        // The session ended under the fetch: the wait ends with it.
        if (fetch->IsCancelled()) {
            // The caller's own context is cancelled along with the exception, so code that checks
            // the context sees the same outcome.
            if (context)
                context->Cancel();
            throw AsyncCancelException();
        }
        co_return _status;
    }
    // This fetch is not recorded in _fetchContext, so two callers that arrive here together each
    // send a request.
    co_return co_await FetchStatusAsync(std::move(context));
}

base::Task<std::string> UserAccountStatusManager::GenerateVerifyAgeUrl(std::shared_ptr<AsyncContext> context) {
    const auto session = RequireLoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_socket::CreateGenerateVerifyAgeUrlRequest(*builder);
    const auto response = co_await session->SendAsync<user_socket::GenerateVerifyAgeUrlRequest,
                                                      user_socket::GenerateVerifyAgeUrlResponse>(
        std::move(context), std::move(builder), request);
    // A response without an address gives an empty string, which callers must be ready for.
    co_return response->verify_age_url() ? response->verify_age_url()->str() : std::string();
}

}  // namespace ql
