// Profiles: the model read from the wire's profile table, and the profile
// requests over the real session against the loopback main server (what
// each request writes, and what the answer changes in the shared cache).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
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
#include "model/items/ProfileBackground.h"
#include "model/users/MiniProfile.h"
#include "model/users/Pose.h"
#include "model/users/ProfileSettings.h"
#include "model/users/UserManager.h"
#include "model/users/UserProfile.h"
#include "model/users/UserSignals.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "social/crews/Crew.h"
#include "tests/model/users/SignedInFixture.h"
#include "tests/model/users/UserFixture.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using test::UserRecord;
namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;

// The profile fields the tests vary.
struct ProfileRecord {
    // An empty optional writes a status that has no user. That is a different case from WithStatus
    // = false, where the status itself is missing: the model accepts the first and throws on the
    // second.
    std::optional<UserRecord> User = UserRecord{.Id = test::IdOf(1)};
    bool WithStatus = true;
    bool IsFollowing = false;
    // The raw wire count, which includes the user themselves, so a test that sets 5 here must
    // expect FollowerCount() to be 4.
    uint32_t Followers = 0;
    uint32_t Following = 0;
    uint32_t Friends = 0;
    // Seconds since the Unix epoch, in UTC.
    int64_t JoinedAt = 0;
    bool WithCrew = false;
    bool WithPose = false;
    std::vector<std::pair<fbs::user::SocialLinkType, std::string>> Links;
};

// Returns the offset without finishing the buffer, so the same table can be the root of its own
// buffer (ProfileTable) or a child of a response (the session tests). Whatever the profile refers
// to has to be complete before ProfileBuilder opens, because flatbuffers cannot start a string,
// vector or table while another table is being built.
flatbuffers::Offset<fbs::user::Profile> WriteProfile(flatbuffers::FlatBufferBuilder& builder,
                                                     const ProfileRecord& record) {
    // A default offset is null, and adding a null offset leaves the field out of the table, so the
    // reader sees nullptr. The parts switched off in the record rely on this here and for the
    // user, crew and pose below.
    flatbuffers::Offset<fbs::user::UserStatus> status;
    if (record.WithStatus) {
        flatbuffers::Offset<fbs::user::User> user;
        if (record.User)
            user = test::WriteUser(builder, *record.User);
        // With the flag before it fixed at false, IsFollowing = true reads back as
        // UserFollowState::Following. The mini profile test passes true for both flags and gets
        // Friends.
        status = fbs::user::CreateUserStatus(builder, user, 0, false, record.IsFollowing);
    }
    flatbuffers::Offset<fbs::crew::Crew> crew;
    if (record.WithCrew)
        crew = fbs::crew::CreateCrew(builder, builder.CreateString("crew-3"), builder.CreateString("Owls"));
    flatbuffers::Offset<fbs::user::Pose> pose;
    if (record.WithPose)
        pose = fbs::user::CreatePose(builder, builder.CreateString("wave"), 0.5f,
                                     fbs::geometry::IsoDirection::BackLeft);
    // Each value string is created before its SocialLink table, and the vector of offsets comes
    // last. The order of the record's links is the order on the wire.
    std::vector<flatbuffers::Offset<fbs::user::SocialLink>> links;
    for (const auto& [type, value] : record.Links)
        links.push_back(fbs::user::CreateSocialLink(builder, type, builder.CreateString(value)));
    // No links means no vector at all rather than an empty one, so the default record also covers
    // a profile whose links field is absent.
    const auto linkVector = record.Links.empty() ? 0 : builder.CreateVector(links);
    const auto bio = builder.CreateString("hi there");
    const auto country = builder.CreateString("SE");
    const auto language = builder.CreateString("sv");
    // From here to Finish only scalars and finished offsets may be added. A CreateString between
    // these calls would trip the flatbuffers nesting assertion.
    fbs::user::ProfileBuilder profile(builder);
    profile.add_user_status(status);
    profile.add_bio(bio);
    // A scalar equal to its schema default is not stored, but the reader then returns that
    // default, so a count reads back the same either way.
    profile.add_num_friends(record.Friends);
    profile.add_num_followers(record.Followers);
    profile.add_num_following(record.Following);
    profile.add_crew(crew);
    profile.add_joined_at(record.JoinedAt);
    profile.add_hide_newsfeed(true);
    // The two privacy settings get different values, Friends here and Nobody for the room, so a
    // model that swapped them would fail the field test. That test expects these fixed values, so
    // change both together.
    profile.add_online_privacy(fbs::user::PrivacySetting::Friends);
    profile.add_current_room_privacy(fbs::user::PrivacySetting::Nobody);
    profile.add_hide_country(true);
    profile.add_country_code(country);
    profile.add_pose(pose);
    profile.add_is_deactivated(false);
    profile.add_social_links(linkVector);
    profile.add_hide_wishlist(true);
    profile.add_bio_language(language);
    return profile.Finish();
}

// The finished bytes are copied out because the builder owns its buffer and frees it on return.
test::Buffer ProfileTable(const ProfileRecord& record) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(WriteProfile(builder, record));
    return {std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize())};
}

// Builds UserProfile straight from a table, with no session. The manager from UserTest is still
// needed, because reading a status puts its user into the shared cache that the tests look up.
class UserProfileModelTest : public test::UserTest {
protected:
    // The buffer dies when this returns, while the tests go on reading the profile. UserProfile
    // therefore has to copy what it keeps; a string pointer left into the table would dangle.
    std::unique_ptr<UserProfile> Read(const ProfileRecord& record) {
        const auto table = ProfileTable(record);
        return std::make_unique<UserProfile>(table.As<fbs::user::Profile>());
    }
};

TEST_F(UserProfileModelTest, TheServerCountsTheUserAmongTheirFollowers) {
    // The shown count is the wire count less one, but not below zero: 0 stays 0 instead of
    // becoming -1, 1 gives 0, and 5 gives 4.
    const std::pair<uint32_t, int32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {5, 4}};
    for (const auto& [followers, shown] : cases)
        EXPECT_EQ(Read({.Followers = followers})->FollowerCount(), shown) << followers;
    // Only the follower count is lowered. The following and friend counts come through as written,
    // 7 and 3.
    const auto profile = Read({.Followers = 9, .Following = 7, .Friends = 3});
    EXPECT_EQ(profile->FollowingCount(), 7);
    EXPECT_EQ(profile->FriendCount(), 3);
}

TEST_F(UserProfileModelTest, TheFieldsAreCopiedAndTheUserLandsInTheCache) {
    const auto profile = Read({.User = UserRecord{.Id = test::IdOf(2), .Name = "bea"},
                               .IsFollowing = true,
                               .JoinedAt = 1'700'000'000,
                               .WithCrew = true,
                               .WithPose = true,
                               .Links = {{fbs::user::SocialLinkType::Discord, "bea#1"},
                                         {fbs::user::SocialLinkType::Instagram, "bea.b"}}});
    // Nothing in this test but Read hands user 2 to the manager, so finding it here shows that
    // building the profile filled the cache. The status must then hold that very object, not an
    // equal copy.
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_manager->TryGetUser(test::IdOf(2), cached));
    EXPECT_EQ(profile->Status()->GetUser(), cached);
    EXPECT_EQ(profile->Status()->FollowState(), UserFollowState::Following);
    EXPECT_TRUE(profile->IsFollowing());
    EXPECT_EQ(profile->Bio(), "hi there");
    EXPECT_EQ(profile->CountryCode(), "SE");
    EXPECT_EQ(profile->BioLanguage(), "sv");
    EXPECT_TRUE(profile->HideNewsfeed());
    EXPECT_EQ(profile->OnlinePrivacy(), fbs::user::PrivacySetting::Friends);
    EXPECT_EQ(profile->RoomPrivacy(), fbs::user::PrivacySetting::Nobody);
    EXPECT_TRUE(profile->HideCountry());
    EXPECT_TRUE(profile->HideWishlist());
    EXPECT_FALSE(profile->IsDeactivated());
    ASSERT_TRUE(profile->HasCrew());
    EXPECT_EQ(profile->GetCrew()->Name(), "Owls");
    ASSERT_TRUE(profile->GetPose());
    EXPECT_EQ(profile->GetPose()->AnimationId(), "wave");
    EXPECT_EQ(profile->GetPose()->FaceDirection(), fbs::geometry::IsoDirection::BackLeft);
    // An ASSERT, because the lines below index into the list. The links keep their wire order,
    // Discord first and Instagram second.
    ASSERT_EQ(profile->SocialLinks().size(), 2u);
    EXPECT_EQ(profile->SocialLinks()[0].GetType(), fbs::user::SocialLinkType::Discord);
    EXPECT_EQ(profile->SocialLinks()[1].Value(), "bea.b");
    // The expected time starts from the same seconds as UTC and is then converted as the model
    // does it, so the comparison holds in whatever time zone the test runs.
    const auto expected = base::DateTime::FromTimePoint(
        std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)), base::DateTimeKind::Utc);
    EXPECT_EQ(profile->JoinedAt(), expected.ToLocalTime());
    EXPECT_EQ(profile->JoinedAt().Kind(), base::DateTimeKind::Local);
}

TEST_F(UserProfileModelTest, JoinedAtZeroIsTheEpochInLocalTimeAndAbsentPartsStayNone) {
    // The default record writes joined_at as 0 and leaves out crew, pose and links. Zero is an
    // ordinary time here, not a mark for a missing one, and the absent link vector reads as an
    // empty list.
    const auto profile = Read({});
    EXPECT_EQ(profile->JoinedAt(),
              base::DateTime(1970, 1, 1, 0, 0, 0, base::DateTimeKind::Utc).ToLocalTime());
    EXPECT_FALSE(profile->HasCrew());
    EXPECT_FALSE(profile->GetPose());
    EXPECT_TRUE(profile->SocialLinks().empty());
}

TEST_F(UserProfileModelTest, AProfileWithoutItsStatusIsRefused) {
    // Without a status table the constructor throws. With a status that only lacks its user it
    // succeeds, and GetUser() returns null, so callers have to allow for that.
    EXPECT_THROW(Read({.WithStatus = false}), base::InvalidOperationException);
    const auto anonymous = Read({.User = std::nullopt});
    EXPECT_EQ(anonymous->Status()->GetUser(), nullptr);
}

// Reads the file byte for byte: binary mode prevents newline translation, and istreambuf_iterator
// does not skip whitespace. A file that cannot be opened gives an empty vector and no error here,
// so a wrong name shows up only later, in the test that uses the bytes.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_USER_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Signed in against the loopback main server, which answers the profile
// requests with the buffers a test hands it.
class UserProfileSessionTest : public test::SignedInTest {
protected:
    // The order matters. The base sets up first, then the manager is bound and the listener added,
    // and the metadata is handed to the server before Connect() so that the session starts with
    // this user and crew. Updates announced while connecting are recorded too.
    void SetUp() override {
        SignedInTest::SetUp();
        _users = BindNow<UserManager>();
        Signal<>::AddListener<UserUpdated>({this, &UserProfileSessionTest::OnUpdated});
        test::MainServer::SessionParts parts;
        parts.user = Fixture("session_user");
        parts.crew = Fixture("session_crew");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        Connect();
    }

    void TearDown() override {
        // The listener holds a plain pointer to this fixture, so it is removed before the base
        // tears down, with the same object and method pair that was added.
        Signal<>::RemoveListener<UserUpdated>({this, &UserProfileSessionTest::OnUpdated});
        SignedInTest::TearDown();
    }

    void UnbindOwn() override { _users->Unbind(); }

    template <class T>
    T Await(base::Task<T> task) {
        // Drives the loop until the task ends. EXPECT is used because gtest's ASSERT macros return
        // void and do not compile in a function that returns a value. Result() then yields the
        // value or rethrows the task's exception, which the EXPECT_THROW tests depend on.
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }

    // Answers every request of the tag with a user-service content.
    template <class Make>
    void Answer(user_socket::AnyClientContent tag, user_socket::AnyServerContent type, Make make) {
        // The make callback writes the response table into this builder and returns its offset.
        // Union() drops the table's type, so the type argument must name the same response that
        // make wrote, or the client would read the bytes as another table.
        flatbuffers::FlatBufferBuilder builder;
        const auto content = make(builder);
        builder.Finish(user_socket::CreateServerContent(builder, type, content.Union()));
        // The bytes are copied into the reaction since the builder ends with this call. Tests
        // register the answer before they send the request it belongs to.
        _server.React(socket::ClientServiceType::User, static_cast<uint8_t>(tag),
                      test::MainServer::Reaction::Answer(
                          socket::ServerServiceType::User,
                          std::vector<uint8_t>(builder.GetBufferPointer(),
                                               builder.GetBufferPointer() + builder.GetSize())));
    }

    // The one request of the tag the server received.
    template <class Request>
    const Request* Sent(user_socket::AnyClientContent tag) {
        // The records are kept in a member because the returned pointer points into their payload.
        // It stays valid until the next Sent() call replaces them, so finish with one request
        // before asking for another.
        _sent = _server.ReceivedOf(socket::ClientServiceType::User, static_cast<uint8_t>(tag));
        EXPECT_EQ(_sent.size(), 1u);
        if (_sent.empty())
            return nullptr;
        // content_as checks the union's type and gives null when the content is some other
        // request, so callers assert the pointer before using it.
        return flatbuffers::GetRoot<user_socket::ClientContent>(_sent[0].payload.data())
            ->content_as<Request>();
    }

    // Adds one entry to both lists per signal, so index i in one belongs to index i in the other.
    void OnUpdated(const UserUpdated& signal) {
        _announced.push_back({signal.User.get(), signal.Properties});
        // Records whether the watched task had already finished when the signal came. Without a
        // check in _done the entry is false.
        _doneAtAnnouncement.push_back(_done && _done());
    }

    std::shared_ptr<UserManager> _users;
    std::vector<test::MainServer::Received> _sent;
    // The pointers serve only to compare identity. They do not keep the users alive.
    std::vector<std::pair<User*, UserProperty>> _announced;
    std::vector<bool> _doneAtAnnouncement;
    // A test sets this to a lambda over its own local task, so it has to be cleared before that
    // task goes out of scope.
    std::function<bool()> _done;
};

using Tag = user_socket::AnyClientContent;
using Type = user_socket::AnyServerContent;

TEST_F(UserProfileSessionTest, TheGivenUserAnnouncesTheChangedNameBeforeTheProfileArrives) {
    Answer(Tag::GetUserProfileRequest, Type::GetUserProfileResponse, [](flatbuffers::FlatBufferBuilder& b) {
        const auto profile = WriteProfile(b, {.User = UserRecord{.Id = test::IdOf(4), .Name = "newname"},
                                              .IsFollowing = true,
                                              .Followers = 5});
        return user_socket::CreateGetUserProfileResponse(b, profile);
    });
    // Not the cached object: a user made from an id for the request.
    const auto given = std::make_shared<User>(test::IdOf(4), std::string("oldname"));
    // The cache holds its own object for the same id, separate from the given one. Both start as
    // "oldname", so the answer has to change two objects.
    const auto cached =
        _users->GetUser(test::UserTable({.Id = test::IdOf(4), .Name = "oldname"}).As<fbs::user::User>());
    // Filling the cache and connecting may already have announced updates. Clearing both lists
    // makes entry 0 the first announcement of the request itself.
    _announced.clear();
    _doneAtAnnouncement.clear();

    // The task is kept here instead of being passed to Await, because _done must be able to look
    // at it while it is still running.
    auto task = _users->GetUserProfileAsync(nullptr, given);
    _done = [&] { return task.IsCompleted(); };
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    // The lambda refers to the local task, so it is dropped before the test returns and a later
    // signal could call it.
    _done = nullptr;
    const auto profile = task.Result();
    ASSERT_TRUE(profile);
    EXPECT_EQ(given->Name(), "newname");
    EXPECT_EQ(cached->Name(), "newname");
    EXPECT_EQ(profile->Status()->GetUser(), cached) << "the profile holds the cached user";
    // The wire says 5 followers, including the user, so 4 are shown.
    EXPECT_EQ(profile->FollowerCount(), 4);
    ASSERT_FALSE(_announced.empty());
    // The first announcement carries the caller's object rather than the cached one, so a listener
    // that holds the given user hears of its new name.
    EXPECT_EQ(_announced[0].first, given.get());
    // Properties is a set of flags. Masking out Name lets the test pass when other properties are
    // announced in the same signal.
    EXPECT_TRUE((_announced[0].second & UserProperty::Name) == UserProperty::Name);
    ASSERT_EQ(_doneAtAnnouncement.size(), _announced.size());
    // Listeners see the new name before code waiting on the task resumes. Completing the task
    // first would turn this entry true.
    EXPECT_FALSE(_doneAtAnnouncement[0]) << "announced before the task completes";

    const auto* request = Sent<user_socket::GetUserProfileRequest>(Tag::GetUserProfileRequest);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->user_id());
    // The id is the only key written. The username stays absent even though the given user has a
    // name.
    EXPECT_EQ(request->user_id()->str(), test::IdOf(4));
    EXPECT_FALSE(request->username());
}

TEST_F(UserProfileSessionTest, TheProfileReadsAskByExactlyOneKeyAndNeedTheProfile) {
    Answer(Tag::GetUserProfileRequest, Type::GetUserProfileResponse,
           [](flatbuffers::FlatBufferBuilder& b) { return user_socket::CreateGetUserProfileResponse(b); });
    // The answer carries no profile, which fails the read instead of returning null.
    EXPECT_THROW(Await(_users->GetUserProfileByNameAsync(nullptr, "Bea")), base::InvalidOperationException);
    // Must come before the second read below: Sent() expects exactly one request of the tag, and
    // by then the server would have recorded two.
    const auto* request = Sent<user_socket::GetUserProfileRequest>(Tag::GetUserProfileRequest);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->username());
    EXPECT_EQ(request->username()->str(), "Bea");
    EXPECT_FALSE(request->user_id());

    const auto given =
        _users->GetUser(test::UserTable({.Id = test::IdOf(5), .Name = "cy"}).As<fbs::user::User>());
    // Drops whatever caching the user announced, so the empty list below speaks for the failed
    // request alone.
    _announced.clear();
    EXPECT_THROW(Await(_users->GetUserProfileAsync(nullptr, given)), base::InvalidOperationException);
    // A failed read leaves the given user untouched: nothing is announced and the name stays "cy".
    EXPECT_TRUE(_announced.empty());
    EXPECT_EQ(given->Name(), "cy");
}

TEST_F(UserProfileSessionTest, AnUpdateWithoutPoseWritesNoPoseAndAnEmptyLinkVector) {
    Answer(Tag::UpdateProfileRequest, Type::UpdateProfileResponse,
           [](flatbuffers::FlatBufferBuilder& b) { return user_socket::CreateUpdateProfileResponse(b); });
    const auto settings = ProfileSettings()
                              .UpdateBio(std::string("new bio"))
                              .UpdateDisplayName(std::string("Ann A"))
                              .UpdateRoomPrivacy(fbs::user::PrivacySetting::Friends)
                              .UpdateHideWishlist(false)
                              .UpdateHideQuillmarPlusBadge(true);
    // Unlike the profile reads, which throw, an update accepts an answer without a profile and
    // returns null. Callers have to check the result.
    EXPECT_EQ(Await(_users->UpdateProfile(nullptr, settings, std::nullopt)), nullptr)
        << "an answer without a profile gives none";
    const auto* request = Sent<user_socket::UpdateProfileRequest>(Tag::UpdateProfileRequest);
    ASSERT_TRUE(request);
    // The missing pose leaves the field out, while the missing links still go out as a vector of
    // size 0. The two kinds of absence are written differently on purpose of the request's form,
    // so both are checked.
    EXPECT_FALSE(request->pose());
    ASSERT_TRUE(request->social_links()) << "written also when empty";
    EXPECT_EQ(request->social_links()->size(), 0u);
    EXPECT_EQ(request->bio()->str(), "new bio");
    EXPECT_EQ(request->display_name()->str(), "Ann A");
    EXPECT_EQ(request->current_room_privacy(), fbs::user::PrivacySetting::Friends);
    // Not set above, so this is the value the server reads for an untouched online privacy:
    // Everyone.
    EXPECT_EQ(request->online_privacy(), fbs::user::PrivacySetting::Everyone);
    EXPECT_FALSE(request->hide_wishlist());
}

TEST_F(UserProfileSessionTest, AnUpdateWithPoseAndLinksWritesThemInOrderAndReadsTheAnswer) {
    Answer(Tag::UpdateProfileRequest, Type::UpdateProfileResponse, [](flatbuffers::FlatBufferBuilder& b) {
        const auto profile = WriteProfile(b, {.User = UserRecord{.Id = test::IdOf(1), .Name = "ann2"}});
        return user_socket::CreateUpdateProfileResponse(b, profile);
    });
    // Taken before the request, so the checks below show that the answer changed this same object
    // in place rather than putting a new one in the cache.
    const auto local = _users->LocalUser();
    ASSERT_TRUE(local);
    // The links go out in the order they were added, TikTok and then Discord, which the checks on
    // Get(0) and Get(1) rely on.
    const auto settings =
        ProfileSettings()
            .UpdateSocialLink(SocialLink(std::string("ann.tt"), fbs::user::SocialLinkType::TikTok))
            .UpdateSocialLink(SocialLink(std::string("ann#2"), fbs::user::SocialLinkType::Discord));
    const auto profile = Await(_users->UpdateProfile(
        nullptr, settings, Pose("dance", 1.25f, fbs::geometry::IsoDirection::FrontLeft)));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Status()->GetUser(), local);
    EXPECT_EQ(local->Name(), "ann2") << "the answer updates the signed-in user";

    const auto* request = Sent<user_socket::UpdateProfileRequest>(Tag::UpdateProfileRequest);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->pose());
    EXPECT_EQ(request->pose()->animation_id()->str(), "dance");
    EXPECT_FLOAT_EQ(request->pose()->frame_time(), 1.25f);
    ASSERT_TRUE(request->social_links());
    ASSERT_EQ(request->social_links()->size(), 2u);
    EXPECT_EQ(request->social_links()->Get(0)->type(), fbs::user::SocialLinkType::TikTok);
    EXPECT_EQ(request->social_links()->Get(1)->value()->str(), "ann#2");
    // A text the settings never received is left out of the request, so the server can tell an
    // untouched bio from one that was set.
    EXPECT_FALSE(request->bio());
}

TEST_F(UserProfileSessionTest, TheBackgroundRequestNamesTheItemAndNothingElse) {
    Answer(
        Tag::SetProfileBackgroundRequest, Type::SetProfileBackgroundResponse,
        [](flatbuffers::FlatBufferBuilder& b) { return user_socket::CreateSetProfileBackgroundResponse(b); });
    // The item's id is built from the colour name: "Mint" becomes "bg-color-Mint", the id expected
    // on the wire.
    const auto item = ProfileBackgroundItem::OfColor("Mint");
    Await(_users->UpdateProfileBackgroundAsync(item, true));
    const auto* request = Sent<user_socket::SetProfileBackgroundRequest>(Tag::SetProfileBackgroundRequest);
    ASSERT_TRUE(request);
    // The second argument of the call arrives as this flag.
    EXPECT_TRUE(request->override_home_background());
    const auto* background = request->profile_background();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->id()->str(), "bg-color-Mint");
    // Compared with the item's own flag instead of a fixed value, so the test follows the item if
    // that changes.
    EXPECT_EQ(background->account_bound(), item->IsAccountBound());
    // The metadata and the three URLs stay absent, so the request identifies the background by its
    // id and the account-bound flag.
    EXPECT_FALSE(background->metadata());
    EXPECT_FALSE(background->asset_url());
    EXPECT_FALSE(background->image_url());
    EXPECT_FALSE(background->thumbnail_url());
}

TEST_F(UserProfileSessionTest, TheMiniProfileOfAUserAsksByItsIdThroughTheInterface) {
    Answer(Tag::GetMiniProfileRequest, Type::GetMiniProfileResponse, [](flatbuffers::FlatBufferBuilder& b) {
        const auto user = test::WriteUser(b, {.Id = test::IdOf(6), .Name = "dee"});
        // Both flags are true, which the model reads as Friends. The user and status are finished
        // first, since the response table that refers to them is started afterwards.
        const auto status = fbs::user::CreateUserStatus(b, user, 0, true, true);
        return user_socket::CreateGetMiniProfileResponseDirect(b, "short bio", 0, status);
    });
    // Carries only an id. The name "dee" can come from nowhere but the answer, and it is checked
    // on the cached user.
    const auto given = std::make_shared<User>(test::IdOf(6));
    // The call goes through the interface reference, so it covers the overload that IUserManager
    // offers for a user object.
    IUserManager& users = *_users;
    const auto mini = Await(users.GetMiniProfileAsync(nullptr, given));
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->Bio(), "short bio");
    ASSERT_TRUE(mini->Status());
    EXPECT_EQ(mini->Status()->FollowState(), UserFollowState::Friends);
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_users->TryGetUser(test::IdOf(6), cached));
    EXPECT_EQ(mini->Status()->GetUser(), cached);
    EXPECT_EQ(cached->Name(), "dee");
    const auto* request = Sent<user_socket::GetMiniProfileRequest>(Tag::GetMiniProfileRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->user_id()->str(), test::IdOf(6));
}

}  // namespace
}  // namespace ql
