/*
 * Reads user grab answers and update events, checking required parts before a caller uses them. A
 * missing part in an answer raises ProtocolException, while in an event it is logged and the event
 * is dropped. The results hold pointers into the received buffer, so that buffer must outlive
 * them.
 */
#include "protocol/shop/UserGrabAnswers.h"

#include <string>

#include "core/Log.h"
#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"

namespace ql {

const fbs::shop::UserGrab& UserGrabAnswers::Grab(const user_grab_fbs::EnableUserGrabResponse& answer) {
    return RequirePresent(answer.grab(), "EnableUserGrabResponse", "Grab");
}

const fbs::shop::UserGrab& UserGrabAnswers::Grab(const user_grab_fbs::GetUserGrabResponse& answer) {
    return RequirePresent(answer.grab(), "GetUserGrabResponse", "Grab");
}

const fbs::shop::UserGrab& UserGrabAnswers::Grab(const user_grab_fbs::SetUserGrabResponse& answer) {
    return RequirePresent(answer.grab(), "SetUserGrabResponse", "Grab");
}

const fbs::shop::UserGrab& UserGrabAnswers::Grab(const user_grab_fbs::SpinUserGrabSuccess& success) {
    return RequirePresent(success.grab(), "SpinUserGrabSuccess", "Grab");
}

UserGrabSpinOutcome UserGrabAnswers::Spin(const user_grab_fbs::SpinUserGrabResponse& answer) {
    using Result = user_grab_fbs::SpinUserGrabResult;
    UserGrabSpinOutcome outcome;
    switch (answer.result_type()) {
        case Result::SpinUserGrabSuccess:
            outcome.Success =
                &RequirePresent(answer.result_as_SpinUserGrabSuccess(), "SpinUserGrabResponse", "Result");
            // Called only for its check: a success without a grab throws here, so a caller given
            // Success can rely on its grab being present.
            Grab(*outcome.Success);
            break;
        case Result::SpinUserGrabFailed:
            outcome.Failed = &RequirePresent(answer.result_as_SpinUserGrabFailed(), "SpinUserGrabResponse", "Result");
            break;
        // With no result, or a type not handled above, both pointers keep their initial values and
        // nothing is thrown.
        default:
            break;
    }
    return outcome;
}

std::optional<UserGrabUpdate> UserGrabEvents::Read(const user_grab_fbs::UserGrabUpdatedEvent& event) {
    try {
        UserGrabUpdate update;
        update.Grab = &RequirePresent(event.grab(), "UserGrabUpdatedEvent", "Grab");
        // Not required, so it may be null in an update that is still returned.
        update.SpinRecord = event.spin_record();
        return update;
    } catch (const ProtocolException& e) {
        Log::Warning("Dropped a user grab update: " + e.Message());
        return std::nullopt;
    }
}

}  // namespace ql
