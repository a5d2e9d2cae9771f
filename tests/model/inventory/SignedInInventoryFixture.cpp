/*
 * Brings the inventory up on top of a real session and takes it down again. SetUp binds from the
 * lowest layer upwards, and TearDown disconnects first, then unbinds the inventory, session, HTTP,
 * settings and core in the reverse of that order. SetUp does not sign in: a test does that itself
 * through Connect or ConnectAndFill, once it has scripted the server.
 */
#include "tests/model/inventory/SignedInInventoryFixture.h"

#include <chrono>
#include <optional>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Task.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/DescriptorManager.h"
#include "model/items/SessionDescriptorRequestSender.h"
#include "net/HttpManager.h"
#include "net/Session.h"
#include "tests/support/LoopbackClient.h"

namespace ql::test {

void SignedInInventoryTest::SetUp() {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(InventoryTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(BindBelowSession());
    _server.AnswerLoginsWith("user-1");
    // Comes before the first BindNow, so that the core modules bind with the loopback server
    // already chosen.
    test::UseLoopbackServer(_server, _persistent.Path());
    _core = BindNow<CoreModule>();
    _settings = BindNow<Settings>();
    _http = BindNow<HttpManager>();
    _session = BindNow<Session>();
    _session->SetRequestTimeout(2s);
    // The descriptors come over the session, not from the scripted sender.
    _sender.reset();
    ASSERT_TRUE(BindModules());
    _manager->SetRequestSender(std::make_shared<SessionDescriptorRequestSender>());
    BindInventory();
}

void SignedInInventoryTest::TearDown() {
    // gtest runs TearDown even when an ASSERT ended SetUp early, so each of these members may
    // still be null.
    if (_session)
        _session->Disconnect();
    UnbindOwn();
    if (_inventory)
        _inventory->Unbind();
    _inventory.reset();
    if (_session)
        _session->Unbind();
    if (_http)
        _http->Unbind();
    if (_settings)
        _settings->Unbind();
    if (_core)
        _core->Unbind();
    UnbindBelowSession();
    InventoryTest::TearDown();
    test::ForgetLoopbackServer();
}

void SignedInInventoryTest::Connect() {
    LoginCredentials credentials;
    credentials.LoginType = AnyLoginType::LoginDeviceId;
    credentials.AccessToken = "device-1";
    _session->Connect(credentials);
    ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
}

void SignedInInventoryTest::ConnectAndFill() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The first update is enough; the wait does not look at what the inventory holds.
    ASSERT_TRUE(RunUntil([&] { return _updates > 0; }));
}

}  // namespace ql::test
