// The user manager over the real session, signed in against the loopback
// main server: the session's metadata sets the signed-in user, and a name
// that no cached user carries exactly is asked of the user service.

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
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/UserManager.h"
#include "social/crews/Crew.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/users/UserFixture.h"
#include "tests/model/users/SignedInFixture.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;

// Reads the whole fixture as raw bytes. A file that can't be opened gives an empty vector and no
// error, so a wrong name shows up only later, as an answer or metadata without content.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_USER_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The union tag picks out one kind of message of the user service. The same value registers the
// answer and filters the received log, so the counts below see profile requests and nothing else.
constexpr auto kProfileTag = static_cast<uint8_t>(user_socket::AnyClientContent::GetUserProfileRequest);

// SetUp prepares the manager and the metadata but doesn't connect. Each test calls Connect()
// itself, after registering the reactions it needs.
class UserSessionTest : public test::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        _users = BindNow<UserManager>();

        // Has to be in place before Connect(), because the signed-in user, the crew and the rank
        // are taken from this metadata as the session comes up.
        test::MainServer::SessionParts parts;
        parts.user = Fixture("session_user");
        parts.crew = Fixture("session_crew");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
    }

    void UnbindOwn() override { _users->Unbind(); }

    // Runs the lookup to its end on the frames.
    std::shared_ptr<User> LookUp(const std::string& name) {
        // A failed lookup throws from Result(). The completion check is an EXPECT because gtest's
        // fatal assertions work only in functions returning void.
        auto task = _users->GetUserByNameAsync(nullptr, name);
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }

    std::shared_ptr<UserManager> _users;
};

TEST_F(UserSessionTest, TheSessionsMetadataSignsTheUserInWithCrewAndRegistration) {
    Connect();
    ASSERT_TRUE(_users->HasLocalUser());
    // Id, name, privilege and crew rank are values stored in the binary fixtures, so a regenerated
    // fixture has to keep them or these expectations change with it.
    const auto local = _users->LocalUser();
    EXPECT_EQ(local->Id(), "5f0000000000000000000001");
    EXPECT_EQ(local->DisplayName(), "Ann");
    EXPECT_TRUE(local->IsSubscriber());
    EXPECT_EQ(local->GetPrivilege(), fbs::user::Privilege::Verified);
    EXPECT_TRUE(_users->IsAdult());
    EXPECT_EQ(local->GetCrewRank(), fbs::crew::CrewRank::Founder);
    // Stops the test here if no crew arrived, since the next lines dereference it.
    ASSERT_TRUE(local->GetCrew());
    EXPECT_EQ(local->GetCrew()->Id(), "crew-7");
    EXPECT_FALSE(local->GetCrew()->IsPublic());
    ASSERT_TRUE(_users->GetRegistrationStatus());
    EXPECT_TRUE(_users->GetRegistrationStatus()->HasRegistration());
    EXPECT_FALSE(_users->IsPhoneNumberRegistered());
    EXPECT_TRUE(_users->GetRegistrationOptions().ShowSecureYourAccount);
}

TEST_F(UserSessionTest, ANameIsFoundInTheCacheOnlyWhenItMatchesExactly) {
    // Answers a profile request with a user whose id ends in 2. The user cached below has an id
    // ending in 9, so the two can't merge into one cache entry.
    _server.React(socket::ClientServiceType::User, kProfileTag,
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("profile_bea")));
    Connect();
    auto cached = _users->GetUser(test::UserTable({.Id = "5f0000000000000000000009", .Name = "bea"})
                                      .As<fbs::user::User>());

    EXPECT_EQ(LookUp("bea"), cached) << "the exact name needs no request";
    // Checked before the next lookup because the log keeps growing: it is empty here and must hold
    // exactly one request afterwards.
    EXPECT_TRUE(_server.ReceivedOf(socket::ClientServiceType::User, kProfileTag).empty());

    const auto found = LookUp("Bea");
    ASSERT_TRUE(found);
    EXPECT_NE(found, cached) << "another letter case is another name";
    EXPECT_EQ(found->Id(), "5f0000000000000000000002");
    EXPECT_EQ(found->DisplayName(), "Bea B");
    // Kept in a named copy because the flatbuffers pointers read below point straight into its
    // payload.
    const auto asked = _server.ReceivedOf(socket::ClientServiceType::User, kProfileTag);
    ASSERT_EQ(asked.size(), 1u);
    const auto* content = flatbuffers::GetRoot<user_socket::ClientContent>(asked[0].payload.data());
    const auto* request = content->content_as_GetUserProfileRequest();
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->username());
    EXPECT_EQ(request->username()->str(), "Bea");
    // A lookup by name leaves the id field out altogether, so the accessor returns null.
    EXPECT_FALSE(request->user_id());

    std::shared_ptr<User> inCache;
    ASSERT_TRUE(_users->TryGetUser(found->Id(), inCache));
    EXPECT_EQ(inCache, found);
    EXPECT_EQ(LookUp("Bea"), found) << "now cached under its exact name";
    // Still one request after two lookups of "Bea": the second was served from the cache.
    EXPECT_EQ(_server.ReceivedOf(socket::ClientServiceType::User, kProfileTag).size(), 1u);
}

TEST_F(UserSessionTest, AProfileWithoutItsUserFailsTheLookup) {
    _server.React(socket::ClientServiceType::User, kProfileTag,
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("profile_empty")));
    Connect();
    auto task = _users->GetUserByNameAsync(nullptr, "nobody");
    // ASSERT, so that Result() is never read from a task that hasn't finished.
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    // The failure is held by the task and surfaces when its result is read, not when the lookup is
    // started.
    EXPECT_THROW(task.Result(), base::InvalidOperationException);
}

}  // namespace
}  // namespace ql
