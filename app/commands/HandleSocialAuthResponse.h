#pragma once

#include <map>
#include <string>
#include <utility>

#include "app/commands/IImmediateAppCommand.h"

namespace ql {

// Asks the executor to hand a social sign-in provider's redirect to the
// social sign-in service. Response is the redirect link's query, key to
// value. Runs at once, also before a session exists.
class HandleSocialAuthResponse final : public IImmediateAppCommand {
public:
    explicit HandleSocialAuthResponse(std::map<std::string, std::string> response)
        : Response(std::move(response)) {}

    const std::map<std::string, std::string> Response;
};

}  // namespace ql
