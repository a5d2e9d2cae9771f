#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/links/DeepLink.h"

namespace ql {

// Reads links that lead into the app: absolute links on the short-link host
// in any scheme, and links in the app's own scheme on any host. Because a
// link in the form scheme "://" name path puts the name into the host, an
// app-scheme link carries its route in the path after a host:
// "quillmar://go.quillmar.example/room" has the path "/room", while
// "quillmar://room" has the path "/".
//
// Pure functions of the text and the link configuration; never throws.
class DeepLinkParser {
public:
    static constexpr const char* QuillmarScheme = "quillmar";

    // The configured short-link host.
    static std::string QuillmarHost();
    // The configured suffix of attribution link hosts.
    static std::string AttributionHostSuffix();

    // Nothing for text that is not an absolute link (relative, empty,
    // malformed) or is neither on the short-link host nor in the app's
    // scheme. Scheme and host compare in lower case.
    static std::optional<DeepLink> Parse(std::string_view text);

    // The link as it may be written to a log or an analytics event: scheme,
    // host and path only, never the query, fragment or user information
    // (they carry codes and tokens). Text that is no absolute link gives its
    // beginning up to the first "?" or "#", at most 200 characters.
    static std::string Redact(std::string_view text);
};

}  // namespace ql
