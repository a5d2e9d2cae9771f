// The signed-in user's server features follow the sessions of the real
// session against the loopback main server.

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
#include "app/application/ApplicationIdentity.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/FeatureManager.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Models_generated.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using Feature = fbs::user::UserFeatureContent;

constexpr Feature kAll[] = {Feature::NONE,
                            Feature::LockedCampaignFeature,
                            Feature::LockedItemsFeature,
                            Feature::LeaveRoomIndicatorsFeature,
                            Feature::BigHeadsAprilFoolsFeature,
                            Feature::WorldsFeature};

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_USER_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Feature> Enabled(const FeatureManager& features) {
    std::vector<Feature> enabled;
    for (const auto feature : kAll)
        if (features.IsEnabled(feature))
            enabled.push_back(feature);
    return enabled;
}

class FeatureManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        CredentialStorage::SetCurrent(std::make_shared<FileCredentialStore>(_persistent.Path() / "credentials.json"));
        ApplicationIdentity::SetVendorId("vendor-7");
        _server.AnswerLoginsWith("5f0000000000000000000001");
        RemoteEnvironment::Fields fields;
        fields.HttpUrl = _server.HttpUrl();
        fields.WebSocketUrl = _server.SocketUrl();
        RemoteEnvironment::SetCurrent(RemoteEnvironment::Create("Production", std::move(fields)));
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        _features = BindNow<FeatureManager>();
    }

    void TearDown() override {
        _session->Disconnect();
        _features->Unbind();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        RunUntil([] { return false; }, 20ms);
        Async::Unload();
        _engine.reset();
        ModuleInjector::ResetForTests();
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

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, 1ms);
    }

    void Connect() {
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    test::TempDirectory _cache;
    test::TempDirectory _persistent;
    std::unique_ptr<engine::Engine> _engine;
    test::MainServer _server;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
    std::shared_ptr<FeatureManager> _features;
};

TEST_F(FeatureManagerTest, TheFeaturesLastFromTheMetadataToTheEndOfTheSession) {
    test::MainServer::SessionParts parts;
    parts.user = Fixture("socialmodels_session_features");
    _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
    EXPECT_TRUE(Enabled(*_features).empty()) << "nothing before the first metadata";

    Connect();
    EXPECT_EQ(_features->Features(), (std::vector<Feature>{Feature::WorldsFeature, Feature::NONE,
                                                           Feature::LeaveRoomIndicatorsFeature,
                                                           Feature::WorldsFeature}));
    EXPECT_EQ(Enabled(*_features),
              (std::vector<Feature>{Feature::NONE, Feature::LeaveRoomIndicatorsFeature, Feature::WorldsFeature}));

    _session->Disconnect();
    ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Disconnected; }));
    EXPECT_TRUE(_features->Features().empty());
    EXPECT_TRUE(Enabled(*_features).empty()) << "nothing after the session's end";
}

TEST_F(FeatureManagerTest, AMetadataWithoutFeaturesSwitchesTheLastOnesOff) {
    flatbuffers::FlatBufferBuilder builder;
    const auto locked = fbs::user::CreateUserFeature(builder, Feature::LockedItemsFeature,
                                                     fbs::user::CreateLockedItemsFeature(builder).Union());
    const auto list = builder.CreateVector(std::vector<flatbuffers::Offset<fbs::user::UserFeature>>{locked});
    fbs::user::UserSessionMetadataBuilder metadata(builder);
    metadata.add_features(list);
    builder.Finish(metadata.Finish());
    _features->SetFeatures(*flatbuffers::GetRoot<fbs::user::UserSessionMetadata>(builder.GetBufferPointer()));
    ASSERT_EQ(Enabled(*_features), std::vector<Feature>{Feature::LockedItemsFeature});

    // The loopback server's own metadata lists no features.
    Connect();
    EXPECT_TRUE(Enabled(*_features).empty()) << "a new session replaces the list";
}

}  // namespace
}  // namespace ql
