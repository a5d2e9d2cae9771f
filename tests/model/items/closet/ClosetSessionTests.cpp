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

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/DescriptorManager.h"
#include "model/items/SessionDescriptorRequestSender.h"
#include "model/items/closet/ClosetCategory.h"
#include "model/items/closet/ClosetResponses.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "net/SessionSend.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Socket_generated.h"
#include "protocol/shop/ShopMiscMessages.h"
#include "tests/model/items/closet/ClosetFixture.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/support/MainServer.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace closet = fbs::networking::socket::shop::closet;

template <class T>
constexpr std::uint8_t ShopTag() {
    return static_cast<std::uint8_t>(fbs::networking::socket::shop::AnyClientContentTraits<T>::enum_value);
}

class ClosetSessionTest : public test::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        CredentialStorage::SetCurrent(
            std::make_shared<FileCredentialStore>(_persistent.Path() / "credentials.json"));
        ApplicationIdentity::SetVendorId("vendor-7");
        _server.AnswerLoginsWith("user-1");
        test::MainServer::SessionParts parts;
        parts.user = test::ReadClosetFixture("closet_session_user");
        parts.inventory = test::ReadClosetFixture("closet_session_inventory");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        RemoteEnvironment::Fields fields;
        fields.HttpUrl = _server.HttpUrl();
        fields.WebSocketUrl = _server.SocketUrl();
        RemoteEnvironment::SetCurrent(RemoteEnvironment::Create("Production", std::move(fields)));
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        _session->SetRequestTimeout(2s);
        _sender.reset();
        ASSERT_TRUE(BindModules());
        _manager->SetRequestSender(std::make_shared<SessionDescriptorRequestSender>());
        BindInventory();

        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
        ASSERT_TRUE(RunUntil([&] { return _updates > 0; }));
    }

    void TearDown() override {
        _session->Disconnect();
        if (_inventory)
            _inventory->Unbind();
        _inventory.reset();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        InventoryTest::TearDown();
        RemoteEnvironment::SetCurrent(nullptr);
        ApplicationIdentity::SetVendorId(std::nullopt);
        CredentialStorage::SetCurrent(nullptr);
    }

    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    template <class TRequest>
    void AnswerWith(const std::string& fixture) {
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
        auto outcome = std::make_shared<Outcome>();
        auto session = _session;
        Async::Run([outcome, session, write](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                const auto request = write(*fbb);
                const auto answer =
                    co_await session->SendAsync<TRequest, TResponse>(std::move(ctx), std::move(fbb), request);
                outcome->model.emplace(*answer);
            } catch (...) {
                outcome->error = std::current_exception();
            }
            outcome->done = true;
        });
        EXPECT_TRUE(RunUntil([&] { return outcome->done; }));
        EXPECT_FALSE(outcome->error);
        return std::move(outcome->model);
    }

    std::vector<nlohmann::json> SentContent(std::uint8_t tag) const {
        std::vector<nlohmann::json> decoded;
        for (const auto& frame : _server.ReceivedOf(socket::ClientServiceType::Shop, tag))
            decoded.push_back(
                test::DecodeWithFlatc(frame.payload, "Shop", "fbs.networking.socket.shop.ClientContent")
                    .at("content"));
        return decoded;
    }

    test::MainServer _server;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
};

TEST_F(ClosetSessionTest, AShopPageArrivesAsItsModel) {
    AnswerWith<closet::GetClosetShopItemsRequest>("closet_page");
    ClosetSearch search;
    search.CategoryId = "c1";
    const auto page =
        Exchange<closet::GetClosetShopItemsRequest, closet::GetClosetShopItemsResponse,
                 Closet::ClosetShopItemsResponse>([search](flatbuffers::FlatBufferBuilder& fbb) {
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
    ASSERT_EQ(sent.size(), 1u);
    const auto& lines = sent[0].at("cart");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("item").at("id"), "tee-sale");
    EXPECT_EQ(lines[0].at("price").at("type"), "Gold");
    EXPECT_EQ(lines[0].at("price").at("amount"), 100);
    EXPECT_EQ(lines[0].at("is_nfi"), true);
    EXPECT_FALSE(lines[0].contains("available_in_grab_id"));
}

TEST_F(ClosetSessionTest, ShopCategoriesArriveInOrder) {
    AnswerWith<closet::GetClosetShopCategoriesRequest>("closet_categories");
    struct Categories {
        std::vector<Closet::ClosetCategory> list;
        explicit Categories(const closet::GetClosetShopCategoriesResponse& answer) {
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
    EXPECT_EQ(categories->list[0].Subcategories().size(), 2u);
    EXPECT_EQ(categories->list[1].Id(), "c2");
}

}  // namespace
}  // namespace ql
