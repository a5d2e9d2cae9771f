#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the marketplace on a page. The page travels in
// links as the query value "featured", "all" or "my".
class OpenMarketplace final : public IAppCommand {
public:
    enum class MarketplacePage : std::int32_t {
        Featured = 0,
        AllListings = 1,
        AllListingsEmotes = 2,
        MyListings = 3
    };

    explicit OpenMarketplace(MarketplacePage page = MarketplacePage::Featured) : Page(page) {}

    // The link value of a page; the emote listings have none, and they and
    // any other value throw ArgumentOutOfRangeException naming "page".
    static std::string PageToQueryParameter(MarketplacePage page);
    // The page of a link value, compared exactly (case matters); any other
    // text, or none, throws ArgumentOutOfRangeException naming "parameter"
    // and carrying the text.
    static MarketplacePage PageFromQueryParameter(const std::optional<std::string>& parameter);

    const MarketplacePage Page;
};

}  // namespace ql
