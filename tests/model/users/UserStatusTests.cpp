// The signed-in user's relation to another user, read from the wire's
// status table: the user lands in the shared cache, the follow state comes
// from the flags in a fixed order, and only UpdateFollowState changes it
// afterwards.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/Exceptions.h"
#include "core/modules/ModuleInjector.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

using test::UserRecord;

// Everything defaults to false, so a case names only the flags it sets.
struct Flags {
    bool IsFollower = false;
    bool IsFollowing = false;
    bool IsBlocked = false;
    bool WaitingOnRequest = false;
    bool IsSpectating = false;
};

// The optional members turn into absent fields when unset, which is different from sending an
// empty string.
struct Room {
    std::string Id;
    std::optional<std::string> CodeName;
    std::optional<std::string> InstanceId;
};

// Builds a finished status buffer the way the wire carries it. The user and the room are written
// before the status table because FlatBuffers doesn't allow one table to be started inside
// another.
test::Buffer Status(const std::optional<UserRecord>& user, const Flags& flags,
                    const std::optional<Room>& room = std::nullopt) {
    flatbuffers::FlatBufferBuilder builder;
    // A default offset is null, and a null offset leaves the field out of the table. That is how a
    // status without a user or a room is made.
    flatbuffers::Offset<fbs::user::User> userTable;
    if (user)
        userTable = test::WriteUser(builder, *user);
    flatbuffers::Offset<fbs::room::RoomAddress> roomTable;
    if (room)
        roomTable = fbs::room::CreateRoomAddress(
            builder, builder.CreateString(room->Id), fbs::room::RoomType::ThreeD,
            room->CodeName ? builder.CreateString(*room->CodeName) : 0, builder.CreateString("Lobby"),
            room->InstanceId ? builder.CreateString(*room->InstanceId) : 0);
    builder.Finish(fbs::user::CreateUserStatus(builder, userTable, roomTable, flags.IsFollower, flags.IsFollowing,
                                               flags.IsBlocked, flags.WaitingOnRequest, flags.IsSpectating));
    // Copies the bytes out, since the builder frees its buffer when this function returns.
    return {std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize())};
}

class UserStatusTest : public test::UserTest {};

TEST_F(UserStatusTest, TheFollowStateIsTheFirstRelationThatApplies) {
    struct Case {
        Flags flags;
        UserFollowState expected;
    };
    // The cases pin the order: a waiting request comes before a block, a block before any
    // following, and both directions together make Friends. Blocked with waiting, for example,
    // gives Requested, while blocked with both follow flags gives Blocked. Spectating has no part
    // in it.
    const Case cases[] = {
        {{}, UserFollowState::None},
        {{.IsFollowing = true}, UserFollowState::Following},
        {{.IsFollower = true}, UserFollowState::Follower},
        {{.IsFollower = true, .IsFollowing = true}, UserFollowState::Friends},
        {{.IsFollower = true, .IsFollowing = true, .IsBlocked = true}, UserFollowState::Blocked},
        {{.IsFollowing = true, .IsBlocked = true}, UserFollowState::Blocked},
        {{.IsFollower = true, .IsFollowing = true, .WaitingOnRequest = true}, UserFollowState::Requested},
        {{.IsBlocked = true, .WaitingOnRequest = true}, UserFollowState::Requested},
        {{.IsSpectating = true}, UserFollowState::None},
    };
    for (const auto& c : cases) {
        const auto table = Status(UserRecord{.Id = test::IdOf(1)}, c.flags);
        const UserStatus status(table.As<fbs::user::UserStatus>());
        SCOPED_TRACE(testing::Message() << "follower " << c.flags.IsFollower << " following " << c.flags.IsFollowing
                                        << " blocked " << c.flags.IsBlocked << " waiting "
                                        << c.flags.WaitingOnRequest);
        EXPECT_EQ(status.FollowState(), c.expected);
        // The flags are reported as sent even where the state hides them: a blocked friend has the
        // state Blocked but still counts as follower and followed.
        EXPECT_EQ(status.IsFollower(), c.flags.IsFollower);
        EXPECT_EQ(status.IsFollowedByMe(), c.flags.IsFollowing);
        EXPECT_EQ(status.IsBlocked(), c.flags.IsBlocked);
        EXPECT_EQ(status.IsWaitingForRequest(), c.flags.WaitingOnRequest);
        EXPECT_EQ(status.IsSpectating(), c.flags.IsSpectating);
    }
}

TEST_F(UserStatusTest, TheUserIsTheCachedObjectUpdatedFromTheTable) {
    // Cached as "ann" first. The status then brings the same id with the name "anna", so reading
    // it has to update this object and not replace it.
    auto known = _manager->GetUser(test::UserTable({.Id = test::IdOf(3), .Name = "ann"}).As<fbs::user::User>());
    const auto table = Status(UserRecord{.Id = test::IdOf(3), .Name = "anna"}, {.IsFollowing = true});
    const UserStatus status(table.As<fbs::user::UserStatus>());
    EXPECT_EQ(status.GetUser(), known);
    EXPECT_EQ(known->Name(), "anna");
    // Exactly one property is reported, so fields that didn't change aren't announced along with
    // the name.
    EXPECT_EQ(Bits(*known), std::vector<UserProperty>{UserProperty::Name});

    const auto other = Status(UserRecord{.Id = test::IdOf(4)}, {});
    const UserStatus fresh(other.As<fbs::user::UserStatus>());
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_manager->TryGetUser(test::IdOf(4), cached));
    // Reading the status is enough to cache an unknown user, and both sides hold the same object.
    EXPECT_EQ(fresh.GetUser(), cached);
    EXPECT_TRUE(UpdatesOf(*cached).empty()) << "a user met for the first time raises nothing";
}

TEST_F(UserStatusTest, AStatusWithoutAUserStillDerivesItsState) {
    const auto table = Status(std::nullopt, {.IsFollower = true});
    const UserStatus status(table.As<fbs::user::UserStatus>());
    // The user is optional: the state comes from the flags alone, so a missing user gives null and
    // no exception.
    EXPECT_EQ(status.GetUser(), nullptr);
    EXPECT_EQ(status.FollowState(), UserFollowState::Follower);
}

TEST_F(UserStatusTest, NamingAUserNeedsTheLoadedManager) {
    // The manager is unbound first, then the test's own reference is dropped, then the injector is
    // reset, so that no manager is left to be found when the status is read.
    _manager->Unbind();
    _manager.reset();
    ModuleInjector::ResetForTests();
    const auto named = Status(UserRecord{.Id = test::IdOf(5)}, {});
    EXPECT_THROW(UserStatus{named.As<fbs::user::UserStatus>()}, base::InvalidOperationException);
    // Without a user there is nothing to put in the cache, so the manager isn't needed and the
    // same constructor succeeds.
    const auto anonymous = Status(std::nullopt, {.IsFollowing = true});
    EXPECT_EQ(UserStatus(anonymous.As<fbs::user::UserStatus>()).FollowState(), UserFollowState::Following);
}

TEST_F(UserStatusTest, TheActiveRoomBecomesAnAddressOnlyWhenSent) {
    const auto inRoom =
        Status(UserRecord{.Id = test::IdOf(6)}, {}, Room{.Id = "room-1", .CodeName = "plaza", .InstanceId = "i-2"});
    const UserStatus status(inRoom.As<fbs::user::UserStatus>());
    ASSERT_TRUE(status.ActiveRoomAddress());
    // With a code name present the address shows that as its value, while the room's id stays
    // available through RawRoomId().
    EXPECT_EQ(status.ActiveRoomAddress()->Value(), "plaza");
    EXPECT_TRUE(status.ActiveRoomAddress()->IsCodeName());
    EXPECT_EQ(status.ActiveRoomAddress()->RawRoomId(), "room-1");
    EXPECT_EQ(status.ActiveRoomAddress()->InstanceId(), "i-2");
    EXPECT_EQ(status.ActiveRoomAddress()->Name(), "Lobby");
    EXPECT_FALSE(status.ActiveRoomAddress()->DestinationId()) << "the status gives no destination";

    // The same user without a room table gives no address at all, rather than an empty one.
    const auto nowhere = Status(UserRecord{.Id = test::IdOf(6)}, {});
    EXPECT_FALSE(UserStatus(nowhere.As<fbs::user::UserStatus>()).ActiveRoomAddress());
}

TEST_F(UserStatusTest, UpdatingTheFollowStateLeavesTheFlags) {
    const auto table = Status(UserRecord{.Id = test::IdOf(7)}, {.IsFollowing = true});
    UserStatus status(table.As<fbs::user::UserStatus>());
    status.UpdateFollowState(UserFollowState::Friends);
    EXPECT_EQ(status.FollowState(), UserFollowState::Friends);
    // The state now says Friends while the flags still say followed only. The two are separate
    // once the status is built, so code that needs the current relation must not work it out from
    // the flags.
    EXPECT_FALSE(status.IsFollower());
    EXPECT_TRUE(status.IsFollowedByMe());

    // The flags now describe a follower who isn't followed back, which would give Follower if the
    // state were derived again. It stays Friends.
    status.SetIsFollower(true);
    status.SetIsFollowedByMe(false);
    EXPECT_EQ(status.FollowState(), UserFollowState::Friends) << "the setters derive nothing";
}

}  // namespace
}  // namespace ql
