#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ql {

// The door of links from outside the app: the address the app was launched
// with, the "--deep-link" option and links handed to the running app. Each
// is logged, routed when it is an app link that is not an attribution link
// (those are resolved by the attribution provider), and reported to
// analytics. The log line and the analytics event carry the link's scheme,
// host and path only, never its query.
//
// Threading: main thread; the intake hands links over there.
class UrlPreProcessor {
public:
    static constexpr const char* DeepLinkOptionName = "--deep-link";

    // The argument after the first "--deep-link" that has one; a
    // "--deep-link" in last position is ignored. Nothing when there is none.
    static std::optional<std::string> CmdArgsDeepLink(const std::vector<std::string>& arguments);

    // The start-up order: the launch address (empty when there was none),
    // then the command-line link.
    static void ProcessStartupLinks(const std::optional<std::string>& launchAddress,
                                    const std::vector<std::string>& arguments);

    // One link from outside; an absent or empty text is ignored.
    static void OnDeepLinkActivated(const std::optional<std::string>& url);
};

}  // namespace ql
