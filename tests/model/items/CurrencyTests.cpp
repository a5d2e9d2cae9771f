/*
 * Checks currencies from descriptor to wallet: how a descriptor names and binds itself, how items
 * and costs are made from it, how the wallet keeps its items across clears, and how costs are
 * loaded with their descriptors. Items and wallets are not handed a provider, yet they find what
 * the test added to its RegisteredProvider, so that object has to be created before them. Its
 * cache holds what is known locally, its server map what a load can fetch, and its loads list
 * records the ids requested.
 */
#include <gtest/gtest.h>

#include "TestDescriptorProvider.h"
#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "core/Log.h"
#include "model/items/Currencies.h"
#include "model/items/DescriptorLookups.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using C = fbs::item::CurrencyType;
using G = fbs::item::GameItemType;

// A custom currency descriptor as the server describes it.
std::shared_ptr<const CurrencyDescriptor> Custom(const std::string& id, bool tradable) {
    // The buffer ends with this function, so the descriptor may keep no pointer into it.
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::item::CreateCustomCurrencyDescriptorDirect(
        builder, id.c_str(), ("name of " + id).c_str(), "thumb", "regular", "pack", "about", tradable));
    const auto* raw = flatbuffers::GetRoot<fbs::item::CustomCurrencyDescriptor>(builder.GetBufferPointer());
    return std::make_shared<const CurrencyDescriptor>(id, *raw);
}

TEST(CurrencyDescriptors, FixedCurrenciesAreNamedByTheirType) {
    // Pairs each fixed currency with the game item type it must report. CustomCurrency is left out
    // because a type alone does not identify it, and the constructor refuses it below.
    const std::vector<std::pair<C, G>> fixed{{C::Bubbles, G::Bubbles},
                                             {C::Gold, G::Gold},
                                             {C::Grab, G::Grab},
                                             {C::LuckyTokens, G::LuckyTokens},
                                             {C::Energy, G::Energy},
                                             {C::PromoTokens, G::PromoTokens},
                                             {C::RoomBoostTokens, G::RoomBoostTokens},
                                             {C::RoomVoiceTokens, G::RoomVoiceTokens},
                                             {C::TesselCoins, G::TesselCoins},
                                             {C::Cash, G::Cash}};
    for (const auto& [type, itemType] : fixed) {
        const CurrencyDescriptor descriptor(type);
        const std::string name = fbs::item::EnumNameCurrencyType(type);
        EXPECT_EQ(descriptor.Id(), name);
        EXPECT_EQ(descriptor.Name(), name);
        EXPECT_EQ(descriptor.ItemKind(), itemType) << name;
        EXPECT_EQ(descriptor.Type(), ItemDescriptorType::Currency);
        EXPECT_EQ(descriptor.Rarity(), ItemRarity::None);
        EXPECT_FALSE(descriptor.IsAccountBound());
        EXPECT_TRUE(descriptor.IsTradable());
        EXPECT_EQ(descriptor.GetShopAttributes(), nullptr);
    }
    try {
        CurrencyDescriptor descriptor(C::CustomCurrency);
        FAIL();
    } catch (const base::ArgumentException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "currencyType must not be CustomCurrency (Parameter 'currencyType')");
    }
}

// For a custom currency the two flags are opposites: tradable means not bound, and not tradable
// means bound.
TEST(CurrencyDescriptors, ACustomCurrencyIsBoundUnlessTradable) {
    const auto tradable = Custom("stars", true);
    EXPECT_EQ(tradable->Name(), "name of stars");
    EXPECT_EQ(tradable->Description(), "about");
    EXPECT_EQ(tradable->PackUrl(), "pack");
    EXPECT_EQ(tradable->RegularUrl(), "regular");
    EXPECT_EQ(tradable->ThumbnailUrl(), "thumb");
    EXPECT_EQ(tradable->ItemKind(), G::CustomCurrency);
    EXPECT_FALSE(tradable->IsAccountBound());
    EXPECT_TRUE(tradable->IsTradable());
    const auto bound = Custom("moons", false);
    EXPECT_TRUE(bound->IsAccountBound());
    EXPECT_FALSE(bound->IsTradable());

    test::RegisteredProvider provider;
    // The balance item of a custom currency is bound only by its descriptor;
    // a fixed currency's is always bound.
    EXPECT_FALSE(CurrencyItem(tradable).IsAccountBound());
    EXPECT_TRUE(CurrencyItem(std::make_shared<const CurrencyDescriptor>(C::Gold)).IsAccountBound());
}

TEST(CurrencyItems, AGameItemKeepsItsCustomIdOnlyForACustomCurrency) {
    test::RegisteredProvider provider;
    provider->Add(std::make_shared<const CurrencyDescriptor>(C::Gold));
    provider->Add(Custom("c1", true));
    // Looked up by id among the descriptors added above. The type decides whether the id is also
    // kept as a custom id: "Gold" is dropped, "c1" is kept.
    const CurrencyItem gold("Gold", G::Gold, 12);
    EXPECT_EQ(gold.Count(), 12);
    EXPECT_EQ(gold.CustomCurrencyId(), std::nullopt);
    EXPECT_TRUE(gold.IsAccountBound());
    EXPECT_EQ(gold.ToGameItemType(), G::Gold);
    const CurrencyItem custom("c1", G::CustomCurrency, 3);
    EXPECT_EQ(custom.CustomCurrencyId(), "c1");
    EXPECT_TRUE(custom.IsCustomCurrency());
    EXPECT_FALSE(custom.IsAccountBound());
    // Without a cached descriptor the constructor throws; no half-made item is left behind.
    EXPECT_THROW(CurrencyItem("unknown", G::CustomCurrency, 1), MissingDescriptorException);
    // Made from a descriptor, even a fixed currency carries its name as the id.
    EXPECT_EQ(CurrencyItem(std::make_shared<const CurrencyDescriptor>(C::Gold)).CustomCurrencyId(), "Gold");
}

TEST(CurrencyCostDescriptors, AGameItemMustBeACurrencyWithACurrencyDescriptor) {
    const auto stars = Custom("stars", true);
    const auto priced = CurrencyCostDescriptor::FromGameItem(G::CustomCurrency, 4, stars);
    EXPECT_EQ(priced->Cost()->Type(), C::CustomCurrency);
    EXPECT_EQ(priced->Cost()->Amount(), 4);
    // The name comes from the descriptor; the cost keeps no custom id.
    EXPECT_FALSE(priced->Cost()->CustomCurrencyId());
    EXPECT_EQ(priced->Descriptor(), stars);

    // Gives the text of the refusal, or "no error" when nothing was thrown, so that a missing
    // exception shows up as a plain text mismatch.
    const auto message = [](G type, const DescriptorPtr& descriptor) {
        try {
            CurrencyCostDescriptor::FromGameItem(type, 1, descriptor);
        } catch (const base::ArgumentException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // The type is judged first: stars is a valid currency descriptor, yet Trophy is refused. With
    // a currency type, a descriptor of another class and a null one get the same message.
    EXPECT_EQ(message(G::Trophy, stars), "GameItemType Trophy is not a currency");
    EXPECT_EQ(message(G::TidePassStars, stars), "GameItemType TidePassStars is not a currency");
    EXPECT_EQ(message(G::Gold, std::make_shared<test::TestDescriptor>("Gold")),
              "GameItem is missing currency descriptor");
    EXPECT_EQ(message(G::Gold, nullptr), "GameItem is missing currency descriptor");
}

TEST(CurrencyWallets, ANewWalletHoldsEveryFixedCurrencyAtZero) {
    test::RegisteredProvider provider;
    CurrencyWallet wallet;
    const auto gold = wallet.GetItem(C::Gold, std::nullopt);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->Count(), 0);
    EXPECT_EQ(gold->DescriptorId(), "Gold");
    EXPECT_EQ(gold->ToGameItemType(), G::Gold);
    // The id is ignored for a fixed currency.
    EXPECT_EQ(wallet.GetItem(C::TesselCoins, std::string("whatever")),
              wallet.GetItem(C::TesselCoins, std::nullopt));
    // An empty id counts as no id, just like nullopt. Without one the wallet could not tell which
    // custom currency is meant.
    try {
        wallet.GetItem(C::CustomCurrency, std::string());
        FAIL();
    } catch (const base::ArgumentException& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "CustomCurrency is not allowed for currencyType unless customCurrencyId is defined (Parameter "
            "'currencyType')");
    }
    EXPECT_THROW(wallet.GetItem(C::CustomCurrency, std::nullopt), base::ArgumentException);
}

// Clearing the wallet also puts the gold descriptor back into the cache. The order in the loop
// matters: the cache is emptied first, so what is found afterwards comes from wallet.Clear() and
// not from an earlier round. The second round shows that this works repeatedly.
TEST(CurrencyWallets, GoldIsHeldInTheCacheAfterEveryClear) {
    test::RegisteredProvider provider;
    CurrencyWallet wallet;
    const auto first = wallet.GetItem(C::Gold, std::nullopt);
    for (int round = 0; round < 2; ++round) {
        provider->ClearCache();
        wallet.Clear();
        std::shared_ptr<const CurrencyDescriptor> gold;
        ASSERT_TRUE(CachedDescriptorLookups::TryGetDescriptor(provider.provider.get(), "Gold", gold))
            << round;
        EXPECT_EQ(gold->ItemKind(), G::Gold);
        std::shared_ptr<const CurrencyCostDescriptor> priced;
        EXPECT_TRUE(CurrencyLookups::TryGetCurrency(provider.provider.get(), CurrencyCost::OneGold, priced));
        // Finding gold must not cost a request; a lookup that fell through to a load would appear
        // in this list.
        EXPECT_TRUE(provider->loads.empty()) << "no server request";
    }
    // A holder of an item from before the clear keeps an object no longer in the wallet.
    EXPECT_NE(wallet.GetItem(C::Gold, std::nullopt), first);
}

TEST(CurrencyWallets, ACustomCurrencyItemLivesUntilTheNextClear) {
    test::RegisteredProvider provider;
    CurrencyWallet wallet;
    // The failed lookup leaves nothing behind: once the descriptor is added, the same call
    // succeeds.
    EXPECT_THROW(wallet.GetItem(C::CustomCurrency, std::string("stars")), MissingDescriptorException);
    provider->Add(Custom("stars", true));
    const auto stars = wallet.GetItem(C::CustomCurrency, std::string("stars"));
    EXPECT_EQ(stars->CustomCurrencyId(), "stars");
    EXPECT_FALSE(stars->IsAccountBound());
    // Repeated calls give the same object until Clear, after which a new one is made, so holders
    // must fetch the item again.
    EXPECT_EQ(wallet.GetItem(C::CustomCurrency, std::string("stars")), stars);
    wallet.Clear();
    EXPECT_NE(wallet.GetItem(C::CustomCurrency, std::string("stars")), stars);
}

// Collects the information lines that mention a currency.
class InfoLines {
public:
    // The handler captures this, so the object must stay where it is while registered, and the
    // destructor has to take the handler off before the lines are gone.
    InfoLines() { Log::LogAdded.Add(_handler); }
    ~InfoLines() { Log::LogAdded.Remove(_handler); }
    std::vector<std::string> lines;

private:
    Log::LogAddedHandler _handler{[this](LogLevel level, const std::string& text) {
        if (level == LogLevel::Info && text.find("currency") != std::string::npos)
            lines.push_back(text);
    }};
};

TEST(CurrencyLoads, ACostWhoseCurrencyTheServerDoesNotKnowIsLeftOut) {
    test::RegisteredProvider provider;
    // These go to the server map and not to the cache, so both currencies have to be loaded.
    // "unheard" is in neither.
    provider->server["Gold"] = std::make_shared<const CurrencyDescriptor>(C::Gold);
    provider->server["Bubbles"] = std::make_shared<const CurrencyDescriptor>(C::Bubbles);
    // Must exist before the load starts, or the line about the missing currency would go unheard.
    InfoLines info;
    const auto task = CurrencyLookups::LoadCurrencies(
        *provider.provider, {std::make_shared<const CurrencyCost>(C::Gold, 5),
                             std::make_shared<const CurrencyCost>(C::CustomCurrency, 2, "unheard"),
                             std::make_shared<const CurrencyCost>(C::Bubbles, 7)});
    // Checked at once with no waiting, so the load has to finish within the call when the provider
    // answers directly.
    ASSERT_TRUE(task->IsSuccess());
    const auto& priced = task->Result();
    // The result closes up over the missing entry, so its indexes do not match the request:
    // Bubbles was asked for third and comes out second. Pair results by their cost or descriptor,
    // not by position.
    ASSERT_EQ(priced.size(), 2u);
    EXPECT_EQ(priced[0]->Descriptor()->Id(), "Gold");
    EXPECT_EQ(priced[0]->Cost()->Amount(), 5);
    EXPECT_EQ(priced[1]->Descriptor()->Id(), "Bubbles");
    EXPECT_EQ(priced[1]->Cost()->Amount(), 7);
    ASSERT_EQ(info.lines.size(), 1u);
    EXPECT_NE(info.lines[0].find("Missing custom currency descriptor for unheard"), std::string::npos)
        << info.lines[0];
    // All three ids go out in one request, in the order of the costs, including the one the server
    // does not know.
    ASSERT_EQ(provider->loads.size(), 1u);
    EXPECT_EQ(provider->loads[0], (std::vector<std::string>{"Gold", "unheard", "Bubbles"}));

    // A single cost has no list to be left out of, so the same unknown currency makes this task
    // fail instead. The stored error has to be rethrown before its type and id can be read.
    const auto one = CurrencyLookups::LoadCurrency(
        *provider.provider, std::make_shared<const CurrencyCost>(C::CustomCurrency, 1, "unheard"));
    ASSERT_TRUE(one->IsFaulted());
    try {
        std::rethrow_exception(one->Error());
    } catch (const MissingDescriptorException& e) {
        EXPECT_EQ(e.DescriptorId, "unheard");
    }
}

}  // namespace
}  // namespace ql
