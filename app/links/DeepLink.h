#pragma once

#include <map>
#include <optional>
#include <string>

namespace ql {

// The query of a link: decoded keys to decoded values; the values of a key
// given more than once are joined with ",". Parameters without "=" have no
// key and are not kept.
using DeepLinkQuery = std::map<std::string, std::string>;

// A link that leads into the app, as DeepLinkParser read it. An immutable
// value.
struct DeepLink {
    // The link exactly as received.
    std::string Url;
    // Always begins with "/"; keeps the link's escaping; no query.
    std::string Path;
    DeepLinkQuery Query;
    // The host lies in the install-attribution service's link domain.
    bool IsAttributionLink = false;

    // The value of a key, none when absent (an empty value is present).
    std::optional<std::string> Get(const std::string& key) const;
    bool Has(const std::string& key) const { return Query.count(key) != 0; }
    // The value is exactly "true": "True", "1" and an absent key are false.
    bool IsTrue(const std::string& key) const;
};

}  // namespace ql
