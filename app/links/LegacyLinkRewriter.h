#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// Rewrites links of the older "quillmar-bp" scheme into today's links: web
// pages (host "web-open") and prize-draw and item-collection shop pages
// (host "shop", paths "/gacha/..." and "/ic/..."). Anything else, and every
// link of another scheme, gives nothing. Pure function.
class LegacyLinkRewriter {
public:
    static constexpr const char* LegacyScheme = "quillmar-bp";

    static std::optional<std::string> Rewrite(std::string_view legacyLink);
};

}  // namespace ql
