/*
 * Turns text into a DeepLink and answers questions about its query. Parse and Redact both start
 * from LinkUri::Read; Parse then accepts the link by host or scheme and fills the fields, while
 * Redact rebuilds a shortened form.
 */
#include "app/links/DeepLinkParser.h"

#include <algorithm>

#include "app/links/LinkConfiguration.h"
#include "app/links/LinkUri.h"

namespace ql {

std::optional<std::string> DeepLink::Get(const std::string& key) const {
    const auto it = Query.find(key);
    if (it == Query.end())
        return std::nullopt;
    return it->second;
}

bool DeepLink::IsTrue(const std::string& key) const {
    const auto it = Query.find(key);
    return it != Query.end() && it->second == "true";
}

std::string DeepLinkParser::QuillmarHost() {
    return LinkConfiguration::Current().ShortLinkHost;
}

std::string DeepLinkParser::AttributionHostSuffix() {
    return LinkConfiguration::Current().AttributionHostSuffix;
}

std::optional<DeepLink> DeepLinkParser::Parse(std::string_view text) {
    const auto uri = LinkUri::Read(text);
    if (!uri)
        return std::nullopt;
    const auto& configuration = LinkConfiguration::Current();
    if (uri->Host != configuration.ShortLinkHost && uri->Scheme != QuillmarScheme)
        return std::nullopt;
    DeepLink link;
    link.Url = std::string(text);
    // An empty path becomes "/" and "room" becomes "/room", so that the route lookup can compare
    // whole paths.
    link.Path = uri->Path.empty() || uri->Path.front() != '/' ? "/" + uri->Path : uri->Path;
    link.Query = LinkUri::ParseQuery(uri->Query);
    const auto& suffix = configuration.AttributionHostSuffix;
    // An empty suffix would match every host, so it is ruled out first; the length test keeps the
    // subtraction from wrapping below zero.
    link.IsAttributionLink = !suffix.empty() && uri->Host.size() >= suffix.size() &&
                             uri->Host.compare(uri->Host.size() - suffix.size(), suffix.size(), suffix) == 0;
    return link;
}

std::string DeepLinkParser::Redact(std::string_view text) {
    if (const auto uri = LinkUri::Read(text)) {
        std::string redacted = uri->Scheme + ":";
        if (uri->HasAuthority)
            redacted += "//" + uri->Host;
        return redacted + uri->Path;
    }
    // With neither mark found, find_first_of gives npos, the largest size_t, so min picks 200;
    // substr stops at the end of a shorter text.
    const auto end = std::min(text.find_first_of("?#"), std::size_t{200});
    return std::string(text.substr(0, end));
}

}  // namespace ql
