// The shop service through the session against the loopback main server:
// requests go out under Shop (12) and are answered under Shop (13), each
// answer ending the request whose id it carries; contents the dispatcher
// cannot hand over are logged and the next message is handled; answers
// nobody waits for vanish without a trace; the stock event reaches its
// signal.
#include "base/Exceptions.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/shop/CatalogueMessages.h"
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

// The server double files its reactions and its record of requests under this raw byte. Taking it
// from the schema's traits keeps tests in step when union members are renumbered.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(shop_fbs::AnyClientContentTraits<T>::enum_value);
}

// The argument is the fixture's name without its extension. The reaction answers under the Shop
// service type with the bytes as they stand in the file, unless a composer is attached afterwards.
MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::Shop, LoadFixture(std::string(fixture) + ".bin"));
}

// Content with any tag and, when asked, no table, for what no fixture can
// hold.
std::vector<std::uint8_t> ContentWithTag(std::uint8_t tag, bool withTable = true) {
    // FlatBuffers cannot build one table inside another, so the member is finished before the
    // outer table starts. It is an empty SellItemsResponse whatever the tag says, so tag and table
    // need not agree.
    B b;
    const auto member = shop_fbs::CreateSellItemsResponse(b);
    const auto start = b.StartTable();
    // Leaving the offset out while still writing the tag gives a message that names a member but
    // holds no table for it.
    if (withTable)
        b.AddOffset(shop_fbs::ServerContent::VT_CONTENT, member.Union());
    // The builder omits a field equal to its default, here 0. ContentWithTag(0) therefore carries
    // no type field at all and reads back as NONE, while 93 is written out as a byte.
    b.AddElement<std::uint8_t>(shop_fbs::ServerContent::VT_CONTENT_TYPE, tag, 0);
    b.Finish(flatbuffers::Offset<shop_fbs::ServerContent>(b.EndTable(start)));
    return Bytes(b);
}

// The collection answer for the id the request asked for, so that each
// sender can tell its own answer from another's.
std::vector<std::uint8_t> CollectionNamedByRequest(std::span<const std::uint8_t> request) {
    // The root is read without verification and content_as_ yields null for any other member. This
    // composer may therefore only be attached to the GetItemCollectionRequest reaction, and the
    // request has to carry an id.
    const auto* content = flatbuffers::GetRoot<shop_fbs::ClientContent>(request.data());
    const std::string id = content->content_as_GetItemCollectionRequest()->id()->str();
    B b;
    // The title is the part the tests read back: a request for "ic-1" gets "answer to ic-1". The
    // builder copies the characters, so the temporary string may end with this statement.
    const auto collection = fbs::shop::CreateItemCollectionDirect(b, id.c_str(), ("answer to " + id).c_str());
    const auto answer = shop_fbs::CreateGetItemCollectionResponse(b, collection);
    b.Finish(shop_fbs::CreateServerContent(b, shop_fbs::AnyServerContent::GetItemCollectionResponse, answer.Union()));
    return Bytes(b);
}

// The loopback server, the connected session and the log sink come from the base fixture. Here
// only the Shop requests, the view of new log lines and the stock listener are added.
class ShopSessionTest : public ServiceSessionTest<ShopAnswer> {
protected:
    // Sends without waiting, so a test can have several requests pending before it awaits the
    // first. The first lambda builds the request, the second picks the title from the answer, and
    // that title ends up in the outcome's read field.
    std::shared_ptr<Outcome> AskForCollection(const char* id) {
        return Send<shop_fbs::GetItemCollectionRequest>(
            [id](B& b) { return shop_fbs::CreateGetItemCollectionRequestDirect(b, id); },
            [](const auto& answer) { return answer.ic()->title()->str(); });
    }


    // Log lines from the session's loop since the test began.
    std::vector<std::string> LoggedSince(std::size_t from) const {
        // The lines are taken once, so both iterators belong to the same vector even if the loop
        // logs meanwhile. The min keeps a start beyond the end from running past it and gives an
        // empty result instead.
        const auto lines = log->Lines();
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                        lines.end());
    }

    // Collects the stock updates the server pushes.
    struct StockListener {
        std::vector<ItemCollectionStockUpdate> updates;
        std::vector<std::optional<std::string>> ids;
        // The delegate captures this, so a listener has to stay where it was constructed. It comes
        // after both vectors, which therefore exist before anything can be delivered to it.
        SignalDelegate<ServerMessage<shop_fbs::ItemCollectionStockUpdateEvent>> delegate{
            [this](const ServerMessage<shop_fbs::ItemCollectionStockUpdateEvent>& message) {
                // An absent id is kept as nullopt, apart from an id that is present but empty. The
                // text is copied so that it outlasts the message.
                ids.emplace_back(message.Id ? std::optional<std::string>(*message.Id) : std::nullopt);
                updates.push_back(CatalogueAnswers::Read(*message.Content));
            }};
        // The signal is static and outlives each test. Tying registration to this object's
        // lifetime removes the delegate even when an ASSERT leaves the test early.
        StockListener() { Signal<ServerMessage<shop_fbs::ItemCollectionStockUpdateEvent>>::AddListener(delegate); }
        ~StockListener() { Signal<ServerMessage<shop_fbs::ItemCollectionStockUpdateEvent>>::RemoveListener(delegate); }
    };
};

// Matches part of a line, so whatever the logger puts before or after the text does not matter.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(ShopSessionTest, ContentTypesNoMemberNamesAreLoggedAndTheStockEventAfterThemReachesItsSignal) {
    StockListener stock;
    // Counted before the first push, so lines logged while connecting are not taken for results of
    // this test.
    const std::size_t before = log->Lines().size();
    server->Push(ServerServiceType::Shop, ContentWithTag(0));
    server->Push(ServerServiceType::Shop, ContentWithTag(93));
    // The stock update goes last and serves as a marker. Messages are handled in order, so once it
    // has been heard the two before it have been dealt with and their log lines can be checked.
    server->Push(ServerServiceType::Shop, LoadFixture("shop_stock_update.bin"));
    ASSERT_TRUE(RunUntil([&] { return !stock.updates.empty(); }));

    EXPECT_EQ(stock.updates, (std::vector<ItemCollectionStockUpdate>{{"ic-1", 2, 3, 7, 70}}));
    EXPECT_EQ(stock.ids, (std::vector<std::optional<std::string>>{std::nullopt}));
    const auto logged = LoggedSince(before);
    // Tag 0 has a name in the schema and is logged as NONE. Tag 93 has none, so its number stands
    // in the line instead.
    EXPECT_TRUE(Contains(logged, "Server message 'Shop.NONE` not handled")) << ::testing::PrintToString(logged);
    EXPECT_TRUE(Contains(logged, "Server message 'Shop.93` not handled")) << ::testing::PrintToString(logged);
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(ShopSessionTest, AnswersNobodyAwaitsAreDroppedWithoutALogLine) {
    StockListener stock;
    const std::size_t before = log->Lines().size();
    // A purchase answer whose request gave up long ago, one without any id,
    // and an event kind nobody listens for.
    server->Push(ServerServiceType::Shop, LoadFixture("shop_buy_item.bin"), "gone-1");
    server->Push(ServerServiceType::Shop, LoadFixture("shop_buy_item.bin"));
    server->Push(ServerServiceType::Shop, ContentWithTag(84));
    server->Push(ServerServiceType::Shop, LoadFixture("shop_stock_update_id_only.bin"));
    ASSERT_TRUE(RunUntil([&] { return !stock.updates.empty(); }));

    // This fixture carries only the id, so the absent numbers read as their default 0. That also
    // sets it apart from the full update used elsewhere.
    EXPECT_EQ(stock.updates, (std::vector<ItemCollectionStockUpdate>{{"ic-1", 0, 0, 0, 0}}));
    // The whole slice has to be empty, which is stricter than looking for one phrase. It is read
    // after the marker arrived, when the three messages before it are finished.
    EXPECT_EQ(LoggedSince(before), std::vector<std::string>());
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(ShopSessionTest, AMemberWithoutItsTableIsRefusedAndNeverPublished) {
    StockListener stock;
    int purchases = 0;
    SignalDelegate<ServerMessage<shop_fbs::BuyItemResponse>> onPurchase(
        [&](const ServerMessage<shop_fbs::BuyItemResponse>&) { ++purchases; });
    // With a listener in place, a purchase published without its table would be counted. Without
    // one, the message would vanish and the test could not tell the difference.
    Signal<ServerMessage<shop_fbs::BuyItemResponse>>::AddListener(onPurchase);
    const std::size_t before = log->Lines().size();
    server->Push(ServerServiceType::Shop, ContentWithTag(static_cast<std::uint8_t>(shop_fbs::AnyServerContent::BuyItemResponse), false), "p-1");
    server->Push(ServerServiceType::Shop, LoadFixture("shop_stock_update.bin"));
    // The result is kept instead of asserted on the spot. The delegate refers to locals of this
    // test, so it has to be removed before an ASSERT may return.
    const bool arrived = RunUntil([&] { return !stock.updates.empty(); });
    Signal<ServerMessage<shop_fbs::BuyItemResponse>>::RemoveListener(onPurchase);

    ASSERT_TRUE(arrived);
    EXPECT_EQ(purchases, 0);
    const auto logged = LoggedSince(before);
    EXPECT_TRUE(Contains(logged, "A Shop message names member BuyItemResponse without its table."))
        << ::testing::PrintToString(logged);
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(ShopSessionTest, TwoRequestsOfOneKindEachGetTheAnswerCarryingTheirIdInEitherOrder) {
    // One reaction serves all four requests of this test. The composer makes each payload from the
    // request it answers, so a mixed-up answer shows in the title.
    server->React(ClientServiceType::Shop, Tag<shop_fbs::GetItemCollectionRequest>(),
                  Answer("shop_item_collection_a").Composing(&CollectionNamedByRequest));
    for (const bool reversed : {true, false}) {
        if (reversed)
            server->ReverseNextAnswers(2);
        // Both requests go out before either is awaited, so two of the same kind are pending at
        // once. Sent one by one, each answer would have a single candidate and matching by id
        // would go untested.
        const auto first = AskForCollection("ic-1");
        const auto second = AskForCollection("ic-2");
        Await(first);
        Await(second);
        EXPECT_EQ(first->error, nullptr);
        EXPECT_EQ(second->error, nullptr);
        EXPECT_EQ(first->read, "answer to ic-1") << (reversed ? "reversed" : "in order");
        EXPECT_EQ(second->read, "answer to ic-2") << (reversed ? "reversed" : "in order");
    }
    // Two rounds with two requests each make four.
    EXPECT_EQ(server->ReceivedOf(ClientServiceType::Shop, Tag<shop_fbs::GetItemCollectionRequest>()).size(), 4u);
    // Finished requests must not leave listeners behind on the answer's static signal.
    EXPECT_FALSE(Signal<ServerMessage<shop_fbs::GetItemCollectionResponse>>::HasListeners());
}

TEST_F(ShopSessionTest, PurchasesGoOutUnderTheirMemberAndFailWithoutTheirItemOrOnAnError) {
    session->SetRequestTimeout(2s);
    const auto tag = Tag<shop_fbs::BuyItemRequest>();
    // The reactions are used up in the order they were added: an item for "top-1", an answer
    // without an item for "top-2" and an error for "top-3".
    server->React(ClientServiceType::Shop, tag, Answer("shop_buy_item"));
    server->React(ClientServiceType::Shop, tag, Answer("shop_buy_item_no_item"));
    MainServer::ErrorFields refused;
    refused.message = "Not enough gold";
    server->React(ClientServiceType::Shop, tag, MainServer::Reaction::Error(refused));
    const auto buy = [this](const char* id) {
        return Send<shop_fbs::BuyItemRequest>(
            [id](B& b) {
                return shop_fbs::CreateBuyItemRequest(
                    b, fbs::item::CreateGameItemDirect(b, id, fbs::item::GameItemType::Clothing, 1));
            },
            [](const auto& answer) { return CatalogueAnswers::Item(answer).id()->str(); });
    };
    // One at a time, so that each takes the reaction meant for it.
    const auto bought = buy("top-1");
    Await(bought);
    const auto empty = buy("top-2");
    Await(empty);
    const auto refusedBuy = buy("top-3");
    Await(refusedBuy);

    EXPECT_EQ(bought->error, nullptr);
    EXPECT_EQ(bought->read, "top-1");
    // The two failures must stay distinguishable: an answer lacking its item is a
    // ProtocolException, while an error sent by the server is some other type.
    const auto* missing = As<ProtocolException>(empty->error);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Message(), "BuyItemResponse has no Item.");
    EXPECT_NE(refusedBuy->error, nullptr);
    EXPECT_EQ(As<ProtocolException>(refusedBuy->error), nullptr);

    const auto received = server->ReceivedOf(ClientServiceType::Shop, tag);
    ASSERT_EQ(received.size(), 3u);
    // Index 1 is the "top-2" purchase, whose request was sent properly although its answer failed.
    // Decoding against the schema checks the bytes on the wire without relying on the client's own
    // reader.
    EXPECT_EQ(DecodeWithFlatc(received.at(1).payload, "Shop", "fbs.networking.socket.shop.ClientContent"),
              (Json{{"content_type", "BuyItemRequest"},
                    {"content", {{"item", {{"id", "top-2"}, {"type", "Clothing"}, {"amount", 1}}}}}}));
    EXPECT_EQ(session->State(), SessionState::Connected);
}

}  // namespace
}  // namespace ql::test
