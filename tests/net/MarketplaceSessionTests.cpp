// Marketplace and lucky-wheel requests through the session against the
// loopback main server: they go out under Shop (12) at their own members
// and are answered under Shop (13) at others; a search pages by the cursor
// the previous answer gave, and answers without the table their reader
// needs fail the call as an error response does.
#include "protocol/ProtocolException.h"
#include "protocol/shop/LuckyWheelMessages.h"
#include "protocol/shop/MarketplaceMessages.h"
#include "protocol/shop/ShopService.h"
#include "tests/net/ServiceSessionTest.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
namespace market = shop_fbs::marketplace;
namespace wheel = shop_fbs::lucky_wheel;

// The tests script the loopback server with React, keyed by client service and union tag, then
// call Send with one lambda that builds the request and one that reads the answer into a string.
// After Await, the call's error and read hold the outcome. An exception thrown by the reading
// lambda ends up in error, just as a failed request would. The tag comes from the generated
// request type, so the scripted reaction and the later ReceivedOf lookup name the same member.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(shop_fbs::AnyClientContentTraits<T>::enum_value);
}

// Takes the fixture name without its extension: "shop_lucky_spin" loads shop_lucky_spin.bin.
MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::Shop, LoadFixture(std::string(fixture) + ".bin"));
}

class MarketplaceSessionTest : public ServiceSessionTest<ShopAnswer> {
protected:
    Json Decoded(const MainServer::Received& frame) {
        return DecodeWithFlatc(frame.payload, "Shop", "fbs.networking.socket.shop.ClientContent");
    }
};

TEST_F(MarketplaceSessionTest, TheNextPageOfASearchSendsBackTheCursorTheFirstAnswerGave) {
    // Client member 39, answered by server member 42.
    server->React(ClientServiceType::Shop, Tag<market::GetMarketplaceItemsRequest>(), Answer("shop_marketplace_page"));
    // Filled by the reading lambda through a reference, so it is empty until the first call has
    // been awaited.
    std::string cursor;
    const auto first = Send<market::GetMarketplaceItemsRequest>(
        [](B& b) {
            shop::MarketplaceSearch search;
            search.Name = "hat";
            return shop::MarketplaceMessages::Search(b, search);
        },
        [&cursor](const auto& answer) {
            // Copied into a string because the answer's text lives in the answer's own buffer.
            cursor = answer.last_es_index()->str();
            return std::string(answer.has_more() ? "more" : "end");
        });
    Await(first);
    ASSERT_EQ(first->error, nullptr);
    EXPECT_EQ(first->read, "more");
    const auto next = Send<market::GetMarketplaceItemsRequest>(
        [&cursor](B& b) {
            shop::MarketplaceSearch search;
            search.Name = "hat";
            // Pages count from zero: the first search leaves Page at its default and its frame
            // carries no page, so 1 asks for the second page.
            search.Page = 1;
            search.SearchAfter = cursor;
            return shop::MarketplaceMessages::Search(b, search);
        },
        [](const auto& answer) { return answer.items()->Get(0)->item()->id()->str(); });
    Await(next);
    EXPECT_EQ(next->error, nullptr);
    EXPECT_EQ(next->read, "hat-1");

    const auto searches = server->ReceivedOf(ClientServiceType::Shop, Tag<market::GetMarketplaceItemsRequest>());
    ASSERT_EQ(searches.size(), 2u);
    // Whole objects are compared, so a stray page or cursor in the first search would fail here
    // too.
    EXPECT_EQ(Decoded(searches.at(0)),
              (Json{{"content_type", "marketplace_GetMarketplaceItemsRequest"}, {"content", {{"name", "hat"}}}}));
    // The value es-41 is set nowhere in this test, so it can only have come out of the first
    // answer.
    EXPECT_EQ(Decoded(searches.at(1)),
              (Json{{"content_type", "marketplace_GetMarketplaceItemsRequest"},
                    {"content", {{"name", "hat"}, {"page", 1}, {"search_after", "es-41"}}}}));
}

TEST_F(MarketplaceSessionTest, AnswersWithoutTheTableTheirReaderNeedsFailTheCall) {
    server->React(ClientServiceType::Shop, Tag<wheel::SpinLuckyWheelRequest>(), Answer("shop_lucky_spin_no_reward"));
    server->React(ClientServiceType::Shop, Tag<market::GetNewlyAvailableItemsRequest>(),
                  Answer("shop_newly_available_no_gacha"));
    // WonReward throws when the table is absent, before id() is reached, so the lambda never
    // returns a string. This call and the next are in flight together, and their different tags
    // keep the reactions apart.
    const auto spin = Send<wheel::SpinLuckyWheelRequest>(
        [](B& b) { return wheel::CreateSpinLuckyWheelRequest(b); },
        [](const auto& answer) { return shop::LuckyWheelMessages::WonReward(answer).id()->str(); });
    const auto fresh = Send<market::GetNewlyAvailableItemsRequest>(
        [](B& b) { return market::CreateGetNewlyAvailableItemsRequestDirect(b, "grab-1"); },
        [](const auto& answer) { return shop::MarketplaceMessages::NewlyAvailableGacha(answer).id()->str(); });
    Await(spin);
    Await(fresh);
    const auto* noPrize = As<ProtocolException>(spin->error);
    ASSERT_NE(noPrize, nullptr);
    EXPECT_EQ(noPrize->Message(), "SpinLuckyWheelResponse has no WonReward.");
    const auto* noGrab = As<ProtocolException>(fresh->error);
    ASSERT_NE(noGrab, nullptr);
    EXPECT_EQ(noGrab->Message(), "GetNewlyAvailableItemsResponse has no Gacha.");
    // A bad answer costs only its own call; the connection stays up.
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(MarketplaceSessionTest, ASpinsAnswerGivesThePrizeAndTheSecondCountdown) {
    // Client member 30, answered by server member 33.
    server->React(ClientServiceType::Shop, Tag<wheel::SpinLuckyWheelRequest>(), Answer("shop_lucky_spin"));
    // Taken once and handed to NextSpin as its base, so the wait is exactly the countdown of 3600
    // seconds however long the round trip takes.
    const auto now = std::chrono::system_clock::now();
    const auto spin = Send<wheel::SpinLuckyWheelRequest>(
        [](B& b) { return wheel::CreateSpinLuckyWheelRequest(b); },
        [now](const auto& answer) {
            const auto next = shop::LuckyWheelMessages::NextSpin(answer, now);
            const auto wait = std::chrono::duration_cast<std::chrono::seconds>(next.At - now).count();
            return shop::LuckyWheelMessages::WonReward(answer).id()->str() + " in " + std::to_string(wait);
        });
    Await(spin);
    EXPECT_EQ(spin->error, nullptr);
    EXPECT_EQ(spin->read, "gold in 3600");
}

}  // namespace
}  // namespace ql::test
