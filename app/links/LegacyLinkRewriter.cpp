/*
 * Maps a legacy link to a current one by host and then by path prefix, leaving the new link's form
 * to DeepLinkBuilder. LinkUri::Read lower-cases scheme and host, which is why plain comparisons
 * suffice here.
 */
#include "app/links/LegacyLinkRewriter.h"

#include "app/links/DeepLinkBuilder.h"
#include "app/links/LinkUri.h"

namespace ql {

namespace {

// The text after the path's last "/"; a path ending in "/" keeps the segment
// before it with its "/".
std::string LastSegment(const std::string& path) {
    auto slash = path.rfind('/');
    // For "/gacha/12/" the last slash is at 9, the end, so the search resumes from 8, finds 6 and
    // the result is "12/"; "/gacha/12" gives "12".
    if (slash != std::string::npos && slash + 1 == path.size() && slash > 0)
        slash = path.rfind('/', slash - 1);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> LegacyLinkRewriter::Rewrite(std::string_view legacyLink) {
    const auto uri = LinkUri::Read(legacyLink);
    if (!uri || uri->Scheme != LegacyScheme || !uri->HasAuthority)
        return std::nullopt;
    const std::string pathAndQuery = uri->Query.empty() ? uri->Path : uri->Path + "?" + uri->Query;
    if (uri->Host == "web-open") {
        // The segments joined again without the leading "/".
        std::string path = uri->Path.starts_with("/") ? uri->Path.substr(1) : uri->Path;
        const auto query = LinkUri::ParseQuery(uri->Query);
        const auto root = query.find("root");
        // A root key with an empty value is still passed on; only a missing key becomes nullopt.
        return DeepLinkBuilder::BuildWebPageLink(
            path, uri->Query.find("login=true") != std::string::npos,
            root == query.end() ? std::nullopt : std::optional<std::string>(root->second));
    }
    if (uri->Host == "shop") {
        if (pathAndQuery.starts_with("/gacha/"))
            return DeepLinkBuilder::BuildGachaLink(LastSegment(uri->Path));
        if (pathAndQuery.starts_with("/ic/"))
            return DeepLinkBuilder::BuildItemCollectionLink(LastSegment(uri->Path));
    }
    return std::nullopt;
}

}  // namespace ql
