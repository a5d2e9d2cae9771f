#pragma once

#include <string>
#include <vector>

namespace ql {

// The host names that links are recognised and built with: the product's
// short-link host (links on it, in any scheme, lead into the app), the
// suffix of the install-attribution service's link hosts, the product's main
// web host (the root of web pages a command opens when it names none) and
// the product hosts a link may name as the root of a web page, and the web
// hosts of the social networks whose profiles a profile links to. Host
// names are lower case; the values here are placeholders until a
// deployment names them.
//
// Threading: set at start-up or by a test on the main thread, read there.
struct LinkConfiguration {
    std::string ShortLinkHost = "go.quillmar.example";
    std::string AttributionHostSuffix = ".attribution.quillmar.example";
    std::string WebHost = "www.quillmar.example";
    std::vector<std::string> ProductHosts = {"www.quillmar.example"};
    std::string InstagramHost = "www.instagram.example";
    std::string SnapchatHost = "www.snapchat.example";
    std::string TikTokHost = "www.tiktok.example";
    std::string TwitterHost = "www.twitter.example";

    static const LinkConfiguration& Current();
    static void SetCurrent(LinkConfiguration configuration);

    // Whether the host (any letter case) is one of the product hosts.
    bool IsProductHost(const std::string& host) const;
};

}  // namespace ql
