// The grab models fed by a real session: signed in against the loopback
// main server, whose session metadata names the user the offerwalls credit
// and whose shop service answers a grab request through the real shop
// dispatch.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "app/signals/SessionMetadata.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "core/Signal.h"
#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/items/DescriptorManager.h"
#include "model/items/shop/Gacha.h"
#include "model/items/shop/Offerwalls.h"
#include "net/HttpManager.h"
#include "net/Session.h"
#include "net/SessionSend.h"
#include "protocol/Shop_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/items/shop/GrabTestSupport.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/MainServer.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace shop = fbs::networking::socket::shop;

// Signs a session in against a loopback server during set-up, keeps the user identity that arrives
// through the SessionMetadata signal, then sends one grab request over that session and checks the
// model built from the reply. The modules are bound in dependency-like steps before Connect, and
// the signal listener is added earlier still, so the metadata of the sign-in finds it in place.
// The clock inherited from the base fixture stands still, which makes the grab's start time exact.
class GrabSessionTest : public test::GrabTest {
protected:
    void SetUp() override {
        GrabTest::SetUp();
        Signal<>::AddListener<SessionMetadata>({this, &GrabSessionTest::OnSessionMetadata});
        _server.AnswerLoginsWith("user-1");
        test::UseLoopbackServer(_server, _persistent.Path());
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        _session->SetRequestTimeout(2s);

        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        // A fatal failure here makes GoogleTest skip the test body but still call TearDown, so the
        // members TearDown uses are all bound by this point.
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    // Undoes SetUp from the far end: the session is disconnected first, the modules are unbound in
    // reverse order of binding, and the loopback server is forgotten last.
    void TearDown() override {
        _session->Disconnect();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        Signal<>::RemoveListener<SessionMetadata>({this, &GrabSessionTest::OnSessionMetadata});
        GrabTest::TearDown();
        test::ForgetLoopbackServer();
    }

    // Binding has to finish inside the call, because the returned task is checked at once and
    // never awaited. A task still pending fails the test, though the module is handed back either
    // way.
    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    // Metadata without a user leaves an identity from an earlier signal in place; a later one with
    // a user replaces it.
    void OnSessionMetadata(const SessionMetadata& metadata) {
        if (metadata.User)
            _identity.emplace(*metadata.User);
    }

    test::MainServer _server;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
    std::optional<Shop::Offerwalls::UserIdentity> _identity;
};

TEST_F(GrabSessionTest, TheSessionNamesTheUserAndTheShopServiceAnswersAGrab) {
    ASSERT_TRUE(_identity);
    EXPECT_EQ(_identity->UserId(), "user-1");

    // Its description is the text expected from the grab's hint further down, so the currency is
    // cached before the grab is built.
    CacheCustomCurrency("pearls", "Pearls are found in the deep.");
    // The reaction is matched on the service and the content type byte, and has to be registered
    // before the request goes out.
    _server.React(socket::ClientServiceType::Shop,
                  static_cast<uint8_t>(shop::AnyClientContentTraits<shop::GetGachaRequest>::enum_value),
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::Shop,
                                                     test::ReadGrabFixture("grabmodel_get_gacha")));
    // The three results are shared with the coroutine by copies of the pointers, so they outlive
    // this scope if an assertion leaves the test early.
    auto grab = std::make_shared<std::optional<Shop::Gacha>>();
    auto failure = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    const auto* provider = _manager.get();
    // Both outcomes reach the last line: an exception is stored instead of escaping, so the wait
    // below ends on failure too. Setting done last means the other two results are final once it
    // reads true.
    Async::Run([session = _session, grab, failure, done, provider](AsyncContext::Ptr ctx) -> base::Task<> {
        try {
            PooledBuilder fbb = FlatBufferBuilderPool::Get();
            const auto request = shop::CreateGetGachaRequestDirect(*fbb, "g7");
            // The request is an offset into the builder, not a pointer, so it stays meaningful
            // when the builder is moved along with it.
            const auto answer = co_await session->SendAsync<shop::GetGachaRequest, shop::GetGachaResponse>(
                std::move(ctx), std::move(fbb), request);
            if (answer->gacha())
                grab->emplace(*answer->gacha(), provider);
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return *done; }));
    // Checked ahead of the grab, so a failed request is told apart from an answer that held none.
    ASSERT_FALSE(*failure);
    ASSERT_TRUE(*grab);
    const Shop::Gacha& gacha = **grab;
    EXPECT_EQ(gacha.Id(), "g7");
    EXPECT_EQ(gacha.Title(), "Ocean Grab");
    EXPECT_EQ(gacha.CompletionRewardProgress(), 1);
    EXPECT_EQ(gacha.CompletionRewardAwardedAt(), 2);
    ASSERT_TRUE(gacha.Cost());
    EXPECT_EQ(gacha.Cost()->Cost()->Amount(), 3);
    ASSERT_TRUE(gacha.GetHint());
    EXPECT_EQ(gacha.GetHint()->PrelocalizedText(), "Pearls are found in the deep.");
    // Ten minutes from its arrival on the local clock.
    EXPECT_FALSE(gacha.HasStarted());
    // 600 seconds is exactly the ten minutes, so the start itself already counts as started.
    Advance(600);
    EXPECT_TRUE(gacha.HasStarted());
}

}  // namespace
}  // namespace ql
