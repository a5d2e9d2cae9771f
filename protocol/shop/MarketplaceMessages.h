#pragma once

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/Shop_generated.h"

namespace ql::shop {

namespace market_fbs = fbs::networking::socket::shop::marketplace;

// One page of a marketplace search as the caller chose it, in wire values.
struct MarketplaceSearch {
    // Nothing typed searches for the empty text, which is still written.
    std::string_view Name;
    std::span<const fbs::item::ItemRarity> Rarities;
    std::span<const fbs::item::ColorTag> ColorTags;
    uint8_t Page = 0;
    // The clothing kinds of the chosen clothing group; none without one.
    std::optional<std::span<const fbs::clothing::ClothingType>> Clothes;
    // A furniture search: the chosen kind, or every kind (an empty list).
    std::optional<std::optional<fbs::furniture::FurnitureType>> Furniture;
    bool Emotes = false;
    bool Pets = false;
    bool ProfileBackgrounds = false;
    // Written beforehand with the item writers; 0 leaves the bound out.
    flatbuffers::Offset<fbs::item::CurrencyCost> MinPrice;
    flatbuffers::Offset<fbs::item::CurrencyCost> MaxPrice;
    market_fbs::SortOption SortBy = market_fbs::SortOption::NewestFirst;
    // The previous page's LastEsIndex; none on the first page.
    std::optional<std::string_view> SearchAfter;
};

// A currency amount read where the server may leave the cost out; an absent
// cost reads as 0 gold.
struct Cost {
    fbs::item::CurrencyType Type = fbs::item::CurrencyType::Gold;
    int32_t Amount = 0;
    // Set for a custom currency only.
    std::string_view CustomCurrencyId;
    friend bool operator==(const Cost&, const Cost&) = default;
};

// The marketplace requests whose fields follow rules beyond their tables
// (each returns the request's offset in `builder`), and the readings of the
// answers that the tables alone do not settle. Requests without such rules
// are written with their generated Create functions.
class MarketplaceMessages {
public:
    // Each filter table only for its chosen category; the name always.
    static flatbuffers::Offset<market_fbs::GetMarketplaceItemsRequest> Search(flatbuffers::FlatBufferBuilder& builder,
                                                                              const MarketplaceSearch& search);

    // One listing's payment: its id alone.
    static flatbuffers::Offset<market_fbs::CollectListingsPaymentRequest> CollectPayment(
        flatbuffers::FlatBufferBuilder& builder, std::string_view listingId);
    // Every uncollected payment: an empty, present id list and the flag.
    static flatbuffers::Offset<market_fbs::CollectListingsPaymentRequest> CollectAllPayments(
        flatbuffers::FlatBufferBuilder& builder);

    // What the purchase cost, to be taken off the wallet; none when nothing
    // was bought (the answer has no result).
    static std::optional<Cost> PricePaid(const market_fbs::BuyListingResponse& answer);
    static Cost UncollectedSum(const market_fbs::GetMyListingsResponse& answer);

    // Only the first entry counts; none for an empty list.
    static const fbs::item::CurrencyCost* FloorPrice(const market_fbs::GetListingMetadataResponse& answer);
    static const fbs::item::CurrencyCost* AveragePrice(const market_fbs::GetListingMetadataResponse& answer);

    // The grab whose new items the answer lists. The server always sends it;
    // an answer without it fails the call with ProtocolException instead of
    // being read.
    static const fbs::shop::MarketplaceGacha& NewlyAvailableGacha(
        const market_fbs::GetNewlyAvailableItemsResponse& answer);

    // When the listing sold; none when it has not. A present 0 is the epoch.
    static std::optional<std::chrono::sys_seconds> SoldAt(const fbs::shop::MyListing& listing);
};

}  // namespace ql::shop
