// A user's creations asked of the user service of the loopback main server:
// the request, and the designed items and world row read from its answer.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "model/users/UserDesignedItems.h"
#include "model/users/UserManager.h"
#include "model/worlds/UserCreations.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldPages.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "protocol/World_generated.h"

// The signed-in fixture reads its session fixtures from the users suite's
// folder; this suite names none of them.
#ifndef QL_USER_FIXTURES_DIR
#define QL_USER_FIXTURES_DIR QL_WORLD_FIXTURES_DIR
#endif
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;

// The loopback server is addressed by service and a one-byte tag, so the request's union value is
// narrowed to uint8_t. Taking it from the generated traits ties it to the request type, and the
// same tag serves both to answer and to look up what arrived.
constexpr auto kCreationsTag =
    static_cast<uint8_t>(user_socket::AnyClientContentTraits<user_socket::GetUserCreationsRequest>::enum_value);

class UserCreationsTest : public test::SignedInTest {
protected:
    // The base is set up first because the managers bind on top of it. The text database and the
    // language are in place before the localization manager binds, and English is fixed because a
    // test compares the row's title with an English word.
    void SetUp() override {
        SignedInTest::SetUp();
        LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
        Settings::SetLanguage("en");
        _localization = BindNow<LocalizationManager>();
        _users = BindNow<UserManager>();
    }
    // Unbinds in the reverse of the binding order. The database and the language are set through
    // static calls, not held by the fixture, so both are put back to none for whatever test runs
    // next.
    void UnbindOwn() override {
        _users->Unbind();
        _localization->Unbind();
        LocalizationManager::SetDatabase(nullptr);
        Settings::SetLanguage(std::nullopt);
    }

    // The name is completed with a prefix, so "creations" reads the fixture "requests_creations".
    // Tests that call this twice rely on the answers being used in the order they were added, one
    // for each request.
    void AnswerWith(const std::string& fixture) {
        _server.React(socket::ClientServiceType::User, kCreationsTag,
                      test::MainServer::Reaction::Answer(socket::ServerServiceType::User,
                                                         test::UserFixtureBytes("requests_" + fixture)));
    }
    // Runs the loop until the task ends, then hands back the task rather than its value, so a
    // failure is thrown at the caller's Result(), where EXPECT_THROW can catch it.
    base::Task<std::shared_ptr<UserCreations>> Fetch(std::string userId) {
        auto task = _users->FetchUserCreationsAsync(nullptr, std::move(userId));
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }

    std::shared_ptr<LocalizationManager> _localization;
    std::shared_ptr<UserManager> _users;
};

TEST_F(UserCreationsTest, TheUsersItemsAndWorldsComeBackAsOnePagedRow) {
    AnswerWith("creations");
    Connect();
    const auto creations = Fetch("user-12").Result();

    const auto sent = _server.ReceivedOf(socket::ClientServiceType::User, kCreationsTag);
    ASSERT_EQ(sent.size(), 1u);
    // The decoded request points into the payload held by sent, so sent must stay alive while the
    // fields are read.
    const auto* request =
        flatbuffers::GetRoot<user_socket::ClientContent>(sent[0].payload.data())->content_as_GetUserCreationsRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->user_id()->str(), "user-12");

    ASSERT_TRUE(creations);
    ASSERT_TRUE(creations->DesignedItems());
    ASSERT_EQ(creations->DesignedItems()->Items().size(), 1u);
    EXPECT_EQ(creations->DesignedItems()->Items()[0].Amount, 3);
    EXPECT_FALSE(creations->DesignedItems()->Items()[0].IsWon);
    EXPECT_TRUE(creations->DesignedItems()->HasMore());

    const auto& worlds = creations->CreatedWorlds();
    ASSERT_TRUE(worlds);
    EXPECT_EQ(worlds->Id(), "creations");
    EXPECT_EQ(worlds->Title(), "Worlds");
    EXPECT_EQ(worlds->Subtitle(), "");
    EXPECT_EQ(worlds->GetType(), fbs::world::WorldSectionType::HorizontalPages);
    // The row carries its own "more" flag, apart from that of the designed items above.
    EXPECT_TRUE(worlds->HasMore());
    ASSERT_EQ(worlds->GetWorlds().size(), 2u);
    EXPECT_EQ(worlds->GetWorlds()[0]->Name(), "Harbour");
    EXPECT_EQ(worlds->GetWorlds()[1]->Name(), "Maze");
}

TEST_F(UserCreationsTest, WorldsAreNoneOnlyWhenTheAnswerHasNoWorldsPart) {
    AnswerWith("creations_no_worlds");
    AnswerWith("creations_empty_worlds");
    Connect();
    // The first fetch takes the answer with no worlds part and the second the one with an empty
    // part, following the order they were added above.
    const auto without = Fetch("user-12").Result();
    const auto empty = Fetch("user-12").Result();

    EXPECT_FALSE(without->CreatedWorlds());
    EXPECT_TRUE(without->DesignedItems()->Items().empty());
    EXPECT_FALSE(without->DesignedItems()->HasMore());
    ASSERT_TRUE(empty->CreatedWorlds()) << "an empty worlds part is still a row";
    EXPECT_TRUE(empty->CreatedWorlds()->GetWorlds().empty());
    EXPECT_FALSE(empty->CreatedWorlds()->HasMore());
}

// The answer does arrive in both cases; the failure comes from reading it. Both give the same
// exception type, so the trailing text tells which of the two answers was accepted by mistake.
TEST_F(UserCreationsTest, AnAnswerWithoutItsItemsOrItsRoomsFailsTheRequest) {
    AnswerWith("creations_no_rooms");
    AnswerWith("creations_no_items");
    Connect();
    EXPECT_THROW(Fetch("user-12").Result(), base::InvalidOperationException) << "no rooms";
    EXPECT_THROW(Fetch("user-12").Result(), base::InvalidOperationException) << "no designed items";
}

}  // namespace
}  // namespace ql
