/*
 * Gives a test a running engine with the core, settings, HTTP and session modules bound against a
 * loopback main server, and takes it all down again in reverse. A derived fixture binds its own
 * modules after this SetUp and releases them in UnbindOwn. Nothing signs in until Connect is
 * called, so server answers can be scripted first.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "net/HttpManager.h"
#include "net/Session.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/MainServer.h"
#include "tests/support/SecretLogRecorder.h"
#include "tests/support/TempDirectory.h"

namespace ql::test {

// A fixture of the users suite's binary, by name.
inline std::vector<uint8_t> UserFixtureBytes(const std::string& name) {
    // A file that cannot be opened gives an empty vector and no error, so a misspelt name shows up
    // only later, as an empty answer.
    std::ifstream in(std::string(QL_USER_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The core, settings, HTTP and session modules against the loopback main
// server, ready to sign in with Connect; every log line recorded.
class SignedInTest : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        _server.AnswerLoginsWith("5f0000000000000000000001");
        // Has to come before the modules are bound, so that they start out pointed at the loopback
        // server.
        test::UseLoopbackServer(_server, _persistent.Path());
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        _session->SetRequestTimeout(2s);
    }

    void TearDown() override {
        using namespace std::chrono_literals;
        _session->Disconnect();
        // The suite's modules go while the ones they use are still bound.
        UnbindOwn();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        // Lets the engine run a few more frames so that work left over from unbinding can finish
        // before Async is unloaded.
        RunUntil([] { return false; }, 20ms);
        Async::Unload();
        _engine.reset();
        ModuleInjector::ResetForTests();
        test::ForgetLoopbackServer();
    }

    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        // Binding must finish at once, since no frame is run here to complete it.
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, std::chrono::milliseconds(1));
    }

    void Connect() {
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    // The suite's own modules, unbound before the session.
    virtual void UnbindOwn() {}

    // Declared before the engine, so the directories are destroyed after it.
    TempDirectory _cache;
    TempDirectory _persistent;
    std::unique_ptr<engine::Engine> _engine;
    MainServer _server;
    SecretLogRecorder _log;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
};


}  // namespace ql::test
