// The answers around a grab: a spin's outcome, the odds table with its
// text in the current culture, and the swap table.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <memory>
#include <string>
#include <vector>

#include "app/globalization/CultureInfo.h"
#include "model/items/DescriptorManager.h"
#include "model/items/GameItemProbability.h"
#include "model/items/shop/GachaOdds.h"
#include "model/items/shop/GachaSpinResult.h"
#include "protocol/ProtocolException.h"
#include "protocol/Shop_generated.h"
#include "protocol/shop/GrabAnswers.h"
#include "tests/model/items/shop/GrabTestSupport.h"

namespace ql {
namespace {

namespace shop = fbs::networking::socket::shop;

// Reads the named fixture, verifies it as a buffer whose root is T and wraps it in a view. The
// view gets shared ownership of the bytes along with the root pointer, because the root points
// into those bytes and is valid only while they live.
template <class T>
TableView<T> OpenFixture(const std::string& name) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(test::ReadGrabFixture(name));
    flatbuffers::Verifier verifier(bytes->data(), bytes->size());
    // Null means no file identifier is expected. A failed check is recorded with the fixture's
    // name, but the function still goes on to return a view.
    EXPECT_TRUE(verifier.VerifyBuffer<T>(nullptr)) << name;
    const T* root = flatbuffers::GetRoot<T>(bytes->data());
    // Moving the shared pointer hands over ownership and leaves the vector where it is, so root
    // still points into the right storage.
    return TableView<T>(std::move(bytes), root);
}

// Builds an entry for a fixed item, so that only the two numbers vary between cases. The builder
// and its buffer are gone once this returns, so the result must not keep pointers into the wire
// table.
GameItemProbability Odds(uint32_t probability, uint32_t denominator) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::item::CreateGameItemDirect(builder, "shirt-1", fbs::item::GameItemType::Clothing, 1));
    return GameItemProbability(GameItem(*flatbuffers::GetRoot<fbs::item::GameItem>(builder.GetBufferPointer()), false),
                               probability, denominator);
}

class GachaAnswerTest : public test::GrabTest {
protected:
    // The culture is set through a static call and would otherwise carry over into whichever test
    // runs next, so it is cleared even after a test that failed halfway.
    void TearDown() override {
        CultureInfo::SetCurrentCulture(nullptr);
        GrabTest::TearDown();
    }
};

TEST_F(GachaAnswerTest, ASpinKeepsItsDrawsBonusesGrabAndWalletWithTheRequestsCount) {
    auto answer = OpenFixture<shop::SpinGachaResponseV2>("grabmodel_spin");
    // The count of 10 and the kind of free spin are handed in beside the answer, and the result
    // has to give both back unchanged.
    const Shop::GachaSpinResult result(answer, 10, Shop::FreeSpinType::GachaToken, _manager.get());
    answer = {};  // the result keeps the bytes it reads its wallet from
    EXPECT_EQ(result.SpinCount(), 10);
    EXPECT_EQ(result.FreeSpinType(), Shop::FreeSpinType::GachaToken);
    EXPECT_EQ(result.Gacha().Id(), "g1");
    EXPECT_EQ(result.Gacha().TotalSpinCount(), 48);
    EXPECT_EQ(result.Gacha().CompletionRewardProgress(), 1);
    // The size checks are assertions because the indexing below would run past the end of a
    // shorter list; the same holds for the bonuses and the wallet pointer.
    ASSERT_EQ(result.Rewards().size(), 2u);
    EXPECT_EQ(result.Rewards()[1].Type, GameItemType::Gold);
    EXPECT_EQ(result.Rewards()[1].Amount, 20);
    // Drawn again, an item already won is not marked won in the draw.
    EXPECT_FALSE(result.Rewards()[0].IsWon);
    ASSERT_EQ(result.BonusRewards().size(), 2u);
    EXPECT_EQ(result.BonusRewards()[0].Type(), Shop::GachaBonusRewardType::SpinProgress);
    EXPECT_EQ(result.BonusRewards()[0].Rewards()[0].Amount, 10);
    EXPECT_EQ(result.BonusRewards()[1].Type(), Shop::GachaBonusRewardType::Kompu);
    EXPECT_EQ(result.BonusRewards()[1].Rewards()[0].Id, "crown");
    ASSERT_TRUE(result.Wallet());
    EXPECT_EQ(result.Wallet()->gold(), 75u);
    EXPECT_EQ(result.Wallet()->grab_tokens(), 2u);
}

TEST_F(GachaAnswerTest, ASpinAnswerWithoutItsGrabIsRefused) {
    // OpenFixture expects this buffer to pass the verifier: a missing grab is still a well-formed
    // table. The refusal therefore has to come from the result's constructor.
    const auto answer = OpenFixture<shop::SpinGachaResponseV2>("grabmodel_spin_no_gacha");
    EXPECT_THROW(Shop::GachaSpinResult(answer, 1, Shop::FreeSpinType::None, _manager.get()), ProtocolException);
    // A default view, with no table behind it, must end in the same exception.
    EXPECT_THROW(Shop::GachaSpinResult({}, 1, Shop::FreeSpinType::None, _manager.get()), ProtocolException);
}

TEST_F(GachaAnswerTest, TheOddsTableKeepsItsOrderAndRefusesAnEntryWithoutItem) {
    // Formatted() writes in the current culture, so the expected strings with a point hold only
    // once the culture is fixed.
    CultureInfo::SetCurrentCulture(CultureInfo::InvariantCulture());
    const auto answer = OpenFixture<shop::GetGachaProbabilitiesResponse>("grabmodel_odds");
    const Shop::GachaProbabilitiesResponse odds(*answer);
    EXPECT_EQ(odds.Title(), "Chances");
    // Item and text are joined into one line per entry, so a single comparison checks the ids, the
    // odds and their order together.
    std::vector<std::string> lines;
    for (const auto& line : odds.Probabilities())
        lines.push_back(line.Item().Id + " " + line.Formatted());
    EXPECT_EQ(lines, (std::vector<std::string>{"shirt-1 0.25", "hat-2 0.001", "Gold 0.43"}));
    EXPECT_FALSE(odds.Probabilities()[0].Item().IsWon);

    // Again a buffer that passes the verifier; one entry without an item makes the constructor
    // throw instead of dropping that entry.
    const auto broken = OpenFixture<shop::GetGachaProbabilitiesResponse>("grabmodel_odds_no_item");
    EXPECT_THROW(Shop::GachaProbabilitiesResponse{*broken}, ProtocolException);
}

// The number of decimals follows from the digits of the denominator, less one, but is at least
// two. So 1 in 1000 has four digits and gives 0.001, while 2 in 3 would get no decimals and is
// raised to two: 0.67, rounded.
TEST_F(GachaAnswerTest, OddsAreWrittenWithOneDigitFewerThanTheirDenominator) {
    struct Case {
        uint32_t probability;
        uint32_t denominator;
        const char* invariant;
        const char* german;
    };
    const std::vector<Case> cases{
        {25, 100, "0.25", "0,25"},
        {1, 1000, "0.001", "0,001"},
        {3, 7, "0.43", "0,43"},  // 7 writes two digits, like 100
        {2, 3, "0.67", "0,67"},
        {100, 100, "1.00", "1,00"},
        {1, 100000, "0.00001", "0,00001"},
        {0, 0, "0.00", "0,00"},  // no denominator: no chance
        {5, 0, "0.00", "0,00"},
        {250000, 100, "2500.00", "2500,00"},  // never grouped
    };
    // The name also chooses the expected column: a non-empty one is looked up as a culture and
    // compared with german, otherwise the invariant culture and its column are used.
    for (const auto* name : {"", "de"}) {
        CultureInfo::SetCurrentCulture(*name ? CultureInfo::GetCultureInfo(name) : CultureInfo::InvariantCulture());
        for (const auto& c : cases)
            EXPECT_EQ(Odds(c.probability, c.denominator).Formatted(), *name ? c.german : c.invariant)
                << c.probability << "/" << c.denominator << " in '" << name << "'";
    }
}

TEST_F(GachaAnswerTest, TheSwapTableListsRaritiesInOrderAndAnAnswerWithoutOneGivesTheEmptyTable) {
    const auto answer = OpenFixture<shop::GetGachaSwapRewardsResponse>("grabmodel_swap");
    // SwapTable takes the table out of the answer, and the model is built from what it returns.
    const Shop::GachaSwapRewards table(GrabAnswers::SwapTable(*answer));
    ASSERT_EQ(table.RarityRewards().size(), 2u);
    EXPECT_EQ(table.RarityRewards()[0].Rarity(), ItemRarity::Rare);
    ASSERT_EQ(table.RarityRewards()[0].Rewards().size(), 2u);
    EXPECT_EQ(table.RarityRewards()[0].Rewards()[1].Item().Id, "cape");
    EXPECT_EQ(table.RarityRewards()[0].Rewards()[1].Probability(), 40u);
    EXPECT_EQ(table.RarityRewards()[1].Rarity(), ItemRarity::Epic);
    // A rarity without rewards stays in the table with an empty list.
    EXPECT_TRUE(table.RarityRewards()[1].Rewards().empty());
    ASSERT_EQ(table.AccountBoundRewards().size(), 1u);
    EXPECT_EQ(table.AccountBoundRewards()[0].Denominator(), 1u);

    // An answer that carries no table must not throw; it ends up with the same empty lists as a
    // default-constructed table.
    const auto none = OpenFixture<shop::GetGachaSwapRewardsResponse>("grabmodel_swap_none");
    const Shop::GachaSwapRewards empty(GrabAnswers::SwapTable(*none));
    EXPECT_TRUE(empty.RarityRewards().empty());
    EXPECT_TRUE(empty.AccountBoundRewards().empty());
    EXPECT_TRUE(Shop::GachaSwapRewards().RarityRewards().empty());
}

}  // namespace
}  // namespace ql
