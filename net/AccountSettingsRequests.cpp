/*
 * Sends the PIN lock requests over the session and the logout request over HTTP. Each function
 * writes its request into a pooled FlatBuffer builder, moves the builder into the send and awaits
 * the answer. Code after the await runs only when the send did not throw, which is why the local
 * PIN flags are changed there and not before. Logout is the exception: it catches two kinds of
 * failure and carries on.
 */
#include "net/AccountSettingsRequests.h"

#include <utility>

#include "app/Settings.h"
#include "app/networking/ConnectionErrorException.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "net/HttpException.h"
#include "net/HttpManager.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "platform/analytics/AnalyticsManager.h"
#include "platform/analytics/Logout.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Http_generated.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {
namespace pin = fbs::networking::socket::user::pin;
namespace http = fbs::networking::http;

std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession();
}

// Without a loaded Settings instance the flags are skipped silently, and the calling request still
// reports success.
void SetPinFlags(bool showEnableWarning, bool enabled) {
    if (const auto settings = Settings::Instance()) {
        settings->SetShowEnablePinWarning(showEnableWarning);
        settings->SetPinEnabled(enabled);
    }
}
}  // namespace

base::Task<bool> EnablePinLockAsync(std::shared_ptr<AsyncContext> ctx, std::string code) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // The string is an argument, so it is finished before the table starts; FlatBuffers does not
    // allow a string to be created inside an open table. The resulting request is an offset into
    // this builder, so the two must be sent together.
    const auto request = pin::CreateEnablePinRequest(*builder, builder->CreateString(code));
    co_await session->SendAsync<pin::EnablePinRequest, pin::EnablePinResponse>(std::move(ctx), std::move(builder),
                                                                               request);
    SetPinFlags(false, true);
    co_return true;
}

base::Task<bool> DisablePinLockAsync(std::shared_ptr<AsyncContext> ctx, std::string code) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = pin::CreateDisablePinRequest(*builder, builder->CreateString(code));
    const auto response = co_await session->SendAsync<pin::DisablePinRequest, pin::DisablePinResponse>(
        std::move(ctx), std::move(builder), request);
    // A refusal arrives as an ordinary response, not as an exception, so the code has to be
    // checked before the flags change.
    if (response->response_code() != pin::AuthPinResponseCodeType::Success)
        co_return false;
    // The reverse of enabling: the lock is off, so the warning that suggests turning it on shows
    // again.
    SetPinFlags(true, false);
    co_return true;
}

base::Task<bool> AuthPinAsync(std::shared_ptr<AsyncContext> ctx, std::string code) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = pin::CreateAuthPinRequest(*builder, builder->CreateString(code));
    const auto response = co_await session->SendAsync<pin::AuthPinRequest, pin::AuthPinResponse>(
        std::move(ctx), std::move(builder), request);
    co_return response->response_code() == pin::AuthPinResponseCodeType::Success;
}

base::Task<bool> DisableLostPinAsync(std::shared_ptr<AsyncContext> ctx) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = pin::CreateDisableLostPinRequest(*builder);
    co_await session->SendAsync<pin::DisableLostPinRequest, pin::DisableLostPinResponse>(
        std::move(ctx), std::move(builder), request);
    co_return true;
}

base::Task<bool> LogoutUserAsync(std::shared_ptr<AsyncContext> ctx, std::string vendorId) {
    const auto manager = HttpManager::Instance();
    // A missing manager is not among the failures swallowed below: it reaches the caller, and no
    // logout is logged.
    if (!manager)
        throw base::InvalidOperationException("The HTTP manager is not loaded.");
    auto builder = FlatBufferBuilderPool::Get();
    // With no stored user the id goes out as an empty string. Both strings are created before the
    // request table, as FlatBuffers needs.
    const auto userId = builder->CreateString(Settings::LoginUserId().value_or(std::string()));
    const auto vendor = builder->CreateString(vendorId);
    const auto request = http::CreateLogoutRequest(*builder, userId, vendor);
    try {
        co_await manager->SendAsync(std::move(ctx), std::move(builder), http::HTTPRequestContent::LogoutRequest,
                                    request.Union());
    } catch (const HttpException&) {
        // Signing out completes here even when the server fails.
    } catch (const ConnectionErrorException&) {
    }
    // Reached after a successful send and after either caught failure. Other exceptions,
    // cancellation among them, skip both the event and the true result.
    AnalyticsManager::Log(Logout());
    co_return true;
}

}  // namespace ql
