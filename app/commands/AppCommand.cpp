/*
 * Derives a command's short name from its runtime type, and maps marketplace pages to and from the
 * words used in a query. The two page mappings must stay in step, and both throw for a value they
 * don't know.
 */
#include <typeinfo>

#include "app/commands/IAppCommand.h"
#include "app/commands/OpenMarketplace.h"
#include "base/Exceptions.h"

namespace ql {

std::string CommandTypeName(const IAppCommand& command) {
    std::string name = base::DemangledName(typeid(command));
    // Cuts after the last "::", so "ql::OpenCloset" gives "OpenCloset"; a name without a namespace
    // is returned whole.
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string OpenMarketplace::PageToQueryParameter(MarketplacePage page) {
    switch (page) {
        case MarketplacePage::Featured:
            return "featured";
        case MarketplacePage::AllListings:
            return "all";
        case MarketplacePage::MyListings:
            return "my";
        default:
            break;
    }
    throw base::ArgumentOutOfRangeException(base::Parameter{"page"});
}

OpenMarketplace::MarketplacePage OpenMarketplace::PageFromQueryParameter(
    const std::optional<std::string>& parameter) {
    // Matching is exact and case-sensitive; an absent parameter equals none of the words and
    // reaches the throw, which reports it as null.
    if (parameter == "featured")
        return MarketplacePage::Featured;
    if (parameter == "all")
        return MarketplacePage::AllListings;
    if (parameter == "my")
        return MarketplacePage::MyListings;
    throw base::ArgumentOutOfRangeException(
        "Specified argument was out of the range of valid values. Actual value was " +
            (parameter ? "'" + *parameter + "'" : std::string("null")) + ".",
        base::Parameter{"parameter"});
}

}  // namespace ql
