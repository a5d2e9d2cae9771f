/*
 * Builds the web page command and settles its host at construction, so Root holds a value even
 * when the caller gave none.
 */
#include "app/commands/RouteToWebPage.h"

#include <utility>

#include "app/links/LinkConfiguration.h"

namespace ql {

RouteToWebPage::RouteToWebPage(std::optional<std::string> path, std::optional<std::string> root,
                               bool requiresLogin, bool forceExternalBrowser)
    : Path(std::move(path)),
      Root(root ? std::move(root) : std::optional<std::string>(DefaultRoot())),
      RequiresLogin(requiresLogin),
      ForceExternalBrowser(forceExternalBrowser) {}

std::string RouteToWebPage::DefaultRoot() {
    return LinkConfiguration::Current().WebHost;
}

}  // namespace ql
