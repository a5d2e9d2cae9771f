#pragma once

#include <optional>

#include "protocol/Shop_generated.h"

namespace ql {

namespace user_grab_fbs = fbs::networking::socket::shop::user_grab;

// What a spin of a user-made grab came to: a success, a refusal the server
// gave in-band, or, for a result type the client does not know, neither.
struct UserGrabSpinOutcome {
    // Its Grab is known to be present.
    const user_grab_fbs::SpinUserGrabSuccess* Success = nullptr;
    const user_grab_fbs::SpinUserGrabFailed* Failed = nullptr;
};

// Answers read without a presence test on the field they carry. The server
// always sends it and our schema leaves it unmarked, so an answer without it
// verifies; each reader then throws ProtocolException naming table and
// field, and the request fails as an error response would fail it, rather
// than handing back an empty grab.
class UserGrabAnswers {
public:
    static const fbs::shop::UserGrab& Grab(const user_grab_fbs::EnableUserGrabResponse& answer);
    static const fbs::shop::UserGrab& Grab(const user_grab_fbs::GetUserGrabResponse& answer);
    static const fbs::shop::UserGrab& Grab(const user_grab_fbs::SetUserGrabResponse& answer);
    static const fbs::shop::UserGrab& Grab(const user_grab_fbs::SpinUserGrabSuccess& success);

    // Result type 1 or 2 without its table, or a success without its grab,
    // throws; any other type gives neither a success nor a refusal.
    static UserGrabSpinOutcome Spin(const user_grab_fbs::SpinUserGrabResponse& answer);
};

struct UserGrabUpdate {
    const fbs::shop::UserGrab* Grab = nullptr;  // never null
    // The spin that changed the grab, when a spin did.
    const fbs::shop::UserGrabSpinRecord* SpinRecord = nullptr;
};

class UserGrabEvents {
public:
    // An update without its grab is dropped with a warning in the log
    // (nullopt): it arrives unasked, so there is no request to fail.
    static std::optional<UserGrabUpdate> Read(const user_grab_fbs::UserGrabUpdatedEvent& event);
};

}  // namespace ql
