#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/links/DeepLink.h"

namespace ql {

// The parts of an absolute link (scheme ":" ["//" authority] path ["?"
// query] ["#" fragment]) as the link code needs them. Scheme and host are
// lower case; the path and the query keep their escaping. Text with control
// characters, a malformed scheme, port or host, or no scheme reads as
// nothing. Surrounding spaces are ignored. Pure functions.
struct LinkUri {
    std::string Scheme;
    bool HasAuthority = false;
    std::string Host;
    std::string Path;
    std::string Query;

    static std::optional<LinkUri> Read(std::string_view text);

    // "&"-separated pairs, key and value split at the first "=", both
    // percent-decoded with "+" read as a space; a repeated key's values are
    // joined with ","; a pair without "=" is dropped.
    static DeepLinkQuery ParseQuery(std::string_view query);
    static std::string Decode(std::string_view text);
};

}  // namespace ql
