// The settings manager over the real session, signed in against the
// loopback main server, which stores what a change request sends and
// answers with it. Engine frames drive the wait before a change is sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/commands/IAppCommand.h"
#include "app/commands/IAppCommandScheduler.h"
#include "app/links/DeepLinkProcessor.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "core/Log.h"
#include "model/notifications/LocalNotification.h"
#include "model/notifications/NotificationSettingsManager.h"
#include "model/notifications/PushNotificationManager.h"
#include "model/notifications/PushNotificationProvider.h"
#include "model/users/User.h"
#include "model/users/UserManager.h"
#include "app/signals/PushNotificationsNativeTokenAssigned.h"
#include "app/signals/PushNotificationsPermissionChanged.h"
#include "app/signals/SessionEnd.h"
#include "platform/notifications/LocalNotificationService.h"
#include "net/HttpManager.h"
#include "net/Session.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/MainServer.h"
#include "tests/support/SecretLogRecorder.h"
#include "tests/support/TempDirectory.h"

namespace ql::Notifications {
namespace {

using namespace std::chrono_literals;
using Value = NotificationSettingValue;
namespace socket = fbs::networking::socket;
namespace user = fbs::networking::socket::user;
using Reaction = test::MainServer::Reaction;

// Union tags as raw bytes, the form in which the server registers reactions and finds received
// requests.
constexpr auto kGetTag = static_cast<uint8_t>(user::AnyClientContent::GetNotificationSettingsRequest);
constexpr auto kSetTag = static_cast<uint8_t>(user::AnyClientContent::SetNotificationSettingsRequest);
// Ids of two distinct users. SetUp signs in with the first; the second serves to change the user.
constexpr auto kAnn = "5f0000000000000000000001";
constexpr auto kBea = "5f0000000000000000000002";

// Reads the whole file in binary. A file that cannot be opened gives an empty vector, so a wrong
// name shows up only when the answer is parsed.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_NOTIFICATION_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One change request as the server read it.
struct SentSettings {
    bool Push = false;
    bool InApp = false;
    bool Sms = false;
    // Pairs in a vector rather than a map: the same identifier may occur in two groups, and both
    // order and repeats are compared.
    std::vector<std::pair<std::string, Value>> Values;
};

// Copies what the tests compare out of the buffer, so the result outlives the received message.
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
    // Composes the answer from the request itself: the three switches are echoed and the settings
    // sent all land in one group. The group name "Saved" lets a test tell a stored answer from a
    // local edit or a fetch.
    const auto* content = flatbuffers::GetRoot<user::ClientContent>(request.data());
    const auto* set = content->content_as_SetNotificationSettingsRequest();
    flatbuffers::FlatBufferBuilder fbb;
    std::vector<flatbuffers::Offset<fbs::user::NotificationSettingV2>> settings;
    // The identifier is written before its table starts, as FlatBuffers does not allow a string to
    // be built inside an open table.
    for (const auto* value : *set->values())
        settings.push_back(fbs::user::CreateNotificationSettingV2(
            fbb, fbb.CreateString(value->identifier()->str()), 7, 0, 0, value->value()));
    const auto group = fbs::user::CreateNotificationSettingGroup(fbb, fbb.CreateString("Saved"),
                                                                 fbb.CreateVector(settings));
    const auto response = user::CreateSetNotificationSettingsResponse(
        fbb, set->push_enabled(), set->in_app_enabled(), fbb.CreateVector(&group, 1), set->sms_opted_in());
    fbb.Finish(user::CreateServerContent(fbb, user::AnyServerContent::SetNotificationSettingsResponse,
                                         response.Union()));
    // Copied out, because the builder frees its buffer on return.
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// Runs the real manager and session over engine frames. Game time advances only by the frames a
// test runs, 1/60 s each, while the server answers in real time; tests therefore count frames for
// the 0.5 s wait and pause between frames for the network.
class NotificationSettingsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        // The engine and async layer come first, then the server's login answers and the loopback
        // setup, and only then the modules, which TearDown unbinds in reverse.
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        SignInAs(kAnn);
        test::UseLoopbackServer(_server, _persistent.Path());
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        // A lost answer fails its request after 2 s. The answer delays used below, 300 ms and 800
        // ms, have to stay under it.
        _session->SetRequestTimeout(2s);
        _manager = BindNow<NotificationSettingsManager>();
        Signal<>::AddListener<NotificationSettingsUpdated>({this, &NotificationSettingsSessionTest::OnUpdated});

        // The first reaction to a fetch. FetchFixture is virtual and is called from SetUp, not
        // from the constructor, so a derived fixture's answer takes effect.
        _server.React(socket::ClientServiceType::User, kGetTag,
                      Reaction::Answer(socket::ServerServiceType::User, Fixture(FetchFixture())));
    }

    // Reactions of one request are taken in order, the last staying in
    // force; a test queues the change answers it needs.
    void SaveChanges(std::chrono::milliseconds delay = 0ms) {
        // The empty payload is filled by Saved when the request arrives, so the answer reflects
        // what was really sent. The delay holds the answer back on the server's side.
        _server.React(socket::ClientServiceType::User, kSetTag,
                      Reaction::Answer(socket::ServerServiceType::User, {}).Composing(Saved).After(delay));
    }

    void TearDown() override {
        // Removed first, so that nothing announced during the teardown reaches _updates. The pair
        // of object and method must match the one that was added.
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
        test::ForgetLoopbackServer();
    }

    // Keeps the shared pointer, not a copy, so tests can tell a new settings object from the one
    // already held.
    void OnUpdated(const NotificationSettingsUpdated& signal) { _updates.push_back(signal.Settings); }
    // What the server answers a fetch with.
    virtual const char* FetchFixture() const { return "settings_two_groups"; }

    template <class M>
    std::shared_ptr<M> BindNow() {
        // For modules whose binding completes at once; a pending or failed bind is reported but
        // the module is still returned.
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    // The login answer and the session data must name the same user, and both must be set before
    // Connect.
    void SignInAs(const std::string& userId) {
        _server.AnswerLoginsWith(userId);
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(userId));
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        // The frame cap is set high enough for the time limit to decide; the result is false when
        // the condition was not met.
        return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, 1ms);
    }
    // Frames of 1/60 s of game time each, with a pause between them so
    // that what the server sends has time to arrive.
    void RunFrames(int frames, std::chrono::milliseconds pause = 2ms) {
        // Ends by frame count, since the condition stays false: 60 frames are 1 s of game time,
        // twice the wait before a change is sent.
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
        // Result rethrows the exception of a failed task, so tests that expect a failure wait with
        // RunUntil instead.
        return task.Result();
    }

    // Counts from the start of the test, across reconnects, hence the growing numbers in the
    // tests.
    std::size_t Asked(uint8_t tag) const { return _server.ReceivedOf(socket::ClientServiceType::User, tag).size(); }
    // The index is the request's position in order of arrival; one that has not arrived yet throws
    // from at().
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
    // One entry for each announcement, in order; a test may clear it to count from a certain
    // point.
    std::vector<NotificationSettingsManager::SettingsPtr> _updates;
};

TEST_F(NotificationSettingsSessionTest, TheCachedLoadFetchesOnceAndTheFetchEveryTime) {
    Connect();
    const auto first = Await(_manager->LoadCachedNotificationSettingsAsync());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Groups().size(), 2u);
    // Equal pointers: the second load gives the object already held and asks the server nothing.
    EXPECT_EQ(Await(_manager->LoadCachedNotificationSettingsAsync()), first);
    EXPECT_EQ(Asked(kGetTag), 1u);
    EXPECT_EQ(_updates.size(), 1u);

    const auto fetched = Await(_manager->GetNotificationSettingsAsync());
    const auto again = Await(_manager->GetNotificationSettingsAsync());
    // One request from the cached load and one from each of the two fetches.
    EXPECT_EQ(Asked(kGetTag), 3u);
    ASSERT_EQ(_updates.size(), 3u) << "every fetch is announced, even when nothing changed";
    // The content is the same, but a fetch makes a new object.
    EXPECT_NE(fetched, first);
    EXPECT_EQ(_updates.back(), again);
    EXPECT_EQ(_manager->Settings(), again);
}

TEST_F(NotificationSettingsSessionTest, AFailedFetchFailsItsTaskAndKeepsTheHeldSettings) {
    // The fixture's answer first, then errors.
    _server.React(socket::ClientServiceType::User, kGetTag, Reaction::Error({.message = "Try again later."}));
    Connect();
    const auto held = Await(_manager->GetNotificationSettingsAsync());
    // Waited for without Await, which would rethrow the error out of the test.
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

    // Each edit replaces the held settings and is announced at once, and each restarts the 0.5 s
    // wait, so three edits end in one request.
    _manager->TogglePushEnabled(false);
    _manager->UpdateSetting("room-live", Value::On);
    _manager->ToggleSmsOptedIn(true);
    ASSERT_EQ(_updates.size(), 3u);
    // The first announcement still shows the state after the first edit, with SMS off, so a later
    // edit does not write into an object already handed out.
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
    // The fourth update is the server's answer being stored, after the three edits.
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 4u; }));
    ASSERT_EQ(Asked(kSetTag), 1u);
    const auto sent = SentAt(0);
    EXPECT_FALSE(sent.Push);
    EXPECT_TRUE(sent.InApp);
    EXPECT_TRUE(sent.Sms);
    // The request carries the untouched setting as well, and room-live twice, once for each group
    // that holds it.
    EXPECT_EQ(sent.Values, (std::vector<std::pair<std::string, Value>>{
                               {"new-follower", Value::On}, {"room-live", Value::On}, {"room-live", Value::On}}));
    ASSERT_EQ(_manager->Settings()->Groups().size(), 1u);
    EXPECT_EQ(_manager->Settings()->Groups()[0].Name(), "Saved") << "the answer is held, not the edited copy";

    // Another full second: storing the answer must not count as an edit and send again.
    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 1u);
}

TEST_F(NotificationSettingsSessionTest, AnEditOfNoSettingIsStillAnnouncedAndSent) {
    SaveChanges();
    Connect();
    const auto held = Await(_manager->GetNotificationSettingsAsync());
    // An unknown identifier is no error. The edit yields a new object with equal settings, and
    // goes through the same wait and request.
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
    // Delayed so that the state between the request and its answer can be looked at.
    SaveChanges(300ms);
    auto task = _manager->UpdateSmsOptInAsync(true);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }, 2s));
    EXPECT_TRUE(SentAt(0).Sms);
    EXPECT_TRUE(SentAt(0).Push);
    EXPECT_EQ(SentAt(0).Values.size(), 3u);
    EXPECT_FALSE(_manager->Settings()->SmsOptedIn()) << "not before the answer";
    // Still the update of the first fetch alone; the second comes with the answer.
    EXPECT_EQ(_updates.size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    task.Result();
    EXPECT_TRUE(_manager->Settings()->SmsOptedIn());
    EXPECT_EQ(_updates.size(), 2u);
}

TEST_F(NotificationSettingsSessionTest, AnAnswerOlderThanTheLatestEditIsNotStoredOverIt) {
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    // Two answers are queued: the first change is answered late, the second at once.
    SaveChanges(300ms);
    SaveChanges();
    _manager->TogglePushEnabled(false);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }));
    // Taken before the delayed answer leaves, so one message more is that answer.
    const auto sentBefore = _server.SentMessages().size();
    _manager->ToggleInAppEnabled(false);

    // The first answer arrives while the second edit waits its 0.5 s.
    ASSERT_TRUE(_server.WaitForSent(sentBefore + 1, 2s));
    // Waiting for the server ran no frames, so hardly any game time has passed since the edit;
    // these 0.1 s deliver the answer well inside the 0.5 s wait.
    RunFrames(6);
    ASSERT_EQ(Asked(kSetTag), 1u);
    // The first request left with in-app still on, so storing its answer would have switched it
    // back.
    EXPECT_FALSE(_manager->Settings()->InAppEnabled()) << "the later edit must not revert";
    EXPECT_FALSE(_manager->Settings()->PushEnabled());

    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 2u; }));
    EXPECT_FALSE(SentAt(1).Push);
    EXPECT_FALSE(SentAt(1).InApp);
    // Only a stored answer has the group "Saved", so this waits for the second answer to be held.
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
    // Same pointer, so a reconnect of the same user neither drops nor replaces them.
    EXPECT_EQ(_manager->Settings(), held);

    _manager->TogglePushEnabled(false);
    // The edit is still inside its 0.5 s wait when the session ends and the other user signs in.
    _session->Disconnect();
    SignInAs(kBea);
    Connect();
    EXPECT_FALSE(_manager->Settings());
    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 0u) << "one user's settings are never sent for the next";
    // With no settings held there is nothing to edit, which is an error rather than a silent
    // no-op.
    EXPECT_THROW(_manager->TogglePushEnabled(true), base::InvalidOperationException);

    const auto beas = Await(_manager->LoadCachedNotificationSettingsAsync());
    EXPECT_TRUE(beas);
    // One fetch for each user: the cached load found nothing held and asked again.
    EXPECT_EQ(Asked(kGetTag), 2u);
}

TEST_F(NotificationSettingsSessionTest, AFetchAnsweredAfterAnEditDoesNotRevertIt) {
    // The fixture's answer first, then the same answer late.
    _server.React(socket::ClientServiceType::User, kGetTag,
                  Reaction::Answer(socket::ServerServiceType::User, Fixture(FetchFixture())).After(300ms));
    SaveChanges();
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    auto late = _manager->GetNotificationSettingsAsync();
    ASSERT_TRUE(RunUntil([&] { return Asked(kGetTag) == 2u; }));
    // Made while the second fetch is on its way, so its answer still shows push on.
    _manager->TogglePushEnabled(false);

    ASSERT_TRUE(RunUntil([&] { return late.IsCompleted(); }));
    RunFrames(6);
    EXPECT_EQ(late.Result(), _manager->Settings()) << "the held settings are given, not the stale answer";
    EXPECT_FALSE(_manager->Settings()->PushEnabled()) << "the edit must not revert";
    ASSERT_GE(_updates.size(), 2u);
    // Starts at 1, since update 0 is the first fetch, from before the edit.
    for (std::size_t i = 1; i < _updates.size(); ++i)
        EXPECT_FALSE(_updates[i]->PushEnabled()) << "update " << i;
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }));
    EXPECT_FALSE(SentAt(0).Push);
}

TEST_F(NotificationSettingsSessionTest, AnEditWhileTheSmsOptInIsOnItsWaySendsTheNewOptInToo) {
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    // The 800 ms outlast the 0.5 s wait, so the edit's request goes out while the opt-in is
    // unanswered, and stay below the 2 s timeout.
    SaveChanges(800ms);
    SaveChanges();
    auto optIn = _manager->UpdateSmsOptInAsync(true);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }));
    _manager->TogglePushEnabled(false);
    EXPECT_FALSE(_manager->Settings()->SmsOptedIn()) << "held only with the answer";

    // The edit's change request goes out before the opt-in is answered: it
    // must not take the opt-in back on the server.
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 2u; }));
    // Guards the premise: had the answer come already, the next checks would prove nothing about a
    // pending opt-in.
    ASSERT_FALSE(optIn.IsCompleted());
    EXPECT_FALSE(SentAt(1).Push);
    // Sent as opted in although the held settings still say no: the pending request's value goes
    // into the edit's request.
    EXPECT_TRUE(SentAt(1).Sms);

    ASSERT_TRUE(RunUntil([&] { return optIn.IsCompleted(); }));
    optIn.Result();
    RunFrames(6);
    // The opt-in request left with push still on; its late answer must add the opt-in without
    // undoing the edit.
    EXPECT_FALSE(_manager->Settings()->PushEnabled());
    EXPECT_TRUE(_manager->Settings()->SmsOptedIn());
    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 2u);

    // A toggle of the opt-in after the request wins over it.
    SaveChanges(800ms);
    SaveChanges();
    auto optOut = _manager->UpdateSmsOptInAsync(false);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 3u; }));
    // Toggled while the opt-out is unanswered. The newest choice wins both in the fourth request,
    // at index 3, and in the settings held at the end.
    _manager->ToggleSmsOptedIn(true);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 4u; }));
    EXPECT_TRUE(SentAt(3).Sms);
    ASSERT_TRUE(RunUntil([&] { return optOut.IsCompleted(); }));
    RunFrames(6);
    EXPECT_TRUE(_manager->Settings()->SmsOptedIn()) << "the later toggle stands";
}

TEST_F(NotificationSettingsSessionTest, AFailedChangeKeepsTheEditsUnsentUntilTheNextEdit) {
    Connect();
    const auto fetched = Await(_manager->GetNotificationSettingsAsync());
    // As the last reaction queued it stays in force, so the opt-in further down fails as well.
    _server.React(socket::ClientServiceType::User, kSetTag, Reaction::Error({.message = "Try again later."}));
    _manager->TogglePushEnabled(false);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 1u; }));
    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 1u) << "not sent again on its own";
    EXPECT_FALSE(_manager->Settings()->PushEnabled()) << "the edit is kept";

    // A failed opt-in fails its task, changes nothing and is not carried by
    // the next change request.
    auto optIn = _manager->UpdateSmsOptInAsync(true);
    ASSERT_TRUE(RunUntil([&] { return optIn.IsCompleted(); }));
    EXPECT_TRUE(optIn.IsFaulted());
    EXPECT_EQ(Asked(kSetTag), 2u);
    EXPECT_FALSE(_manager->Settings()->SmsOptedIn());

    SaveChanges();
    _manager->ToggleInAppEnabled(false);
    ASSERT_TRUE(RunUntil([&] { return Asked(kSetTag) == 3u; }));
    const auto sent = SentAt(2);
    EXPECT_FALSE(sent.Push) << "the earlier edit goes with the later one";
    EXPECT_FALSE(sent.InApp);
    // The failed opt-in left no pending value behind, in contrast to an opt-in that is still on
    // its way.
    EXPECT_FALSE(sent.Sms);
    EXPECT_EQ(sent.Values.size(), 3u);
}

TEST_F(NotificationSettingsSessionTest, AnUnloadDropsAnEditThatWasStillWaiting) {
    SaveChanges();
    Connect();
    Await(_manager->GetNotificationSettingsAsync());
    _manager->TogglePushEnabled(false);
    // Unbound inside the 0.5 s wait; the second of frames that follows would have sent the edit.
    _manager->Unbind();
    RunFrames(60);
    EXPECT_EQ(Asked(kSetTag), 0u);
    // TearDown unbinds _manager, so it gets a bound one again.
    _manager = BindNow<NotificationSettingsManager>();
}


// A provider the test drives: it records what the manager asks of it and
// answers when the test says.
class TestPushProvider final : public PushNotificationProvider {
public:
    // The co_return makes this a coroutine, so the exception ends up in the task and the manager
    // sees a failed load, not a throw from the call.
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override {
        if (failLoad)
            throw base::InvalidOperationException("The push service is unavailable.");
        co_return;
    }
    void Unload() override { ++unloaded; }
    void Initialize() override { ++initialized; }
    void RequestPermission(std::function<void(NativePermission)> callback) override {
        ++requests;
        // Held, not called, so a test decides when and with what the prompt is answered. A second
        // request replaces the first callback.
        answer = std::move(callback);
    }
    bool PermissionGranted() const override { return granted; }
    ql::NativePermission GetNativePermission() const override { return NativePermission::Authorized; }
    // A null user, which is how the manager unbinds at a logout, is recorded as "none".
    void SetUser(std::shared_ptr<User> user) override { users.push_back(user ? user->Id() : "none"); }
    std::optional<std::string> DeviceToken() const override { return token; }

    bool failLoad = false;
    int initialized = 0;
    int unloaded = 0;
    int requests = 0;
    bool granted = true;
    std::optional<std::string> token;
    std::function<void(NativePermission)> answer;
    std::vector<std::string> users;
};

class PushNotificationSessionTest : public NotificationSettingsSessionTest {
protected:
    void SetUp() override {
        NotificationSettingsSessionTest::SetUp();
        Settings::SetShownPushNotificationsPrompt(false);
        _service = std::make_shared<LocalNotificationService>(_persistent.Path() / "local.json", [this] { return _now; });
        // Service and provider are static and are set before the manager is bound, which uses them
        // from its load on.
        PushNotificationManager::SetLocalNotificationService(_service);
        PushNotificationManager::SetProvider(_provider);
        // The user manager reads the signed-in user from a full session.
        test::MainServer::SessionParts parts;
        // Replaces the short session data from the base SetUp, so it must come after it.
        parts.user = Fixture("session_ann");
        parts.crew = Fixture("session_crew");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        _users = BindNow<UserManager>();
        _push = BindNow<PushNotificationManager>();
        Signal<>::AddListener<LocalNotificationTriggered>({this, &PushNotificationSessionTest::OnTriggered});
        Signal<>::AddListener<PushNotificationsPermissionChanged>({this, &PushNotificationSessionTest::OnPermission});
        Log::LogAdded.Add(_logListener);
    }
    void TearDown() override {
        // Listeners go first, then the modules, then the static service and provider, so the next
        // test does not inherit them; the base comes last because it takes down the engine.
        Log::LogAdded.Remove(_logListener);
        Signal<>::RemoveListener<LocalNotificationTriggered>({this, &PushNotificationSessionTest::OnTriggered});
        Signal<>::RemoveListener<PushNotificationsPermissionChanged>({this, &PushNotificationSessionTest::OnPermission});
        _push->Unbind();
        _users->Unbind();
        PushNotificationManager::SetProvider(nullptr);
        PushNotificationManager::SetLocalNotificationService(nullptr);
        NotificationSettingsSessionTest::TearDown();
    }
    void OnTriggered(const LocalNotificationTriggered& signal) { _triggered.push_back(signal.Notification); }
    void OnPermission(const PushNotificationsPermissionChanged& signal) { _permissions.push_back(signal.PermissionGranted); }

    void Schedule(const std::string& message) {
        // The fire time is 10:00 and the clock starts at 9:00, so nothing fires until a test moves
        // it. The permission check is asynchronous; ten frames let it end.
        _push->ScheduleNotification(LocalNotifications::EnergyRefill, message, At(10), std::nullopt,
                                    "quillmar://go.test/event-info");
        RunFrames(10);
    }
    static base::DateTime At(int hour) { return {2026, 12, 28, hour, 0, 0, base::DateTimeKind::Utc}; }

    std::shared_ptr<TestPushProvider> _provider = std::make_shared<TestPushProvider>();
    std::shared_ptr<LocalNotificationService> _service;
    std::shared_ptr<UserManager> _users;
    std::shared_ptr<PushNotificationManager> _push;
    base::DateTime _now = At(9);
    std::vector<LocalNotification> _triggered;
    std::vector<bool> _permissions;
    std::vector<std::string> _log;
    Log::LogAddedHandler _logListener = [this](LogLevel, const std::string& text) { _log.push_back(text); };
};

TEST_F(PushNotificationSessionTest, ThePromptIsShownOnceAndAgainAfterAnUndecidedAnswer) {
    _push->RequestPushNotificationsPermissionAsync();
    ASSERT_EQ(_provider->requests, 1);
    EXPECT_EQ(_provider->initialized, 1);
    // An undecided answer raises no signal and leaves the prompt marked as not shown, so the next
    // call asks the provider again.
    _provider->answer(NativePermission::NotDetermined);
    EXPECT_TRUE(_permissions.empty());
    EXPECT_FALSE(Settings::ShownPushNotificationsPrompt());

    _push->RequestPushNotificationsPermissionAsync();
    ASSERT_EQ(_provider->requests, 2);
    _provider->answer(NativePermission::Denied);
    EXPECT_EQ(_permissions, std::vector<bool>{false});
    EXPECT_TRUE(Settings::ShownPushNotificationsPrompt());
    // The denial marked the prompt as shown, so this call does not reach the provider.
    _push->RequestPushNotificationsPermissionAsync();
    EXPECT_EQ(_provider->requests, 2);
}

TEST_F(PushNotificationSessionTest, ALogoutUnbindsThePushUserAndALostConnectionDoesNot) {
    Connect();
    EXPECT_EQ(_provider->users, std::vector<std::string>{kAnn});
    // A dropped socket is resumed without ending the session; ends that
    // are not a logout keep the binding too.
    _server.Drop();
    ASSERT_TRUE(RunUntil([&] { return _session->State() != SessionState::Connected; }, 5s));
    RunFrames(10);
    // Dispatched by hand, as neither kind of end comes from the server here: one in the
    // background, one with an exception, both without a logout.
    Signal<>::Dispatch(SessionEnd{.Background = true});
    Signal<>::Dispatch(SessionEnd{.Exception = std::make_exception_ptr(base::TimeoutException("No answer."))});
    EXPECT_EQ(std::count(_provider->users.begin(), _provider->users.end(), "none"), 0);
    _session->Disconnect();
    RunFrames(5);
    Connect();
    EXPECT_EQ(_provider->users.back(), kAnn);
    _server.PushError({.message = "Signed out.", .logout = true});
    // The logout flag on the error is what makes the manager pass a null user.
    ASSERT_TRUE(RunUntil([&] { return !_provider->users.empty() && _provider->users.back() == "none"; }, 5s));
}

TEST_F(PushNotificationSessionTest, TheTokenIsSignalledAndNeverLogged) {
    // Also the engine's console, and through a whole session.
    test::SecretLogRecorder recorder;
    recorder.Watch("tok-SECRET-42");
    _provider->token = "tok-SECRET-42";
    std::vector<std::optional<std::string>> tokens;
    SignalDelegate<PushNotificationsNativeTokenAssigned> listener(
        [&](const PushNotificationsNativeTokenAssigned& signal) { tokens.push_back(signal.Token); });
    Signal<PushNotificationsNativeTokenAssigned>::AddListener(listener);
    _provider->OnNativePushTokenAssigned("tok-SECRET-42");
    Signal<PushNotificationsNativeTokenAssigned>::RemoveListener(listener);
    EXPECT_EQ(tokens, (std::vector<std::optional<std::string>>{"tok-SECRET-42"}));
    // A fragment is searched for, so a shortened token would be found too.
    for (const auto& line : _log)
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    EXPECT_EQ(_push->NativeDeviceToken(), "tok-SECRET-42");
    Connect();
    _push->RequestPushNotificationsPermissionAsync();
    _provider->answer(NativePermission::Authorized);
    _session->Disconnect();
    RunFrames(5);
    EXPECT_EQ(recorder.Violations(), std::vector<std::string>{});
}

class RecordingScheduler final : public IAppCommandScheduler {
public:
    void SetExecutor(std::shared_ptr<IAppCommandExecutor>) override {}
    void Start() override {}
    // Commands are recorded and not run, so a test sees which screen would open without opening
    // it.
    void Schedule(std::shared_ptr<IAppCommand> command) override { scheduled.push_back(std::move(command)); }
    std::vector<std::shared_ptr<IAppCommand>> scheduled;
};

TEST_F(PushNotificationSessionTest, TheProvidersEventsOpenScreensAndRaiseSignalsUntilTheUnload) {
    const auto scheduler = std::make_shared<RecordingScheduler>();
    DeepLinkProcessor::SetScheduler(scheduler);
    // A callback the manager attached when it was bound; fatal if empty, as it is called next.
    ASSERT_TRUE(_provider->OnNotification);
    _provider->OnNotification({{"crewId", "k1"}, {"postId", "p1"}});
    ASSERT_EQ(scheduler->scheduled.size(), 1u);
    EXPECT_EQ(CommandTypeName(*scheduler->scheduled[0]), "RouteToPost");
    _provider->OnNotification({{"title", "Hello"}});
    EXPECT_EQ(scheduler->scheduled.size(), 1u) << "nothing to open";
    _provider->OnPermissionChanged(true);
    EXPECT_EQ(_permissions, std::vector<bool>{true});

    // Unbinding unloads the provider and clears its three callbacks, so the provider, which the
    // test still holds, can no longer reach the module.
    _push->Unbind();
    EXPECT_EQ(_provider->unloaded, 1);
    EXPECT_FALSE(_provider->OnNotification);
    EXPECT_FALSE(_provider->OnPermissionChanged);
    EXPECT_FALSE(_provider->OnNativePushTokenAssigned);
    Connect();
    EXPECT_TRUE(_provider->users.empty()) << "the session signals are no longer heard";
    // The scheduler is static and would outlast this test; the module is bound again for TearDown.
    DeepLinkProcessor::SetScheduler(nullptr);
    _push = BindNow<PushNotificationManager>();
}

// Settings that hold the energy reminder's own setting, switched on.
class EnergySettingsTest : public PushNotificationSessionTest {
protected:
    // Used through SetUp, so the first fetch already holds events/energy-full.
    const char* FetchFixture() const override { return "settings_energy"; }
};

TEST_F(EnergySettingsTest, AKindIsScheduledAndShownOnlyAsTheSettingsAllow) {
    Connect();
    // Held first, so that each check below ends within the frames run.
    Await(_manager->LoadCachedNotificationSettingsAsync());
    Schedule("Your energy is full!");
    auto held = _service->Notifications();
    ASSERT_EQ(held.size(), 1u);
    // The id is the kind's number, which is why a second schedule of a kind replaces the first.
    EXPECT_EQ(held[0].Id, 0);
    EXPECT_EQ(LocalNotification::FromJson(held[0].IntentData),
              (LocalNotification{LocalNotifications::EnergyRefill, "Your energy is full!", std::nullopt,
                                 "quillmar://go.test/event-info"}));

    _manager->TogglePushEnabled(false);
    Schedule("Changed");
    held = _service->Notifications();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Text, "Your energy is full!") << "push off schedules nothing and leaves the earlier one";

    // Past 10:00, so the service fires. Showing in the app depends on the in-app switch alone;
    // push is still off here.
    _now = At(11);
    RunFrames(10);
    ASSERT_EQ(_triggered.size(), 1u) << "in-app is still on";
    EXPECT_EQ(_triggered[0].Message, "Your energy is full!");

    _manager->TogglePushEnabled(true);
    _manager->ToggleInAppEnabled(false);
    // The clock stands at 11:00, so the 10:00 fire time is already past and the notification is
    // due as soon as it is scheduled.
    Schedule("Again");
    _now = At(12);
    RunFrames(10);
    // The service delivered it; what the in-app switch holds back is the signal.
    EXPECT_EQ(_service->GetStatus(0), LocalNotificationService::Status::Delivered);
    EXPECT_EQ(_triggered.size(), 1u) << "in-app off raises nothing";

    _push->CancelScheduledNotification(LocalNotifications::EnergyRefill);
    EXPECT_EQ(_service->GetStatus(0), LocalNotificationService::Status::Delivered) << "only a scheduled one is cancelled";
}

TEST_F(EnergySettingsTest, AReminderScheduledBeforeARestartFiresInTheNextModule) {
    Connect();
    Await(_manager->LoadCachedNotificationSettingsAsync());
    Schedule("Your energy is almost full.");
    Schedule("Your energy is full!");
    ASSERT_EQ(_service->Notifications().size(), 1u) << "the kind's second schedule replaces its first";
    EXPECT_EQ(_service->Notifications()[0].Text, "Your energy is full!");

    // The module and the device's service end, as with the process; new
    // ones read the file again.
    _push->Unbind();
    _push.reset();
    _service = std::make_shared<LocalNotificationService>(_persistent.Path() / "local.json", [this] { return _now; });
    PushNotificationManager::SetLocalNotificationService(_service);
    _push = BindNow<PushNotificationManager>();
    ASSERT_EQ(_service->Notifications().size(), 1u);
    EXPECT_EQ(_service->GetStatus(0), LocalNotificationService::Status::Scheduled);

    _now = At(11);
    RunFrames(10);
    ASSERT_EQ(_triggered.size(), 1u);
    EXPECT_EQ(_triggered[0], (LocalNotification{LocalNotifications::EnergyRefill, "Your energy is full!", std::nullopt,
                                                "quillmar://go.test/event-info"}));
}

TEST_F(EnergySettingsTest, OnlyReadableNotificationsOfTheAppsChannelAreShown) {
    Connect();
    Await(_manager->LoadCachedNotificationSettingsAsync());
    const LocalNotification energy{LocalNotifications::EnergyRefill, "Your energy is full!", std::nullopt,
                                   std::nullopt};
    // Registered because Send throws for an unknown channel, and the case is about one that is
    // known but not the app's.
    _service->RegisterChannel({"other_channel", "Other", "Another app's", 3});
    struct Case {
        const char* what;
        const char* channel;
        std::string data;
        // The running total after the case, not its own share; 0, 0, 1 works because the shown one
        // comes last.
        std::size_t triggered;
    };
    const Case cases[] = {
        {"another channel", "other_channel", energy.ToJson(), 0},
        {"unreadable data", "quillmar_notification_channel", "{\"Message\": 3}", 0},
        {"the app's own", "quillmar_notification_channel", energy.ToJson(), 1},
    };
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalNotificationService::Notification notification;
        notification.Id = ++id;
        notification.ChannelId = c.channel;
        notification.Text = "text";
        notification.FireTime = At(10);
        notification.IntentData = c.data;
        _service->Send(notification);
        _now = At(10);
        RunFrames(10);
        // Delivered in all three cases: the service passes on foreign channels and unreadable data
        // alike, and the filtering is the manager's.
        EXPECT_EQ(_service->GetStatus(id), LocalNotificationService::Status::Delivered);
        ASSERT_EQ(_triggered.size(), c.triggered);
        // Set back so that the next notification is not yet due when it is sent.
        _now = At(9);
    }
    EXPECT_EQ(_triggered[0], energy);
}

TEST_F(PushNotificationSessionTest, AFailedProviderLoadFailsTheModulesLoad) {
    // SetUp bound a module that loaded well; it is detached before a second one takes the same
    // provider.
    _push->Unbind();
    _provider->failLoad = true;
    _push = engine::ScriptableObject::CreateInstance<PushNotificationManager>();
    auto load = _push->BindAsync(nullptr);
    ASSERT_TRUE(RunUntil([&] { return load.IsCompleted(); }));
    EXPECT_TRUE(load.IsFaulted());
    // The module stays bound, so its unbinding detaches it all the same.
}

TEST_F(PushNotificationSessionTest, AKindMissingFromTheSettingsIsNeverScheduledAndIsLogged) {
    Connect();
    Await(_manager->LoadCachedNotificationSettingsAsync());
    Schedule("Your energy is full!");
    EXPECT_TRUE(_service->Notifications().empty());
    EXPECT_NE(std::find(_log.begin(), _log.end(),
                        "PushNotificationManager.CheckLocalNotificationPermissions: Tried to verify permissions for "
                        "EnergyRefill with a server identifier events/energy-full that was not found in notification "
                        "settings."),
              _log.end());

    struct Case {
        std::string identifier;
        bool granted;
        bool expected;
    };
    // A setting counts only together with the system's permission: new-follower turns from true to
    // false with it. The missing identifier is last, because the check below reads the last log
    // line.
    for (const auto& c : {Case{"new-follower", true, true}, Case{"new-follower", false, false},
                          Case{"room-live", true, true}, Case{"missing", true, false}}) {
        _provider->granted = c.granted;
        EXPECT_EQ(Await(_push->CheckPushNotificationPermission(c.identifier)), c.expected) << c.identifier;
    }
    EXPECT_EQ(_log.back(),
              "PushNotificationManager.CheckPushNotificationPermission: Tried to verify permissions for missing that "
              "was not found in notification settings.");
}

// The player configures no provider: no push, and nothing is scheduled even
// where the settings would allow it.
class NoProviderTest : public NotificationSettingsSessionTest {
protected:
    const char* FetchFixture() const override { return "settings_energy"; }
    void SetUp() override {
        NotificationSettingsSessionTest::SetUp();
        Settings::SetShownPushNotificationsPrompt(false);
        _service = std::make_shared<LocalNotificationService>(_persistent.Path() / "local.json");
        PushNotificationManager::SetLocalNotificationService(_service);
        _push = BindNow<PushNotificationManager>();
        // A context that fails is reported on the engine's console.
        _sink = engine::Debug::AddSink([this](engine::LogType type, const std::string& line) {
            if (type == engine::LogType::Error || type == engine::LogType::Exception) {
                // The lock lets the sink be called from a thread other than the test's.
                std::lock_guard lock(_failuresMutex);
                _failures.push_back(line);
            }
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes before its members do.
        engine::Debug::RemoveSink(_sink);
        _push->Unbind();
        PushNotificationManager::SetLocalNotificationService(nullptr);
        NotificationSettingsSessionTest::TearDown();
    }

    std::shared_ptr<LocalNotificationService> _service;
    std::shared_ptr<PushNotificationManager> _push;
    int _sink = 0;
    std::mutex _failuresMutex;
    std::vector<std::string> _failures;
};

TEST_F(NoProviderTest, ThereIsNoPushAndNothingIsScheduled) {
    EXPECT_FALSE(_push->IsPermissionGranted());
    EXPECT_EQ(_push->GetNativePermission(), NativePermission::NotDetermined);
    EXPECT_EQ(_push->NativeDeviceToken(), std::nullopt);
    _push->RequestPushNotificationsPermissionAsync();
    EXPECT_TRUE(Settings::ShownPushNotificationsPrompt()) << "there is no prompt to show later";

    Connect();
    Await(_manager->LoadCachedNotificationSettingsAsync());
    EXPECT_FALSE(Await(_push->CheckPushNotificationPermission("events/energy-full")));
    _push->ScheduleNotification(LocalNotifications::EnergyRefill, "Your energy is full!",
                                {2026, 12, 28, 10, 0, 0, base::DateTimeKind::Utc}, std::nullopt, std::nullopt);
    _push->CancelScheduledNotification(LocalNotifications::EnergyRefill);
    RunFrames(10);
    EXPECT_TRUE(_service->Notifications().empty());
    EXPECT_TRUE(_service->Channels().empty());
    std::lock_guard lock(_failuresMutex);
    // front() is evaluated only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(_failures.empty()) << _failures.front();
}

}  // namespace
}  // namespace ql::Notifications
