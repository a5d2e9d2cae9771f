#pragma once

#include <optional>
#include <string>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the web page Path on the host Root, in the
// in-app web view or, when ForceExternalBrowser, in the system browser; with
// RequiresLogin the page opens with the user signed in.
class RouteToWebPage final : public IAppCommand {
public:
    // Without a root the page is on DefaultRoot.
    explicit RouteToWebPage(std::optional<std::string> path, std::optional<std::string> root = std::nullopt,
                            bool requiresLogin = false, bool forceExternalBrowser = false);

    // The product's main web host, from the link configuration.
    static std::string DefaultRoot();

    const std::optional<std::string> Path;
    const std::optional<std::string> Root;
    const bool RequiresLogin;
    const bool ForceExternalBrowser;
};

}  // namespace ql
