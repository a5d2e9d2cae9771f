#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace ql {

class AsyncContext;

// URLs of the product's web site: plain pages, and the token page that signs
// the user in and then shows the page the token was made for.
class WebPageUrlBuilder {
public:
    // The product's web host, from the link configuration.
    static std::string DefaultHost();
    static constexpr std::string_view TokenPath = "account/token";

    // "https://{host}/{path}".
    static std::string BuildUrl(std::string_view host, std::string_view path);
    // The token page on the environment's own subdomain of the web host
    // (the bare host for "production" or no prefix). The token is
    // percent-encoded so that no character of it can end the query.
    static std::string BuildTokenUrl(std::string_view hostPrefix, std::string_view token);
};

// Asks the server for one-time web login tokens; keeps nothing. The token
// is a credential: it is never logged.
class WebPageManager final : public Module<WebPageManager>, public IModule {
public:
    WebPageManager();
    ~WebPageManager() override;

    // The page the token signs in to is `redirectUrl` ("/settings"). Server
    // errors reach the caller as the session's exceptions.
    base::Task<std::string> CreateLoginToken(std::shared_ptr<AsyncContext> ctx, std::string redirectUrl);

    // The URL to open for a page of the web site: the token page of the
    // current environment when the page needs the user signed in, else the
    // page under `root`. No URL when the token request fails.
    base::Task<std::string> PageUrlAsync(std::shared_ptr<AsyncContext> ctx, std::string root, std::string path,
                                         bool requiresSignIn);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;
};

}  // namespace ql
