#pragma once

#include <map>
#include <optional>
#include <string>

namespace ql {

// The social sign-in service, as far as links reach it: a provider's sign-in
// page ends by opening the app with a redirect link, whose query goes to
// OnSocialAuthProviderResponse. The service registers under this interface.
// Main thread.
class ISocialAuthManager {
public:
    virtual ~ISocialAuthManager() = default;

    // The "state" value of the sign-in this client started and still waits
    // for; none while no sign-in is pending. A redirect that carries another
    // state, or comes when none is pending, was not asked for by this client.
    virtual std::optional<std::string> PendingSignInState() const = 0;

    virtual void OnSocialAuthProviderResponse(const std::map<std::string, std::string>& response) = 0;
};

}  // namespace ql
