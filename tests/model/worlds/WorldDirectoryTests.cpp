#include <gtest/gtest.h>

#include <chrono>
#include <exception>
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
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/UserManager.h"
#include "model/worlds/WorldDirectoryManager.h"
#include "model/worlds/WorldDirectorySignals.h"
#include "model/worlds/WorldInfo.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Socket_generated.h"
#include "protocol/World_generated.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace world_socket = fbs::networking::socket::world;
using Tag = world_socket::AnyClientContent;

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_WORLD_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Signed in against the loopback main server, which answers the world
// service by tag from the fixtures a test names.
class WorldDirectoryTest : public ::testing::Test {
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
        _session->SetRequestTimeout(2s);
        _users = BindNow<UserManager>();
        _worlds = BindNow<WorldDirectoryManager>();
        Signal<>::AddListener<FollowedWorldsUpdate>({this, &WorldDirectoryTest::OnFollowed});
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    void TearDown() override {
        Signal<>::RemoveListener<FollowedWorldsUpdate>({this, &WorldDirectoryTest::OnFollowed});
        _session->Disconnect();
        _worlds->Unbind();
        _users->Unbind();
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

    // Runs the call in a context of its own and waits for its end; the
    // failure, if any, is kept.
    template <class T>
    T Call(std::function<base::Task<T>(std::shared_ptr<AsyncContext>)> call) {
        auto result = std::make_shared<T>();
        bool done = false;
        Async::Run([&, result, call](std::shared_ptr<AsyncContext> ctx) -> base::Task<> {
            try {
                *result = co_await call(ctx);
            } catch (...) {
                _failure = std::current_exception();
            }
            done = true;
        });
        EXPECT_TRUE(RunUntil([&] { return done; }));
        return std::move(*result);
    }
    void CallVoid(std::function<base::Task<>(std::shared_ptr<AsyncContext>)> call) {
        Call<bool>([call](std::shared_ptr<AsyncContext> ctx) -> base::Task<bool> {
            co_await call(ctx);
            co_return true;
        });
    }

    void Answer(Tag tag, const std::string& fixture) {
        _server.React(socket::ClientServiceType::World, static_cast<uint8_t>(tag),
                      test::MainServer::Reaction::Answer(socket::ServerServiceType::World, Fixture(fixture)));
    }
    void Refuse(Tag tag) {
        test::MainServer::ErrorFields error;
        error.message = "The world is not available.";
        _server.React(socket::ClientServiceType::World, static_cast<uint8_t>(tag),
                      test::MainServer::Reaction::Error(error));
    }

    // The one request of the tag the server received.
    template <class Request>
    const Request* Sent(Tag tag) {
        _sent = _server.ReceivedOf(socket::ClientServiceType::World, static_cast<uint8_t>(tag));
        EXPECT_EQ(_sent.size(), 1u);
        if (_sent.empty())
            return nullptr;
        return flatbuffers::GetRoot<world_socket::ClientContent>(_sent[0].payload.data())->content_as<Request>();
    }

    void OnFollowed(const FollowedWorldsUpdate& signal) { _followed.push_back(signal); }

    test::TempDirectory _cache;
    test::TempDirectory _persistent;
    std::unique_ptr<engine::Engine> _engine;
    test::MainServer _server;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
    std::shared_ptr<UserManager> _users;
    std::shared_ptr<WorldDirectoryManager> _worlds;
    std::vector<test::MainServer::Received> _sent;
    std::vector<FollowedWorldsUpdate> _followed;
    std::exception_ptr _failure;
};

TEST_F(WorldDirectoryTest, TheFeaturedPageAsksTheServersPageSizeAndKeepsItsSections) {
    Answer(Tag::GetFeaturedWorldsRequest, "worlddir_featured_answer");
    const auto page = Call<WorldsPage>([&](auto ctx) { return _worlds->GetFeaturedWorldsAsync(ctx, 3); });
    ASSERT_FALSE(_failure);
    const auto* request = Sent<world_socket::GetFeaturedWorldsRequest>(Tag::GetFeaturedWorldsRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->page(), 3);
    EXPECT_EQ(request->page_size(), -1);
    ASSERT_EQ(page.Worlds.size(), 1u);
    EXPECT_EQ(page.Worlds[0]->Id(), "w-harbor");
    EXPECT_TRUE(page.HasMore);
    ASSERT_EQ(page.Sections.size(), 1u);
    EXPECT_EQ(page.Sections[0]->Id(), "top");
    ASSERT_EQ(page.Sections[0]->GetWorlds().size(), 1u);
    EXPECT_EQ(page.Sections[0]->GetWorlds()[0]->Id(), "w-cave");
}

TEST_F(WorldDirectoryTest, ASectionPageNamesItsSectionAndHasNoSections) {
    Answer(Tag::GetWorldsRequest, "worlddir_section_answer");
    const auto page = Call<WorldsPage>([&](auto ctx) { return _worlds->GetWorldsAsync(ctx, "new", 2, 7); });
    ASSERT_FALSE(_failure);
    const auto* request = Sent<world_socket::GetWorldsRequest>(Tag::GetWorldsRequest);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->section_id());
    EXPECT_EQ(request->section_id()->str(), "new");
    EXPECT_EQ(request->page(), 2);
    EXPECT_EQ(request->page_size(), 7);
    ASSERT_EQ(page.Worlds.size(), 2u);
    EXPECT_EQ(page.Worlds[1]->Id(), "w-plain");
    EXPECT_FALSE(page.HasMore);
    EXPECT_TRUE(page.Sections.empty());
}

// The follow is announced only once the server took it, with the direction
// asked; a refusal fails the call with the server's error and announces
// nothing.
TEST_F(WorldDirectoryTest, AFollowIsAnnouncedOnlyAfterTheServerAccepted) {
    Answer(Tag::FollowWorldRequest, "worlddir_follow_answer");
    Refuse(Tag::FollowWorldRequest);
    bool announcedBeforeAnswer = false;
    CallVoid([&](auto ctx) -> base::Task<> {
        auto task = _worlds->FollowWorldAsync(ctx, "w-harbor", false);
        announcedBeforeAnswer = !_followed.empty();
        co_await task;
    });
    ASSERT_FALSE(_failure);
    EXPECT_FALSE(announcedBeforeAnswer);
    const auto* request = Sent<world_socket::FollowWorldRequest>(Tag::FollowWorldRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id()->str(), "w-harbor");
    EXPECT_FALSE(request->follow());
    ASSERT_EQ(_followed.size(), 1u);
    EXPECT_EQ(_followed[0].WorldId, "w-harbor");
    EXPECT_FALSE(_followed[0].Followed);

    CallVoid([&](auto ctx) { return _worlds->FollowWorldAsync(ctx, "w-cave", true); });
    EXPECT_TRUE(_failure);
    EXPECT_EQ(_followed.size(), 1u);
    EXPECT_EQ(_server.ReceivedOf(socket::ClientServiceType::World, static_cast<uint8_t>(Tag::FollowWorldRequest)).size(),
              2u);
}

TEST_F(WorldDirectoryTest, ALikeSendsTheRatingAndAnnouncesNothing) {
    Answer(Tag::LikeWorldRequest, "worlddir_like_answer");
    CallVoid([&](auto ctx) { return _worlds->LikeWorldAsync(ctx, "w-harbor", fbs::world::LikeStatus::Disliked); });
    ASSERT_FALSE(_failure);
    const auto* request = Sent<world_socket::LikeWorldRequest>(Tag::LikeWorldRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id()->str(), "w-harbor");
    EXPECT_EQ(request->status(), fbs::world::LikeStatus::Disliked);
    EXPECT_TRUE(_followed.empty());
}

}  // namespace
}  // namespace ql
