#pragma once

#include <string>

namespace ql {

// One of the product's pages on a social network: in the browser, in the
// network's own app, and that app's Android package name.
struct SocialMediaUrl {
    std::string BrowserUrl;
    std::string InternalAppUrl;
    std::string AndroidAppPackageName;

    static SocialMediaUrl Facebook();
    static SocialMediaUrl Instagram();
    static SocialMediaUrl Discord();
    static SocialMediaUrl Twitter();

    friend bool operator==(const SocialMediaUrl&, const SocialMediaUrl&) = default;
};

}  // namespace ql
