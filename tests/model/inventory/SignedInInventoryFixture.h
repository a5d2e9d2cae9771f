#pragma once

#include <memory>
#include <string>

#include "engine/ScriptableObject.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/support/MainServer.h"

namespace ql {

class CoreModule;
class HttpManager;
class Session;
class Settings;

namespace test {

// The inventory's modules behind a real session against the loopback main
// server: core, settings, HTTP and session bound first, then the descriptor
// modules asking over the session, then the inventory. The server signs in
// as "user-1" unless the suite answers logins otherwise before Connect, and
// it sends whatever session metadata the suite gives it.
class SignedInInventoryTest : public InventoryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    // Signs in with a device id and waits for the session to connect.
    void Connect();
    // Connects, then waits for the session metadata to fill the inventory.
    void ConnectAndFill();

    // The suite's own modules, unbound after the session disconnects and
    // before the inventory.
    virtual void UnbindOwn() {}
    // What the suite puts under everything else: bound before the core
    // modules, unbound after them.
    virtual void BindBelowSession() {}
    virtual void UnbindBelowSession() {}

    MainServer _server;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
};

}  // namespace test
}  // namespace ql
