// The closet shop's answers end to end: signed in against the loopback main
// server, whose session metadata fills the real inventory, each request
// goes out through the session, the server answers from a fixture and the
// real shop dispatch hands the answer back, which becomes its model. What
// the client sent is read back with flatc, independently of our writers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Task.h"
#include "core/async/Async.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/DescriptorManager.h"
#include "model/items/closet/ClosetCategory.h"
#include "model/items/closet/ClosetResponses.h"
#include "net/Session.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Socket_generated.h"
#include "protocol/shop/ShopMiscMessages.h"
#include "tests/model/inventory/SignedInInventoryFixture.h"
#include "tests/model/items/closet/ClosetFixture.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/support/MainServer.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace closet = fbs::networking::socket::shop::closet;

// Runs complete shop exchanges and checks both directions. SetUp prepares the session metadata and
// connects; a case then registers a fixture with AnswerWith, sends its request through Exchange
// and gets the model back, or an empty optional on failure. SentContent decodes what the server
// received for a request. ShopTag turns a request type into the union tag that the registration
// and the lookup of received frames share. AnswerWith must come before Exchange, because the
// server replies as soon as the request arrives.
template <class T>
constexpr std::uint8_t ShopTag() {
    return static_cast<std::uint8_t>(fbs::networking::socket::shop::AnyClientContentTraits<T>::enum_value);
}

class ClosetSessionTest : public test::SignedInInventoryTest {
protected:
    void SetUp() override {
        // A fatal failure inside a called function returns from that function alone. The macro
        // makes this set-up stop as well instead of going on with a half-built base.
        ASSERT_NO_FATAL_FAILURE(SignedInInventoryTest::SetUp());
        test::MainServer::SessionParts parts;
        parts.user = test::ReadClosetFixture("closet_session_user");
        parts.inventory = test::ReadClosetFixture("closet_session_inventory");
        // Has to be in place before ConnectAndFill, since the server sends this content during
        // sign-in and the inventory is filled from it.
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        ASSERT_NO_FATAL_FAILURE(ConnectAndFill());
    }

    template <class TRequest>
    void AnswerWith(const std::string& fixture) {
        // Registers a reaction and sends nothing yet. It matches on the service and the request's
        // tag, so the fixture comes back whatever the request contains.
        _server.React(socket::ClientServiceType::Shop, ShopTag<TRequest>(),
                      test::MainServer::Reaction::Answer(socket::ServerServiceType::Shop,
                                                         test::ReadClosetFixture(fixture)));
    }

    // Sends the request built by `write` and makes the model of its answer
    // on the main thread, as the shop manager does.
    template <class TRequest, class TResponse, class Model, class Write>
    std::optional<Model> Exchange(Write write) {
        struct Outcome {
            bool done = false;
            std::exception_ptr error;
            std::optional<Model> model;
        };
        // Shared between this function and the coroutine. If RunUntil gives up, the coroutine may
        // still be suspended and write its outcome later, which must not land in locals of a
        // function that has returned.
        auto outcome = std::make_shared<Outcome>();
        // A local copy lets the lambda capture the session itself and not the fixture's this
        // pointer.
        auto session = _session;
        Async::Run([outcome, session, write](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                // The request is an offset into this builder's buffer, so it means something only
                // together with the same builder. Writing comes first, then the builder is moved
                // into the send.
                const auto request = write(*fbb);
                const auto answer =
                    co_await session->SendAsync<TRequest, TResponse>(std::move(ctx), std::move(fbb), request);
                // The model is made here, while the answer is still in scope, so no table pointer
                // has to leave the coroutine.
                outcome->model.emplace(*answer);
            } catch (...) {
                // Kept for the check after the wait. Catching it here also lets the flag below be
                // set, so a failed exchange ends the wait at once.
                outcome->error = std::current_exception();
            }
            // Set last on both paths: RunUntil watches this flag, and the model or the error must
            // be in place when it turns true.
            outcome->done = true;
        });
        // A fatal assertion cannot be used in a function that returns a value. These checks only
        // record the failure, and callers follow with ASSERT_TRUE on the optional before they read
        // it.
        EXPECT_TRUE(RunUntil([&] { return outcome->done; }));
        EXPECT_FALSE(outcome->error);
        return std::move(outcome->model);
    }

    // Gives one JSON object per received frame with this tag, in the order the server lists them.
    // The at call throws when a frame has no content, so an empty message cannot pass as a decoded
    // one.
    std::vector<nlohmann::json> SentContent(std::uint8_t tag) const {
        std::vector<nlohmann::json> decoded;
        for (const auto& frame : _server.ReceivedOf(socket::ClientServiceType::Shop, tag))
            decoded.push_back(
                test::DecodeWithFlatc(frame.payload, "Shop", "fbs.networking.socket.shop.ClientContent")
                    .at("content"));
        return decoded;
    }

};

TEST_F(ClosetSessionTest, AShopPageArrivesAsItsModel) {
    AnswerWith<closet::GetClosetShopItemsRequest>("closet_page");
    ClosetSearch search;
    search.CategoryId = "c1";
    const auto page =
        Exchange<closet::GetClosetShopItemsRequest, closet::GetClosetShopItemsResponse,
                 Closet::ClosetShopItemsResponse>([search](flatbuffers::FlatBufferBuilder& fbb) {
            // Writes the search into the pooled builder that Exchange supplies and returns the
            // offset of the request, which is what every writer passed to Exchange must do.
            return ShopMiscRequests::GetClosetShopItems(fbb, search);
        });
    ASSERT_TRUE(page);
    ASSERT_EQ(page->Items().size(), 3u);
    EXPECT_EQ(page->Items()[0]->GetItem().Id, "tee-sale");
    EXPECT_EQ(page->NextPageId(), "cursor-2");
    // The owned emote on the page is owned as the session's inventory says.
    EXPECT_TRUE(page->Items()[2]->IsOwned());
}

TEST_F(ClosetSessionTest, ACartGoesOutAsItsAvailableLinesAndTheSuccessCartComesBack) {
    AnswerWith<closet::BuyClosetCartRequest>("closet_buy_bought");
    // Two entries, the second tied to grab "g1". That one does not count as available and is
    // filtered out below, so one line of two goes out.
    const std::vector<Closet::ClosetItemPtr> cart{
        std::make_shared<Closet::ClosetItem>(test::CachedItem("tee-sale"),
                                             test::Cost(CurrencyType::Gold, 100), std::nullopt, nullptr,
                                             std::nullopt, true, false, false),
        std::make_shared<Closet::ClosetItem>(test::CachedItem("hairfront-sale"),
                                             test::Cost(CurrencyType::Gold, 50), "g1", nullptr, std::nullopt,
                                             false, false, false),
    };
    const auto bought =
        Exchange<closet::BuyClosetCartRequest, closet::BuyClosetCartResponse, Closet::BuyClosetCartResponse>(
            [cart](flatbuffers::FlatBufferBuilder& fbb) {
                // Each entry is serialized into the request's own builder and must be finished
                // before the request table is started; the vector only collects the offsets.
                std::vector<flatbuffers::Offset<fbs::shop::ClosetShopItem>> lines;
                for (const auto& entry : cart)
                    if (entry->IsAvailable())
                        lines.push_back(entry->Serialize(fbb));
                return ShopMiscRequests::BuyClosetCart(fbb, lines);
            });
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->Result(), Closet::BuyClosetCartResult::Success);
    EXPECT_EQ(bought->Source(), Closet::BuyClosetCartResponse::CartSource::Success);
    ASSERT_EQ(bought->BoughtItems().size(), 1u);
    EXPECT_EQ(bought->BoughtItems()[0]->GetItem().Id, "tee-sale");

    const auto sent = SentContent(ShopTag<closet::BuyClosetCartRequest>());
    // One purchase must cause one frame. A second frame would mean that the cart had been sent
    // twice.
    ASSERT_EQ(sent.size(), 1u);
    const auto& lines = sent[0].at("cart");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("item").at("id"), "tee-sale");
    EXPECT_EQ(lines[0].at("price").at("type"), "Gold");
    EXPECT_EQ(lines[0].at("price").at("amount"), 100);
    EXPECT_EQ(lines[0].at("is_nfi"), true);
    // An entry without a grab leaves the field out altogether, which differs from sending an empty
    // id.
    EXPECT_FALSE(lines[0].contains("available_in_grab_id"));
}

TEST_F(ClosetSessionTest, ShopCategoriesArriveInOrder) {
    AnswerWith<closet::GetClosetShopCategoriesRequest>("closet_categories");
    // Exchange builds its model from the answer table through a constructor, so this local type
    // supplies one for a bare list of categories.
    struct Categories {
        std::vector<Closet::ClosetCategory> list;
        explicit Categories(const closet::GetClosetShopCategoriesResponse& answer) {
            // A vector that was not written reads as null in FlatBuffers; the list then stays
            // empty.
            if (answer.categories())
                for (const auto* category : *answer.categories())
                    list.emplace_back(*category);
        }
    };
    const auto categories =
        Exchange<closet::GetClosetShopCategoriesRequest, closet::GetClosetShopCategoriesResponse, Categories>(
            [](flatbuffers::FlatBufferBuilder& fbb) {
                return closet::CreateGetClosetShopCategoriesRequest(fbb);
            });
    ASSERT_TRUE(categories);
    ASSERT_EQ(categories->list.size(), 2u);
    EXPECT_EQ(categories->list[0].Id(), "c1");
    // The subcategories travel inside their category, so both have to be there without a further
    // request.
    EXPECT_EQ(categories->list[0].Subcategories().size(), 2u);
    EXPECT_EQ(categories->list[1].Id(), "c2");
}

}  // namespace
}  // namespace ql
