#pragma once

#include <memory>
#include <string>

#include "base/TaskFwd.h"

namespace ql {

class AsyncContext;

// The requests behind the account settings the server owns. The PIN ones go
// over the session and keep the loaded Settings' safety-lock flags in step;
// the PIN is never stored or logged. Server errors reach the caller as the
// session's exceptions and leave the flags as they were. Main thread.

// Turns the safety lock on; any answer counts.
base::Task<bool> EnablePinLockAsync(std::shared_ptr<AsyncContext> ctx, std::string pin);
// False, with nothing changed, when the server refuses the PIN.
base::Task<bool> DisablePinLockAsync(std::shared_ptr<AsyncContext> ctx, std::string pin);
// Whether the PIN is right; changes nothing.
base::Task<bool> AuthPinAsync(std::shared_ptr<AsyncContext> ctx, std::string pin);
// Asks the server to reset a forgotten PIN; changes nothing here.
base::Task<bool> DisableLostPinAsync(std::shared_ptr<AsyncContext> ctx);

// Tells the server the stored user signs out on this device and analytics
// that they did. A server that cannot be reached or fails still yields true,
// so signing out always completes here; cancellation and other failures
// reach the caller.
base::Task<bool> LogoutUserAsync(std::shared_ptr<AsyncContext> ctx, std::string vendorId);

}  // namespace ql
