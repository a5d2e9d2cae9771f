// The grab messages of the shop service: what our writers put on the wire,
// read back with flatc; the required fields that refuse a request; and the
// readers over hand-written answers, above all the spin answer, which is
// checked whole before any of it is applied.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/shop/ShopService.h"
#include "protocol/shop/GrabAnswers.h"
#include "protocol/shop/GrabRequests.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
using Bonus = shop_fbs::GachaBonusRewardType;

// Wraps a request as the session does and decodes its content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The offset means something only inside the builder that made it, so the request is written
    // first and then the builder and offset are handed over together. After the move the builder
    // belongs to the wrapping call and must not be touched here.
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = write(*builder);
    const ClientRequest request = WrapShopRequest(std::move(builder), offset);
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Shop);
    // There are two layers: the outer client message carries the shop content as a byte vector,
    // itself a complete FlatBuffer. The outer one is opened and verified here, and only the inner
    // bytes go to flatc, so the JSON shows shop content without its envelope.
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Shop",
                                 "fbs.networking.socket.shop.ClientContent");
}

// Builds the JSON that flatc gives for a union: the tag's name beside its value. A request without
// fields still has a value, so it is expected with an empty object and not with the content left
// out.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// The count is an int for the caller but a single byte on the wire, so only its low 8 bits
// survive. 10 stays 10, 257 becomes 1, and 256 becomes 0, which is the default and therefore
// disappears from the JSON altogether.
TEST(GrabRequestTest, SpinsGoOutAsTheSecondVersionWithTheCountCutTo8Bits) {
    struct Case {
        shop_fbs::FreeSpinType payment;
        int count;
        Json content;
    };
    const Case cases[] = {
        // The grab's own price and the default kind are both left unwritten.
        {shop_fbs::FreeSpinType::None, 1, {{"id", "grab-1"}, {"count", 1}}},
        {shop_fbs::FreeSpinType::AdSpin, 10, {{"id", "grab-1"}, {"free_spin_type", "AdSpin"}, {"count", 10}}},
        {shop_fbs::FreeSpinType::GachaToken, 256, {{"id", "grab-1"}, {"free_spin_type", "GachaToken"}}},
        {shop_fbs::FreeSpinType::PromoToken, 257, {{"id", "grab-1"}, {"free_spin_type", "PromoToken"}, {"count", 1}}},
    };
    for (const auto& c : cases) {
        // The request type is spelled out because a lambda is not a std::function, and the
        // template argument could not be deduced from it.
        EXPECT_EQ(Written<shop_fbs::SpinGachaRequestV2>(
                      [&](B& b) { return GrabRequests::Spin(b, "grab-1", c.payment, c.count); }),
                  Member("SpinGachaRequestV2", c.content))
            << c.count;
    }
    // The JSON compares tags by name only; this fixes the number that actually travels.
    EXPECT_EQ(static_cast<int>(shop_fbs::AnyClientContentTraits<shop_fbs::SpinGachaRequestV2>::enum_value), 32);
}

TEST(GrabRequestTest, FetchesOddsSwapsActiveItemsAndTaxCarryOnlyWhatIsAsked) {
    EXPECT_EQ(Written<shop_fbs::GetGachaRequest>(
                  [](B& b) { return shop_fbs::CreateGetGachaRequestDirect(b, "grab-1"); }),
              Member("GetGachaRequest", {{"id", "grab-1"}}));
    EXPECT_EQ(Written<shop_fbs::GetGachaProbabilitiesRequest>(
                  [](B& b) { return shop_fbs::CreateGetGachaProbabilitiesRequestDirect(b, "grab-1"); }),
              Member("GetGachaProbabilitiesRequest", {{"id", "grab-1"}}));
    EXPECT_EQ(Written<shop_fbs::GetGachaSwapRewardsRequest>(
                  [](B& b) { return shop_fbs::CreateGetGachaSwapRewardsRequestDirect(b, "swap-1"); }),
              Member("GetGachaSwapRewardsRequest", {{"id", "swap-1"}}));
    // These two requests have no fields at all, so the tag carries the whole question, but an
    // empty member table is still sent with it.
    EXPECT_EQ(Written<shop_fbs::GetActiveGrabsItemsRequest>(
                  [](B& b) { return shop_fbs::CreateGetActiveGrabsItemsRequest(b); }),
              Member("GetActiveGrabsItemsRequest", Json::object()));
    EXPECT_EQ(Written<shop_fbs::GetUserGrabTaxRequest>([](B& b) { return shop_fbs::CreateGetUserGrabTaxRequest(b); }),
              Member("GetUserGrabTaxRequest", Json::object()));

    EXPECT_EQ(Written<shop_fbs::SwapGachaRewardsRequest>([](B& b) {
                  // The items are built before the swap table because FlatBuffers does not allow
                  // one object to be started inside another. They are listed as c-2 before c-1 on
                  // purpose: the expected JSON has the same order, so a writer that sorted them
                  // would fail.
                  const flatbuffers::Offset<fbs::item::GameItem> items[] = {
                      fbs::item::CreateGameItemDirect(b, "c-2", fbs::item::GameItemType::Clothing, 1),
                      fbs::item::CreateGameItemDirect(b, "c-1", fbs::item::GameItemType::Clothing, 3),
                  };
                  // The swap table's id comes first and the grab's second. Both are plain strings,
                  // so exchanging them would compile; the differing values in the expected JSON
                  // are what catches it.
                  return GrabRequests::Swap(b, "swap-1", "grab-1", items);
              }),
              Member("SwapGachaRewardsRequest",
                     {{"id", "swap-1"},
                      {"gacha_id", "grab-1"},
                      {"items_to_be_swapped",
                       {{{"id", "c-2"}, {"type", "Clothing"}, {"amount", 1}},
                        {{"id", "c-1"}, {"type", "Clothing"}, {"amount", 3}}}}}));
    // Nothing given up still names the list: it is required.
    EXPECT_EQ(Written<shop_fbs::SwapGachaRewardsRequest>(
                  [](B& b) { return GrabRequests::Swap(b, "swap-1", "grab-1", {}); }),
              Member("SwapGachaRewardsRequest",
                     {{"id", "swap-1"}, {"gacha_id", "grab-1"}, {"items_to_be_swapped", Json::array()}}));
}

// The check runs while the table is being built, not when the buffer is finished: none of these
// builds calls Finish, and each still throws. A mistake in a writer therefore surfaces at the call
// that made it.
TEST(GrabRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    // Returning void lets builders of different request types share one list, as the offset they
    // produce is of no use here. An offset of 0, or an argument left to its default, means that
    // the field is absent.
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"grab without id", [](B& b) { shop_fbs::CreateGetGachaRequest(b); }},
        {"spin without id", [](B& b) { shop_fbs::CreateSpinGachaRequestV2(b, 0, shop_fbs::FreeSpinType::None); }},
        {"odds without id", [](B& b) { shop_fbs::CreateGetGachaProbabilitiesRequest(b); }},
        {"swap table without id", [](B& b) { shop_fbs::CreateGetGachaSwapRewardsRequest(b); }},
        {"swap without items",
         [](B& b) { shop_fbs::CreateSwapGachaRewardsRequest(b, b.CreateString("swap-1"), b.CreateString("grab-1")); }},
        {"swap without grab",
         [](B& b) {
             // The empty vector counts as present, which leaves the grab's id as the one thing
             // missing. Passing no vector would throw as well and prove nothing about the id.
             shop_fbs::CreateSwapGachaRewardsRequest(
                 b, b.CreateString("swap-1"), 0, b.CreateVector(std::vector<flatbuffers::Offset<fbs::item::GameItem>>()));
         }},
    };
    for (const auto& [name, build] : missing) {
        // A new builder for each case, so that whatever a failed build leaves in it cannot affect
        // the next.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
}

// ---- Answers -----------------------------------------------------------------

class GrabReadTest : public ::testing::Test {
protected:
    // The returned reference points into a buffer held by the fixture, so it stays usable for the
    // rest of the test, even after further calls. The bytes are stored first and opened from their
    // stored place, not from a local that would be gone on return.
    const shop_fbs::ServerContent& Open(const char* fixture) {
        _bytes.push_back(test::LoadFixture(std::string(fixture) + ".bin"));
        _contents.push_back(VerifiedBuffer<shop_fbs::ServerContent>::Open(_bytes.back(), "Shop content"));
        return *_contents.back().Root();
    }

    // The typed accessor gives null when the content has another tag, so the named fixture must
    // hold a spin answer.
    const shop_fbs::SpinGachaResponseV2& Spin(const char* fixture) {
        return *Open(fixture).content_as_SpinGachaResponseV2();
    }

private:
    // When this list grows, the inner vectors are moved and their heap storage keeps its address,
    // so content opened earlier is not disturbed. The order of the two members matters too: they
    // are destroyed in reverse, so the opened contents go before the bytes they were opened from.
    std::vector<std::vector<uint8_t>> _bytes;
    std::vector<VerifiedBuffer<shop_fbs::ServerContent>> _contents;
};

// Copies the ids out in list order, so that a comparison covers order and repeats as well as
// membership.
std::vector<std::string> Ids(const std::vector<const fbs::item::GameItem*>& items) {
    std::vector<std::string> ids;
    for (const auto* item : items)
        ids.push_back(item->id()->str());
    return ids;
}

TEST_F(GrabReadTest, ASpinAnswerWithoutItsGrabIsRefusedBeforeAnythingOfItIsRead) {
    const auto& broken = Spin("shop_spin_no_gacha");
    // Caught by hand instead of with EXPECT_THROW because the text is compared too. If nothing is
    // thrown, ADD_FAILURE records it and the test goes on; an exception of another type escapes
    // and fails the test.
    try {
        GrabAnswers::CheckSpin(broken);
        ADD_FAILURE() << "an answer without its grab passed the check";
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.Message(), "SpinGachaResponseV2 has no Gacha.");
    }
    // The rest of it is there: a reader that applied first would have
    // credited these before failing.
    EXPECT_EQ(SpinGachaResponseV2Extensions::AllRewardItems(broken).size(), 2u);
    EXPECT_NE(broken.wallet(), nullptr);

    const auto& full = Spin("shop_spin_full");
    const CheckedSpin checked = GrabAnswers::CheckSpin(full);
    // The result refers to the very answer that was checked instead of holding a copy, so it must
    // not outlive the buffer behind that answer.
    EXPECT_EQ(checked.Answer, &full);
    ASSERT_NE(checked.Gacha, nullptr);
    EXPECT_EQ(checked.Gacha->id()->str(), "grab-1");
    ASSERT_NE(checked.Wallet, nullptr);
    EXPECT_EQ(checked.Wallet->gold(), 7u);
    ASSERT_NE(checked.EventWallet, nullptr);
    EXPECT_EQ(checked.EventWallet->lucky_tokens(), 3u);
}

TEST_F(GrabReadTest, ASpinWithItsGrabAloneHasNoRewardsAndNoBalances) {
    const auto& bare = Spin("shop_spin_bare");
    const CheckedSpin checked = GrabAnswers::CheckSpin(bare);
    EXPECT_EQ(checked.Gacha->id()->str(), "grab-1");
    // A missing balance is no error: it comes back as null, and the caller has to test each wallet
    // before reading it. Missing reward lists come back empty instead, so those can be looped over
    // without a test.
    EXPECT_EQ(checked.Wallet, nullptr);
    EXPECT_EQ(checked.EventWallet, nullptr);
    EXPECT_TRUE(SpinGachaResponseV2Extensions::AllRewardItems(bare).empty());
    EXPECT_TRUE(SpinGachaResponseV2Extensions::StandardRewardItems(bare).empty());
    EXPECT_TRUE(SpinGachaResponseV2Extensions::BonusRewardItems(bare, Bonus::Progress).empty());
}

TEST_F(GrabReadTest, RewardsComeInWireOrderAndBonusElementsWithoutTypeAreProgress) {
    const auto& full = Spin("shop_spin_full");
    using Ext = SpinGachaResponseV2Extensions;
    // The standard items come first, then the bonus elements one after another as they were sent.
    // Kompu items therefore appear in two places, k-1 before the progress items and k-2 and k-3 at
    // the end, while asking for Kompu alone joins them into one list.
    EXPECT_EQ(Ids(Ext::AllRewardItems(full)),
              (std::vector<std::string>{"c-1", "c-2", "k-1", "p-1", "p-2", "s-1", "k-2", "k-3"}));
    EXPECT_EQ(Ids(Ext::StandardRewardItems(full)), (std::vector<std::string>{"c-1", "c-2"}));
    // Two Kompu elements, both in order.
    EXPECT_EQ(Ids(Ext::BonusRewardItems(full, Bonus::Kompu)), (std::vector<std::string>{"k-1", "k-2", "k-3"}));
    EXPECT_EQ(Ids(Ext::BonusRewardItems(full, Bonus::Progress)), (std::vector<std::string>{"p-1", "p-2"}));
    EXPECT_EQ(Ids(Ext::BonusRewardItems(full, Bonus::SpinProgress)), (std::vector<std::string>{"s-1"}));
    // An element of the type without items.
    EXPECT_TRUE(Ext::BonusRewardItems(full, Bonus::LimitedTimeKompu).empty());
    // The type was not sent for this element, and the accessor fills in the default. That is why
    // p-1 and p-2 are found under Progress above.
    EXPECT_EQ(full.bonus_rewards()->Get(1)->type(), Bonus::Progress);
}

TEST_F(GrabReadTest, TheGrabAfterASpinReadsPastItsUnusedSlots) {
    // The checked result is a temporary that is gone after this line, but the table it points to
    // lies in a buffer held by the fixture, so the reference stays good.
    const auto& gacha = *GrabAnswers::CheckSpin(Spin("shop_spin_full")).Gacha;
    EXPECT_EQ(gacha.cost()->type(), fbs::item::CurrencyType::Gold);
    EXPECT_EQ(gacha.items_won()->Get(0)->str(), "c-1");
    // Fields are found by slot number, so these reads spread over the table would return wrong
    // values or defaults if the schema's numbering had shifted.
    EXPECT_EQ(gacha.total_spin_count(), 11);
    EXPECT_EQ(gacha.claim_kompu_count(), 2);
    EXPECT_TRUE(gacha.exclusive_gold_grab());
    EXPECT_EQ(gacha.progress_rewards_v2()->Get(0)->reward_type(), fbs::shop::GachaProgressRewardType::SpinCount);
    EXPECT_EQ(gacha.swap_rewards_id()->str(), "swap-1");
    // A start of 0 is present, unlike a grab without a start.
    ASSERT_NE(gacha.starts_in(), nullptr);
    EXPECT_EQ(gacha.starts_in()->value(), 0);
    EXPECT_EQ(GrabAnswers::CheckSpin(Spin("shop_spin_bare")).Gacha->starts_in(), nullptr);
    EXPECT_EQ(gacha.pity_rewards()->Get(0)->rarity(), fbs::item::ItemRarity::Epic);
    EXPECT_EQ(gacha.pity_rewards()->Get(0)->awarded_on_spin_count(), 30u);
}

TEST_F(GrabReadTest, AnAnswerWithoutASwapTableGivesAnEmptyOne) {
    // The result is a reference even when the answer has no table, so callers need no null check
    // on the table itself. Its two lists are null in that case, not empty, and have to be tested
    // before use.
    const auto& none = GrabAnswers::SwapTable(*Open("shop_swap_table_none").content_as_GetGachaSwapRewardsResponse());
    EXPECT_EQ(none.rewards(), nullptr);
    EXPECT_EQ(none.account_bound_rewards(), nullptr);

    const auto& full = GrabAnswers::SwapTable(*Open("shop_swap_table_full").content_as_GetGachaSwapRewardsResponse());
    // An ASSERT, because the element is fetched by index just below. The two lists are filled with
    // different denominators, 100 and 1000, so a reader that mixed them up would be noticed.
    ASSERT_EQ(full.rewards()->size(), 1u);
    const auto* rare = full.rewards()->Get(0);
    EXPECT_EQ(rare->rarity(), fbs::item::ItemRarity::Rare);
    EXPECT_EQ(rare->rewards()->Get(0)->item()->id()->str(), "r-1");
    EXPECT_EQ(rare->rewards()->Get(0)->denominator(), 100u);
    ASSERT_EQ(full.account_bound_rewards()->size(), 1u);
    EXPECT_EQ(full.account_bound_rewards()->Get(0)->denominator(), 1000u);
}

TEST_F(GrabReadTest, TaxWithoutAPercentageIsZeroAndActiveGrabItemsAreIds) {
    EXPECT_EQ(Open("shop_grab_tax_none").content_as_GetUserGrabTaxResponse()->tax_percentage(), 0);
    // The largest value of a byte comes through as it is: it is not capped at 100, and it does not
    // turn into -1 as it would if the byte were read as signed.
    EXPECT_EQ(Open("shop_grab_tax").content_as_GetUserGrabTaxResponse()->tax_percentage(), 255);
    const auto* ids = Open("shop_active_grab_items").content_as_GetActiveGrabsItemsResponse()->item_ids();
    // A list that was not sent would be a null pointer, so this is asserted before its size is
    // asked for. The entries are bare id strings, not item tables like the rewards of a spin.
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->size(), 2u);
    EXPECT_EQ(ids->Get(1)->str(), "e-1");
}

}  // namespace
}  // namespace ql
