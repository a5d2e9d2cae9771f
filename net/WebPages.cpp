/*
 * Builds https addresses for web pages, with a login token in the query when the page needs a
 * signed-in user. PageUrlAsync chooses the path: a plain page is put together from the caller's
 * root without a request, while a signed-in page first waits for CreateLoginToken and then ignores
 * root in favour of the configured host.
 */
#include "net/WebPages.h"

#include <utility>

#include "app/links/DeepLinkBuilder.h"
#include "app/links/LinkConfiguration.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "net/RemoteEnvironment.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/User_generated.h"

namespace ql {

namespace user_socket = fbs::networking::socket::user;

std::string WebPageUrlBuilder::DefaultHost() {
    return LinkConfiguration::Current().WebHost;
}

std::string WebPageUrlBuilder::BuildUrl(std::string_view host, std::string_view path) {
    std::string url = "https://";
    url.append(host);
    if (path.empty() || path.front() != '/')
        url.push_back('/');
    url.append(path);
    return url;
}

std::string WebPageUrlBuilder::BuildTokenUrl(std::string_view hostPrefix, std::string_view token) {
    std::string host;
    // With example.com as the default host, "staging" gives staging.example.com, while
    // "production" and an empty prefix give example.com.
    if (!hostPrefix.empty() && hostPrefix != "production") {
        host.append(hostPrefix);
        host.push_back('.');
    }
    host.append(DefaultHost());
    return BuildUrl(host, TokenPath) + "?token=" + DeepLinkBuilder::EscapeDataString(std::string(token));
}

WebPageManager::WebPageManager() = default;
WebPageManager::~WebPageManager() = default;

base::Task<> WebPageManager::LoadAsync(std::shared_ptr<AsyncContext>) { co_return; }

void WebPageManager::Unload() {}

base::Task<std::string> WebPageManager::CreateLoginToken(std::shared_ptr<AsyncContext> ctx, std::string redirectUrl) {
    const auto session = RequireLoadedSession("no web login token can be made");
    auto builder = FlatBufferBuilderPool::Get();
    // The string is an argument and so is finished before the request table is opened; FlatBuffers
    // does not allow a string to be created inside an open table.
    const auto request = user_socket::CreateCreateWebLoginTokenRequest(*builder, builder->CreateString(redirectUrl));
    const auto response =
        co_await session->SendAsync<user_socket::CreateWebLoginTokenRequest, user_socket::CreateWebLoginTokenResponse>(
            std::move(ctx), std::move(builder), request);
    // An absent string field reads as null in FlatBuffers, so a reply without a token yields an
    // empty string here, not an exception.
    co_return response->token() ? response->token()->str() : std::string();
}

base::Task<std::string> WebPageManager::PageUrlAsync(std::shared_ptr<AsyncContext> ctx, std::string root,
                                                     std::string path, bool requiresSignIn) {
    if (!requiresSignIn)
        co_return WebPageUrlBuilder::BuildUrl(root, path);
    // The slash is added unconditionally, so a signed-in page's path must come without one:
    // "settings" becomes "/settings".
    const auto token = co_await CreateLoginToken(std::move(ctx), "/" + path);
    const auto environment = RemoteEnvironment::Current();
    // Without a current environment the prefix is empty, which selects the bare host.
    co_return WebPageUrlBuilder::BuildTokenUrl(environment ? environment->HostPrefix() : std::string(), token);
}

}  // namespace ql
