// The settings manager over the real session, signed in against the
// loopback main server, which stores what a change request sends and
// answers with it. Engine frames drive the wait before a change is sent.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/notifications/NotificationSettingsManager.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql::Notifications {
namespace {

using namespace std::chrono_literals;
using Value = NotificationSettingValue;
namespace socket = fbs::networking::socket;
namespace user = fbs::networking::socket::user;
using Reaction = test::MainServer::Reaction;

constexpr auto kGetTag = static_cast<uint8_t>(user::AnyClientContent::GetNotificationSettingsRequest);
constexpr auto kSetTag = static_cast<uint8_t>(user::AnyClientContent::SetNotificationSettingsRequest);
constexpr auto kAnn = "5f0000000000000000000001";
constexpr auto kBea = "5f0000000000000000000002";

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_NOTIFICATION_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One change request as the server read it.
struct SentSettings {
    bool Push = false;
    bool InApp = false;
    bool Sms = false;
    std::vector<std::pair<std::string, Value>> Values;
};

SentSettings Read(const test::MainServer::Received& received) {
    const auto* content = flatbuffers::GetRoot<user::ClientContent>(received.payload.data());
    const auto* request = content->content_as_SetNotificationSettingsRequest();
    SentSettings sent;
    if (!request)
        return sent;
    sent.Push = request->push_enabled();
    sent.InApp = request->in_app_enabled();
    sent.Sms = request->sms_opted_in();
    for (const auto* value : *request->values())
        sent.Values.emplace_back(value->identifier()->str(), value->value());
    return sent;
}

// The server keeps what it is sent, in one group named "Saved".
std::vector<uint8_t> Saved(std::span<const uint8_t> request) {
    const auto* content = flatbuffers::GetRoot<user::ClientContent>(request.data());
    const auto* set = content->content_as_SetNotificationSettingsRequest();
    flatbuffers::FlatBufferBuilder fbb;
    std::vector<flatbuffers::Offset<fbs::user::NotificationSettingV2>> settings;
    for (const auto* value : *set->values())
        settings.push_back(fbs::user::CreateNotificationSettingV2(
            fbb, fbb.CreateString(value->identifier()->str()), 7, 0, 0, value->value()));
    const auto group = fbs::user::CreateNotificationSettingGroup(fbb, fbb.CreateString("Saved"),
                                                                 fbb.CreateVector(settings));
    const auto response = user::CreateSetNotificationSettingsResponse(
        fbb, set->push_enabled(), set->in_app_enabled(), fbb.CreateVector(&group, 1), set->sms_opted_in());
    fbb.Finish(user::CreateServerContent(fbb, user::AnyServerContent::SetNotificationSettingsResponse,
                                         response.Union()));
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

class NotificationSettingsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        CredentialStorage::SetCurrent(std::make_shared<FileCredentialStore>(_persistent.Path() / "credentials.json"));
        ApplicationIdentity::SetVendorId("vendor-7");
        SignInAs(kAnn);
        RemoteEnvironment::Fields fields;
        fields.HttpUrl = _server.HttpUrl();
        fields.WebSocketUrl = _server.SocketUrl();
        RemoteEnvironment::SetCurrent(RemoteEnvironment::Create("Production", std::move(fields)));
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        _session->SetRequestTimeout(2s);
        _manager = BindNow<NotificationSettingsManager>();
        Signal<>::AddListener<NotificationSettingsUpdated>({this, &NotificationSettingsSessionTest::OnUpdated});

        _server.React(socket::ClientServiceType::User, kGetTag,
                      Reaction::Answer(socket::ServerServiceType::User, Fixture("settings_two_groups")));
    }

    // Reactions of one request are taken in order, the last staying in
    // force; a test queues the change answers it needs.
    void SaveChanges(std::chrono::milliseconds delay = 0ms) {
        _server.React(socket::ClientServiceType::User, kSetTag,
                      Reaction::Answer(socket::ServerServiceType::User, {}).Composing(Saved).After(delay));
    }

    void TearDown() override {
        Signal<>::RemoveListener<NotificationSettingsUpdated>({this, &NotificationSettingsSessionTest::OnUpdated});
        _session->Disconnect();
        _manager->Unbind();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        RunFrames(2, 20ms);
        Async::Unload();
        _engine.reset();
        ModuleInjector::ResetForTests();
        RemoteEnvironment::SetCurrent(nullptr);
        ApplicationIdentity::SetVendorId(std::nullopt);
        CredentialStorage::SetCurrent(nullptr);
    }

    void OnUpdated(const NotificationSettingsUpdated& signal) { _updates.push_back(signal.Settings); }

    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    void SignInAs(const std::string& userId) {
        _server.AnswerLoginsWith(userId);
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(userId));
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, 1ms);
    }
    // Frames of 1/60 s of game time each, with a pause between them so
    // that what the server sends has time to arrive.
    void RunFrames(int frames, std::chrono::milliseconds pause = 2ms) {
        _engine->RunUntil([] { return false; }, frames, 10s, 1.0f / 60, pause);
    }

    void Connect() {
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    template <class T>
    T Await(base::Task<T> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }

    std::size_t Asked(uint8_t tag) const { return _server.ReceivedOf(socket::ClientServiceType::User, tag).size(); }
    SentSettings SentAt(std::size_t index) const {
        return Read(_server.ReceivedOf(socket::ClientServiceType::User, kSetTag).at(index));
    }

    test::TempDirectory _cache;
    test::TempDirectory _persistent;
    std::unique_ptr<engine::Engine> _engine;
    test::MainServer _server;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
    std::shared_ptr<NotificationSettingsManager> _manager;
    std::vector<NotificationSettingsManager::SettingsPtr> _updates;
};

TEST_F(NotificationSettingsSessionTest, TheCachedLoadFetchesOnceAndTheFetchEveryTime) {
    Connect();
    const auto first = Await(_manager->LoadCachedNotificationSettingsAsync());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Groups().size(), 2u);
    EXPECT_EQ(Await(_manager->LoadCachedNotificationSettingsAsync()), first);
    EXPECT_EQ(Asked(kGetTag), 1u);
    EXPECT_EQ(_updates.size(), 1u);

    const auto fetched = Await(_manager->GetNotificationSettingsAsync());
    const auto again = Await(_manager->GetNotificationSettingsAsync());
    EXPECT_EQ(Asked(kGetTag), 3u);
    ASSERT_EQ(_updates.size(), 3u) << "every fetch is announced, even when nothing changed";
    EXPECT_NE(fetched, first);
    EXPECT_EQ(_updates.back(), again);
    EXPECT_EQ(_manager->Settings(), again);
}

TEST_F(NotificationSettingsSessionTest, AFailedFetchFailsItsTaskAndKeepsTheHeldSettings) {
    // The fixture's answer first, then errors.
    _server.React(socket::ClientServiceType::User, kGetTag, Reaction::Error({.message = "Try again later."}));
    Connect();
    const auto held = Await(_manager->GetNotificationSettingsAsync());
    auto task = _manager->GetNotificationSettingsAsync();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_ANY_THROW(task.Result());
    EXPECT_EQ(_manager->Settings(), held);
    EXPECT_EQ(_updates.size(), 1u);
}

TEST_F(NotificationSettingsSessionTest, ABurstOfEditsIsShownAtOnceAndSentOnceWithEverySetting) {
    SaveChanges();
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    _updates.clear();

    _manager->TogglePushEnabled(false);
    _manager->UpdateSetting("room-live", Value::On);
    _manager->ToggleSmsOptedIn(true);
    ASSERT_EQ(_updates.size(), 3u);
    EXPECT_FALSE(_updates[0]->PushEnabled());
    EXPECT_FALSE(_updates[0]->SmsOptedIn());
    const auto edited = _manager->Settings();
    EXPECT_FALSE(edited->PushEnabled());
    EXPECT_TRUE(edited->InAppEnabled());
    EXPECT_TRUE(edited->SmsOptedIn());
    EXPECT_EQ(edited->Groups()[0].Settings()[1]->Value(), Value::On);
    EXPECT_EQ(edited->Groups()[1].Settings()[0]->Value(), Value::On) << "the same identifier in another group";

    RunFrames(24);  // 0.4 s
    EXPECT_EQ(Asked(kSetTag), 0u) << "sent only 0.5 s after the last edit";
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 4u; }));
    ASSERT_EQ(Asked(kSetTag), 1u);
    const auto sent = SentAt(0);
    EXPECT_FALSE(sent.Push);
    EXPECT_TRUE(sent.InApp);
    EXPECT_TRUE(sent.Sms);
    EXPECT_EQ(sent.Values, (std::vector<std::pair<std::string, Value>>{
                               {"new-follower", Value::On}, {"room-live", Value::On}, {"room-live", Value::On}}));
    ASSERT_EQ(_manager->Settings()->Groups().size(), 1u);
    EXPECT_EQ(_manager->Settings()->Groups()[0].Name(), "Saved") << "the answer is held, not the edited copy";

    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 1u);
}

TEST_F(NotificationSettingsSessionTest, AnEditOfNoSettingIsStillAnnouncedAndSent) {
    SaveChanges();
    Connect();
    const auto held = Await(_manager->GetNotificationSettingsAsync());
    _manager->UpdateSetting("no-such-setting", Value::On);
    ASSERT_EQ(_updates.size(), 2u);
    EXPECT_NE(_updates[1], held);
    EXPECT_EQ(_updates[1]->Groups()[0].Settings(), held->Groups()[0].Settings());
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }));
    EXPECT_EQ(SentAt(0).Values.size(), 3u);
}

TEST_F(NotificationSettingsSessionTest, TheSmsOptInIsSentAtOnceAndHeldOnlyWithTheAnswer) {
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    SaveChanges(300ms);
    auto task = _manager->UpdateSmsOptInAsync(true);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }, 2s));
    EXPECT_TRUE(SentAt(0).Sms);
    EXPECT_TRUE(SentAt(0).Push);
    EXPECT_EQ(SentAt(0).Values.size(), 3u);
    EXPECT_FALSE(_manager->Settings()->SmsOptedIn()) << "not before the answer";
    EXPECT_EQ(_updates.size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    task.Result();
    EXPECT_TRUE(_manager->Settings()->SmsOptedIn());
    EXPECT_EQ(_updates.size(), 2u);
}

TEST_F(NotificationSettingsSessionTest, AnAnswerOlderThanTheLatestEditIsNotStoredOverIt) {
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    SaveChanges(300ms);
    SaveChanges();
    _manager->TogglePushEnabled(false);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }));
    const auto sentBefore = _server.SentMessages().size();
    _manager->ToggleInAppEnabled(false);

    // The first answer arrives while the second edit waits its 0.5 s.
    ASSERT_TRUE(_server.WaitForSent(sentBefore + 1, 2s));
    RunFrames(6);
    ASSERT_EQ(Asked(kSetTag), 1u);
    EXPECT_FALSE(_manager->Settings()->InAppEnabled()) << "the later edit must not revert";
    EXPECT_FALSE(_manager->Settings()->PushEnabled());

    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 2u; }));
    EXPECT_FALSE(SentAt(1).Push);
    EXPECT_FALSE(SentAt(1).InApp);
    ASSERT_TRUE(RunUntil([&] { return _manager->Settings()->Groups()[0].Name() == "Saved"; }));
    EXPECT_FALSE(_manager->Settings()->InAppEnabled());
}

TEST_F(NotificationSettingsSessionTest, ASessionOfAnotherUserDropsTheHeldSettingsAndTheirPendingChange) {
    SaveChanges();
    Connect();
    const auto held = Await(_manager->GetNotificationSettingsAsync());

    // The same user again keeps them.
    _session->Disconnect();
    Connect();
    EXPECT_EQ(_manager->Settings(), held);

    _manager->TogglePushEnabled(false);
    _session->Disconnect();
    SignInAs(kBea);
    Connect();
    EXPECT_FALSE(_manager->Settings());
    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 0u) << "one user's settings are never sent for the next";
    EXPECT_THROW(_manager->TogglePushEnabled(true), base::InvalidOperationException);

    const auto beas = Await(_manager->LoadCachedNotificationSettingsAsync());
    EXPECT_TRUE(beas);
    EXPECT_EQ(Asked(kGetTag), 2u);
}

TEST_F(NotificationSettingsSessionTest, AnUnloadDropsAnEditThatWasStillWaiting) {
    SaveChanges();
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    _manager->TogglePushEnabled(false);
    _manager->Unbind();
    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 0u);
    _manager = BindNow<NotificationSettingsManager>();
}

}  // namespace
}  // namespace ql::Notifications
