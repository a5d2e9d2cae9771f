/*
 * Builds marketplace searches and payment collections, and reads prices, grabs and sale times from
 * marketplace answers. Requests are built from the inside out: strings, vectors and filter tables
 * first, the request last, with a zero offset standing for a field left out. Readers keep absent
 * apart from zero where their return type allows it, through nullopt or a null pointer. The floor
 * and average prices and the grab are views into the answer's buffer, while the other results are
 * values.
 */
#include "protocol/shop/MarketplaceMessages.h"

#include <vector>

#include "protocol/RequirePresent.h"

namespace ql::shop {

namespace {

using Builder = flatbuffers::FlatBufferBuilder;
using Costs = flatbuffers::Vector<flatbuffers::Offset<fbs::item::CurrencyCost>>;

template <class Enum>
flatbuffers::Offset<flatbuffers::Vector<Enum>> EnumVector(Builder& builder, std::span<const Enum> values) {
    return builder.CreateVector(values.data(), values.size());
}

// An absent cost reads as a default Cost, so a caller can't tell it from a cost sent with default
// values. The custom currency id keeps its default when the wire has none.
Cost Read(const fbs::item::CurrencyCost* cost) {
    if (cost == nullptr)
        return {};
    Cost read;
    read.Type = cost->type();
    read.Amount = cost->amount();
    if (const auto* custom = cost->custom_currency_id())
        read.CustomCurrencyId = custom->string_view();
    return read;
}

// An absent list and an empty one both give null; entries after the first are ignored.
const fbs::item::CurrencyCost* First(const Costs* costs) {
    return costs && costs->size() > 0 ? costs->Get(0) : nullptr;
}

}  // namespace

flatbuffers::Offset<market_fbs::GetMarketplaceItemsRequest> MarketplaceMessages::Search(
    Builder& builder, const MarketplaceSearch& search) {
    // The name is written even when empty, unlike the rarities and colors below, whose empty lists
    // are left out of the request.
    const auto name = builder.CreateString(search.Name.data(), search.Name.size());
    const auto rarities = search.Rarities.empty() ? 0 : EnumVector(builder, search.Rarities);
    const auto colors = search.ColorTags.empty() ? 0 : EnumVector(builder, search.ColorTags);
    flatbuffers::Offset<market_fbs::ClothesFilter> clothes;
    // An unset choice writes no filter, while a set but empty one writes a filter with an empty
    // list; the two differ on the wire.
    if (search.Clothes)
        clothes = market_fbs::CreateClothesFilter(builder, EnumVector(builder, *search.Clothes));
    flatbuffers::Offset<market_fbs::FurnitureFilter> furniture;
    if (search.Furniture) {
        // The optional is two levels deep: outer unset writes no filter, outer set with inner
        // unset writes a filter with an empty list, and both set writes a list of one kind.
        std::vector<fbs::furniture::FurnitureType> kinds;
        if (*search.Furniture)
            kinds.push_back(**search.Furniture);
        furniture = market_fbs::CreateFurnitureFilter(builder, builder.CreateVector(kinds));
    }
    // These three filters are written without any fields, so their presence alone carries the
    // choice.
    const auto emotes = search.Emotes ? market_fbs::CreateEmotesFilter(builder) : 0;
    const auto pets = search.Pets ? market_fbs::CreatePetsFilter(builder) : 0;
    const auto backgrounds = search.ProfileBackgrounds ? market_fbs::CreateProfileBackgroundsFilter(builder) : 0;
    // A set but empty SearchAfter is still written, as an empty string.
    const auto after = search.SearchAfter ? builder.CreateString(search.SearchAfter->data(), search.SearchAfter->size())
                                          : 0;
    return market_fbs::CreateGetMarketplaceItemsRequest(builder, name, rarities, colors, search.Page, clothes,
                                                        furniture, emotes, pets, search.MinPrice, search.MaxPrice,
                                                        search.SortBy, after, backgrounds);
}

flatbuffers::Offset<market_fbs::CollectListingsPaymentRequest> MarketplaceMessages::CollectPayment(
    Builder& builder, std::string_view listingId) {
    const auto id = builder.CreateString(listingId.data(), listingId.size());
    // The request takes a list, so the single id goes out as a vector of one, with the flag after
    // it false.
    const auto ids = builder.CreateVector(&id, 1);
    return market_fbs::CreateCollectListingsPaymentRequest(builder, ids, false);
}

flatbuffers::Offset<market_fbs::CollectListingsPaymentRequest> MarketplaceMessages::CollectAllPayments(
    Builder& builder) {
    // The id list is written with length 0 rather than left out, and the true flag replaces naming
    // listings one by one.
    const auto ids = builder.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>());
    return market_fbs::CreateCollectListingsPaymentRequest(builder, ids, true);
}

std::optional<Cost> MarketplaceMessages::PricePaid(const market_fbs::BuyListingResponse& answer) {
    const auto* result = answer.result();
    // No result at all gives nullopt, but a result without a cost gives a default Cost.
    if (result == nullptr)
        return std::nullopt;
    return Read(result->currency_cost());
}

Cost MarketplaceMessages::UncollectedSum(const market_fbs::GetMyListingsResponse& answer) {
    return Read(answer.uncollected_sum());
}

const fbs::item::CurrencyCost* MarketplaceMessages::FloorPrice(const market_fbs::GetListingMetadataResponse& answer) {
    return First(answer.floor_prices());
}

const fbs::item::CurrencyCost* MarketplaceMessages::AveragePrice(
    const market_fbs::GetListingMetadataResponse& answer) {
    return First(answer.avg_prices());
}

const fbs::shop::MarketplaceGacha& MarketplaceMessages::NewlyAvailableGacha(
    const market_fbs::GetNewlyAvailableItemsResponse& answer) {
    return RequirePresent(answer.gacha(), "GetNewlyAvailableItemsResponse", "Gacha");
}

std::optional<std::chrono::sys_seconds> MarketplaceMessages::SoldAt(const fbs::shop::MyListing& listing) {
    const auto* soldAt = listing.sold_at();
    // The time sits in a table of its own, so an unsold listing is told by the missing table; a
    // value of 0 would still be a time, the Unix epoch.
    if (soldAt == nullptr)
        return std::nullopt;
    return std::chrono::sys_seconds(std::chrono::seconds(soldAt->value()));
}

}  // namespace ql::shop
