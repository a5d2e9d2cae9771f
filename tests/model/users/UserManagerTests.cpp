// The user manager's cache and its session state: one object per id held
// weakly, what each lookup creates or merges, the activity window, and the
// signed-in user set by each session's metadata and cleared by a logout.

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/networking/LogoutException.h"
#include "app/signals/RegistrationStatusUpdated.h"
#include "app/signals/SessionEnd.h"
#include "app/signals/SessionMetadata.h"
#include "base/Exceptions.h"
#include "core/CrashManager.h"
#include "core/Signal.h"
#include "core/content/ObjectId.h"
#include "model/items/ClothingEntity.h"
#include "model/items/ColorId.h"
#include "model/items/Outfit.h"
#include "model/users/UserManager.h"
#include "social/crews/Crew.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

using test::UserRecord;
using P = UserProperty;

class UserManagerTest : public test::UserTest {
protected:
    // The temporary buffer lives until the end of the return expression, so the table reference is
    // valid for the whole GetUser call. The caller has to keep the result, because the cache alone
    // does not hold the user.
    std::shared_ptr<User> Convert(const UserRecord& record) {
        return _manager->GetUser(test::UserTable(record).As<fbs::user::User>());
    }
};

TEST_F(UserManagerTest, TheSameIdConvertsToOneObjectAnnouncingOnlyLaterChanges) {
    auto first = Convert({.Id = test::IdOf(1)});
    EXPECT_TRUE(_updates.empty()) << "the first conversion raises nothing";
    auto second = Convert({.Id = test::IdOf(1)});
    EXPECT_EQ(second, first);
    EXPECT_TRUE(_updates.empty()) << "nothing changed";
    // The result is dropped, but first still holds the object, so this record merges into it. Only
    // the display name differs from the earlier records, hence one update with one bit.
    Convert({.Id = test::IdOf(1), .DisplayName = "Ann"});
    ASSERT_EQ(_updates.size(), 1u);
    EXPECT_EQ(_updates[0].Who, first.get());
    EXPECT_EQ(_updates[0].Properties, P::DisplayName);

    const auto status = test::StatusTable(UserRecord{.Id = test::IdOf(2)});
    auto fromStatus = _manager->GetUser(status.As<fbs::user::UserStatus>());
    EXPECT_EQ(_updates.size(), 1u) << "a new user from a status raises nothing either";
    EXPECT_EQ(_manager->GetUser(&status.As<fbs::user::UserStatus>()), fromStatus);
    // The casts choose the overload, since a bare nullptr would fit either pointer type. The
    // pointer forms answer null with null.
    EXPECT_EQ(_manager->GetUser(static_cast<const fbs::user::UserStatus*>(nullptr)), nullptr);
    EXPECT_EQ(_manager->GetUser(static_cast<const fbs::user::User*>(nullptr)), nullptr);
}

// The manager needs the user inside the status and throws without it, whereas User::Update takes
// the same empty status and does nothing.
TEST_F(UserManagerTest, AStatusWithoutItsUserIsRefused) {
    const auto empty = test::StatusTable(std::nullopt);
    EXPECT_THROW(_manager->GetUser(empty.As<fbs::user::UserStatus>()), base::InvalidOperationException);
}

TEST_F(UserManagerTest, AReleasedUserIsGoneAtTheNextLookupAndComesBackAsANewObject) {
    auto user = Convert({.Id = test::IdOf(3), .DisplayName = "Ann"});
    auto other = Convert({.Id = test::IdOf(4)});
    // This was the only owner, so the object dies here while its id may still have an entry in the
    // cache.
    user.reset();
    EXPECT_EQ(_manager->AllUsers(), std::vector<std::shared_ptr<User>>{other}) << "the dead entry is skipped";

    // Starts out non-null to prove that a failed lookup also clears the caller's pointer.
    std::shared_ptr<User> found = other;
    EXPECT_FALSE(_manager->TryGetUser(test::IdOf(3), found));
    EXPECT_EQ(found, nullptr);
    auto fresh = Convert({.Id = test::IdOf(3)});
    // The old address could be reused by the new object, so comparing pointers would prove
    // nothing. The lost display name does: a merge into kept values would have announced that
    // change.
    EXPECT_FALSE(fresh->DisplayName()) << "a fresh object, not the released one's values";
    EXPECT_TRUE(_updates.empty()) << "and new, so it raised nothing";
}

TEST_F(UserManagerTest, RemoveUserDropsTheEntryWhateverObjectItHolds) {
    auto user = Convert({.Id = test::IdOf(5)});
    // The copy has the id of the original but is a separate object, and it never entered the cache
    // itself.
    const auto copy = user->CopyWithUpdatedOutfit(nullptr);
    _manager->RemoveUser(*copy);
    std::shared_ptr<User> found;
    EXPECT_FALSE(_manager->TryGetUser(user->Id(), found)) << "removed under the id although the copy is another object";

    // The first object is still alive in user, yet the id now leads to a second one. After
    // RemoveUser two live users can share an id, and only the newer one is found.
    auto again = Convert({.Id = test::IdOf(5)});
    EXPECT_NE(again, user);
    // Dispose takes the user out of the cache too. The test still holds again, so the failed
    // lookup cannot come from an expired weak entry.
    again->Dispose();
    EXPECT_FALSE(_manager->TryGetUser(user->Id(), found));
}

TEST_F(UserManagerTest, UnmanagedUsersAreNeverFound) {
    auto local = _manager->CreateUnmanagedUser(std::make_shared<Outfit>(
        std::vector<ClothingEntity>{ClothingEntity(std::string("body-flesh"), ColorId::Default())}, true));
    std::shared_ptr<User> found;
    EXPECT_FALSE(_manager->TryGetUser(local->Id(), found));
    EXPECT_TRUE(local->HasOutfit());
    // The one-argument form makes up its own id, so the test can only check that it parses.
    ObjectId parsed;
    EXPECT_TRUE(ObjectId::TryParse(local->Id(), parsed)) << "a fresh ObjectId";

    // Drops whatever creating the first user announced, leaving the list to the second.
    _updates.clear();
    auto shown = UserManager::CreateUnmanagedUser(test::IdOf(6), std::string("bea"), nullptr,
                                                  fbs::user::Privilege::Admin, true, true);
    EXPECT_FALSE(_manager->TryGetUser(test::IdOf(6), found));
    EXPECT_TRUE(shown->IsAdmin());
    EXPECT_EQ(shown->Name(), "bea");
    // The two trailing flags each announce themselves during creation, in this order. The name and
    // the admin privilege take effect without an update.
    ASSERT_EQ(UpdatesOf(*shown).size(), 2u);
    EXPECT_EQ(UpdatesOf(*shown)[0].Properties, P::ShowQlPlusBadge);
    EXPECT_EQ(UpdatesOf(*shown)[1].Properties, P::IsAgeVerifiedAbove18);
}

TEST_F(UserManagerTest, AnIdLookupNamesOnlyANewUserAndAppliesAGivenOutfitToAKnownOne) {
    auto user = Convert({.Id = test::IdOf(7), .Name = "ann"});
    const auto outfit = user->GetOutfit();
    // The name is ignored because the id is already known, and a null outfit means no change
    // rather than no outfit.
    EXPECT_EQ(_manager->GetUser(user->Id(), std::string("renamed"), nullptr), user);
    EXPECT_EQ(user->Name(), "ann");
    EXPECT_EQ(user->GetOutfit(), outfit);
    EXPECT_TRUE(_updates.empty());

    auto look = std::make_shared<Outfit>(std::vector<ClothingEntity>{ClothingEntity(std::string("hat-9"), ColorId::Default())},
                                         true);
    // Here the outfit is given and the name is not: the known user takes over this very object and
    // announces it once.
    _manager->GetUser(user->Id(), std::nullopt, look);
    EXPECT_EQ(user->GetOutfit(), look);
    ASSERT_EQ(UpdatesOf(*user).size(), 1u);
    EXPECT_EQ(UpdatesOf(*user)[0].Properties, P::Outfit);

    // An unknown id creates the user, and only then does the given name count. Without an outfit
    // the new user has none.
    auto named = _manager->GetUser(test::IdOf(8), std::string("cy"), nullptr);
    EXPECT_EQ(named->Name(), "cy");
    EXPECT_FALSE(named->HasOutfit());
}

TEST_F(UserManagerTest, AUserIsActiveForJustUnderTheWindowAndNeverWhileHidden) {
    auto user = Convert({.Id = test::IdOf(9)});  // last active 07:00:00
    struct Case {
        int second;
        bool active;
    };
    // The end of the window is exclusive: at 179 s, 07:02:59, the user is still active, and at 180
    // s, 07:03:00, no longer. Both neighbours of the edge are listed so that a shift by one second
    // fails.
    for (const auto& c : {Case{0, true}, Case{179, true}, Case{180, false}, Case{600, false}}) {
        SetNow(base::DateTime(2026, 12, 28, 7, 0, 0, base::DateTimeKind::Local).AddSeconds(c.second));
        EXPECT_EQ(_manager->IsUserActive(*user), c.active) << c.second << " s after the last activity";
        EXPECT_EQ(user->IsActive(), c.active);
    }
    // Ten seconds after the last activity the user would count as active, so the false below can
    // only come from the hidden status.
    SetNow(base::DateTime(2026, 12, 28, 7, 0, 10, base::DateTimeKind::Local));
    user->SetHideOnlineStatus(true);
    EXPECT_FALSE(_manager->IsUserActive(*user));
}

// ---- Session metadata --------------------------------------------------------

class RecordingCrashHandler final : public ICrashReportHandler {
public:
    void Log(LogLevel, const std::string&) override {}
    // Pairs are appended and never replaced, so a key set twice appears twice and the last pair is
    // the latest one.
    void SetMetaData(const std::string& key, const std::string& value) override {
        std::lock_guard lock(_mutex);
        _pairs.emplace_back(key, value);
    }
    void Dispose() override {}
    std::vector<std::pair<std::string, std::string>> Pairs() const {
        // The copy is made under the lock, so the caller can read it without holding the mutex.
        std::lock_guard lock(_mutex);
        return _pairs;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::pair<std::string, std::string>> _pairs;
};

class UserSessionMetadataTest : public test::UserTest {
protected:
    void SetUp() override {
        // The base goes first, as it creates the manager this fixture dispatches to. TearDown runs
        // in the reverse order.
        UserTest::SetUp();
        CrashManager::Load();
        CrashManager::AddHandler(_crash);
        Signal<>::AddListener<RegistrationStatusUpdated>({this, &UserSessionMetadataTest::OnRegistration});
    }
    void TearDown() override {
        Signal<>::RemoveListener<RegistrationStatusUpdated>({this, &UserSessionMetadataTest::OnRegistration});
        CrashManager::Unload();
        UserTest::TearDown();
    }

    // The defaults describe a session with a registration but no local user and no crew. An empty
    // Phone or CrewName means that the field is left out, not sent as an empty string.
    struct Parts {
        std::optional<UserRecord> LocalUser;
        bool IsAdult = false;
        bool Registration = true;
        bool PromptRegistration = false;
        std::string Phone;
        fbs::crew::CrewRank Rank = fbs::crew::CrewRank::NONE;
        std::string CrewName;
    };

    // Writes the parts into two buffers and dispatches them as one signal. An exception thrown by
    // a listener comes out of this call, which the tests of incomplete metadata rely on.
    void Dispatch(const Parts& parts) {
        flatbuffers::FlatBufferBuilder userBuilder;
        flatbuffers::Offset<fbs::user::User> local;
        if (parts.LocalUser)
            local = test::WriteUser(userBuilder, *parts.LocalUser);
        flatbuffers::Offset<fbs::user::RegistrationStatus> registration;
        if (parts.Registration)
            registration = fbs::user::CreateRegistrationStatus(
                userBuilder, userBuilder.CreateString("ann@example.org"), true, 0, 0, 0, 0, parts.PromptRegistration,
                parts.Phone.empty() ? flatbuffers::Offset<flatbuffers::String>() : userBuilder.CreateString(parts.Phone));
        // Opened only after the local user and the registration are written, since FlatBuffers
        // allows no nested creation inside an open table.
        fbs::user::UserSessionMetadataBuilder user(userBuilder);
        if (!local.IsNull())
            user.add_local_user(local);
        if (!registration.IsNull())
            user.add_registration_status(registration);
        user.add_is_adult(parts.IsAdult);
        userBuilder.Finish(user.Finish());

        flatbuffers::FlatBufferBuilder crewBuilder;
        flatbuffers::Offset<fbs::crew::Crew> crew;
        if (!parts.CrewName.empty())
            crew = fbs::crew::CreateCrew(crewBuilder, crewBuilder.CreateString("crew-1"),
                                         crewBuilder.CreateString(parts.CrewName), 0, 12, 30, true);
        // The crew part is sent even without a crew; its crew is then null while the rank still
        // arrives.
        crewBuilder.Finish(fbs::crew::CreateCrewSessionMetadata(crewBuilder, crew, parts.Rank));

        SessionMetadata metadata;
        // Both pointers lead into the local builders, so the metadata is valid only until this
        // function returns. A listener that wants to keep something has to copy it during the
        // dispatch.
        metadata.User = flatbuffers::GetRoot<fbs::user::UserSessionMetadata>(userBuilder.GetBufferPointer());
        metadata.Crew = flatbuffers::GetRoot<fbs::crew::CrewSessionMetadata>(crewBuilder.GetBufferPointer());
        Signal<>::Dispatch(metadata);
    }

    void OnRegistration(const RegistrationStatusUpdated& signal) { _registrations.push_back(signal.status); }

    std::shared_ptr<RecordingCrashHandler> _crash = std::make_shared<RecordingCrashHandler>();
    std::vector<std::shared_ptr<RegistrationStatus>> _registrations;
};

TEST_F(UserSessionMetadataTest, MetadataSetsTheAdultFlagLocalUserCrewRegistrationAndCrashKey) {
    EXPECT_FALSE(_manager->HasLocalUser());
    EXPECT_FALSE(User::Local());
    Dispatch({.LocalUser = UserRecord{.Id = test::IdOf(1)}, .IsAdult = true, .PromptRegistration = true,
              .Phone = "+44 7700 900123", .Rank = fbs::crew::CrewRank::Senior, .CrewName = "Night Owls"});

    EXPECT_TRUE(_manager->IsAdult());
    ASSERT_TRUE(_manager->HasLocalUser());
    const auto local = _manager->LocalUser();
    EXPECT_EQ(local->Id(), test::IdOf(1));
    EXPECT_EQ(User::Local(), local);
    EXPECT_TRUE(local->IsLocal());
    EXPECT_EQ(local->GetCrewRank(), fbs::crew::CrewRank::Senior);
    ASSERT_TRUE(local->GetCrew());
    EXPECT_EQ(local->GetCrew()->Name(), "Night Owls");
    EXPECT_EQ(local->GetCrew()->MembersCount(), 12);
    EXPECT_EQ(local->GetCrew()->MaxMembers(), 30);
    EXPECT_TRUE(local->GetCrew()->IsPublic());
    // The rank and the crew come as two updates, the rank first.
    EXPECT_EQ(Bits(*local), (std::vector<UserProperty>{P::CrewRank, P::Crew}))
        << "a new local user raises only what the crew part sets";

    ASSERT_EQ(_registrations.size(), 1u);
    // Compares pointers: the signal carries the same status object that the manager keeps.
    EXPECT_EQ(_registrations[0], _manager->GetRegistrationStatus());
    EXPECT_TRUE(_registrations[0]->HasPassword());
    EXPECT_TRUE(_manager->GetRegistrationOptions().ShowSecureYourAccount);
    EXPECT_TRUE(_manager->IsPhoneNumberRegistered());

    const auto pairs = _crash->Pairs();
    // Has to be an ASSERT, because back() on an empty vector is undefined. Only the last pair is
    // checked, so other keys may be set before it.
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs.back(), (std::pair<std::string, std::string>("userId", test::IdOf(1))));

    local->UpdateGender(fbs::user::Gender::Male);
    EXPECT_EQ(local->GetGender(), fbs::user::Gender::Male) << "the local-only updates take the local user";
}

TEST_F(UserSessionMetadataTest, ALogoutClearsTheLocalUserWhileOtherEndsKeepItAndTheCache) {
    Dispatch({.LocalUser = UserRecord{.Id = test::IdOf(1)}});
    const auto local = _manager->LocalUser();
    // Held to the end, since the weak cache would otherwise lose this user for a reason unrelated
    // to the logout.
    auto other = _manager->GetUser(test::UserTable({.Id = test::IdOf(2)}).As<fbs::user::User>());

    // A background end, a failed restore and an end by an exception other than a logout: none of
    // them signs the user out.
    for (auto end : {SessionEnd{.Background = true}, SessionEnd{.IsFailedAutoRestore = true},
                     SessionEnd{.Exception = std::make_exception_ptr(base::Exception("ERR_KEEPALIVE_TIMEOUT"))}}) {
        Signal<>::Dispatch(end);
        EXPECT_EQ(_manager->LocalUser(), local);
    }
    _updates.clear();
    Dispatch({.LocalUser = UserRecord{.Id = test::IdOf(1), .Name = "ann2"}});
    EXPECT_EQ(_manager->LocalUser(), local) << "the same id updates the same object";
    // Both dispatches carry no crew and the rank NONE, yet the second announces both again. The
    // crew updates are raised per metadata and not per change, unlike the name.
    EXPECT_EQ(Bits(*local), (std::vector<UserProperty>{P::Name, P::CrewRank, P::Crew}));

    // The type of the exception decides: this end differs from the last one above only in carrying
    // a LogoutException.
    Signal<>::Dispatch(SessionEnd{.Exception = std::make_exception_ptr(LogoutException())});
    EXPECT_FALSE(_manager->HasLocalUser());
    EXPECT_FALSE(User::Local());
    std::shared_ptr<User> found;
    EXPECT_TRUE(_manager->TryGetUser(test::IdOf(2), found)) << "the cache stays";
    EXPECT_TRUE(_manager->TryGetUser(test::IdOf(1), found)) << "also the former local user while someone holds it";
    // The object survives in the test's hands but is no longer the local user, so the update that
    // worked while signed in now throws.
    EXPECT_THROW(local->UpdateGender(fbs::user::Gender::Male), base::InvalidOperationException);
}

TEST_F(UserSessionMetadataTest, MetadataWithoutItsUserOrRegistrationStopsAtThatStep) {
    // The adult flag is applied before the user is required, so it stays set although the dispatch
    // throws.
    EXPECT_THROW(Dispatch({.LocalUser = std::nullopt, .IsAdult = true}), base::InvalidOperationException);
    EXPECT_TRUE(_manager->IsAdult()) << "the steps before keep their effect";
    EXPECT_FALSE(_manager->HasLocalUser());

    // This time the user and the crew rank are applied before the absent registration throws.
    // Together the two cases fix the order: adult flag, local user, crew, registration.
    EXPECT_THROW(Dispatch({.LocalUser = UserRecord{.Id = test::IdOf(3)}, .Registration = false,
                           .Rank = fbs::crew::CrewRank::Member}),
                 base::InvalidOperationException);
    ASSERT_TRUE(_manager->HasLocalUser());
    EXPECT_EQ(_manager->LocalUser()->GetCrewRank(), fbs::crew::CrewRank::Member);
    EXPECT_FALSE(_manager->GetRegistrationStatus());
    // Covers both dispatches. The first did carry a registration but stopped before reaching it.
    EXPECT_TRUE(_registrations.empty());
}

}  // namespace
}  // namespace ql
