// The entries pinned above the activity list, one per member of the wire
// union: what each kind reads, what it does without its optional parts, and
// how a member this client does not know is refused.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/commands/RoomAddress.h"
#include "base/Exceptions.h"
#include "model/items/CurrencyCost.h"
#include "model/items/GameItem.h"
#include "model/users/FriendSuggestion.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "model/users/activities/PinnedActivity.h"
#include "protocol/User_generated.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

namespace wire = fbs::networking::socket::user;
using Member = fbs::user::AnyPinnedActivity;

// Loads one answer whose pinned entries are addressed by index, turns an entry into its model
// through PinnedActivities::From and checks the concrete type that comes back. The bytes are read
// once per test and then stay put, since each entry is a reference into them. Refusals are told
// apart by exception type: an unknown member is not implemented, a known one without its table is
// an invalid operation. Entries with members the schema lacks are also written in memory, because
// the file cannot hold them with a table.
class PinnedActivityTest : public test::UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        std::ifstream in(std::string(QL_ACTIVITY_FIXTURES_DIR) + "/activities_pinned.bin", std::ios::binary);
        _bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(_bytes.data()), _bytes.size());
        // ASSERT works here because SetUp returns void, and a fatal failure in SetUp makes gtest
        // skip the test body, so no test reads entries from bytes that did not verify.
        ASSERT_TRUE(verifier.VerifyBuffer<wire::GetActivitiesResponseV2>(nullptr));
    }

    // Returns a view into _bytes and copies nothing, so it is valid for as long as that string is
    // left unchanged.
    const fbs::user::PinnedActivity& Entry(unsigned index) const {
        return *flatbuffers::GetRoot<wire::GetActivitiesResponseV2>(_bytes.data())->pinned_activities()->Get(index);
    }
    // Entry `index` built now, as the kind T.
    template <class T>
    std::shared_ptr<const T> Build(unsigned index) {
        const auto built = PinnedActivities::From(Entry(index), *_manager);
        // From returns the common base, so this cast is the check of the kind: it gives null when
        // the entry became another one. The failure is only recorded here, and the caller gets the
        // null; tests that go on to use the result assert on it first where a wrong kind is in
        // question.
        auto kind = std::dynamic_pointer_cast<const T>(built);
        EXPECT_TRUE(kind) << "entry " << index << " is of another kind";
        return kind;
    }
    // Gives the manager's own object for an id, so that the comparisons below test identity rather
    // than equal contents.
    std::shared_ptr<User> Cached(const std::string& id) {
        std::shared_ptr<User> user;
        EXPECT_TRUE(_manager->TryGetUser(id, user)) << id;
        return user;
    }

    std::string _bytes;
};

TEST_F(PinnedActivityTest, EachKnownKindReadsItsTable) {
    // Taken before any entry is built: the LastUpdated values are this moment minus an age in
    // seconds, for example 120 for the grab and 600 for the marketplace entry.
    const auto built = Now();

    const auto requests = Build<PinnedActivityFollowRequestsCount>(0);
    ASSERT_TRUE(requests);
    EXPECT_EQ(requests->Count(), 4u);
    EXPECT_EQ(requests->GetUser(), Cached("5f00000000000000000000b2"));
    EXPECT_TRUE(requests->IsNew());

    const auto grab = Build<PinnedActivityGrabToClaim>(1);
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->Amount(), 250u);
    EXPECT_EQ(grab->FurnitureId(), "furn-7");
    EXPECT_EQ(grab->Title(), "Lucky Lamp");
    EXPECT_EQ(grab->LastUpdated(), built.AddSeconds(-120));
    ASSERT_TRUE(grab->Room());
    EXPECT_EQ(grab->Room()->Value(), "r-9");

    const auto jar = Build<PinnedActivityTipJarClaimable>(2);
    ASSERT_TRUE(jar);
    EXPECT_EQ(jar->FurnitureId(), "jar-2");
    EXPECT_EQ(jar->FurnitureRenderState(), "full");
    EXPECT_EQ(jar->LastUpdated(), built.AddSeconds(-30));
    EXPECT_EQ(jar->GoldEarned()->Type(), CurrencyType::Gold);
    EXPECT_EQ(jar->GoldEarned()->Amount(), 40);
    ASSERT_TRUE(jar->Room());
    EXPECT_EQ(jar->Room()->Name(), "Ann's room");

    const auto market = Build<PinnedActivityMarketplaceClaimable>(3);
    ASSERT_TRUE(market);
    ASSERT_TRUE(market->LastItem());
    EXPECT_EQ(market->LastItem()->Id, "hat-1");
    EXPECT_FALSE(market->LastItem()->IsWon);
    EXPECT_EQ(market->UncollectedListingsCount(), 2u);
    EXPECT_EQ(market->UncollectedSum()->Type(), CurrencyType::Gold);
    EXPECT_EQ(market->UncollectedSum()->Amount(), 90);
    EXPECT_EQ(market->LastUpdated(), built.AddSeconds(-600));

    const auto contacts = Build<PinnedActivityContactsFound>(4);
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->Count(), 3u);
    EXPECT_FALSE(contacts->IsNew());
    ASSERT_TRUE(contacts->Contact());
    EXPECT_EQ(contacts->Contact()->ContactName(), "Cid Phone");
    EXPECT_EQ(contacts->Contact()->Status()->GetUser(), Cached("5f00000000000000000000c3"));

    const auto invitee = Build<PinnedActivityInviteeJoined>(5);
    ASSERT_TRUE(invitee);
    EXPECT_EQ(invitee->Invitee(), Cached("5f00000000000000000000d4"));
    EXPECT_TRUE(invitee->IsNew());
}

TEST_F(PinnedActivityTest, LastUpdatedIsFixedWhenBuiltAndAgesWithTheModel) {
    const auto built = Now();
    const auto grab = Build<PinnedActivityGrabToClaim>(1);
    // One hour on, the first model still says built - 120, while an entry built now says built +
    // 3600 - 120, that is built + 3480.
    SetNow(built.AddSeconds(3600));
    EXPECT_EQ(grab->LastUpdated(), built.AddSeconds(-120)) << "not read again from the clock";
    EXPECT_EQ(Build<PinnedActivityGrabToClaim>(1)->LastUpdated(), built.AddSeconds(3600 - 120))
        << "a new build counts from its own now";
}

TEST_F(PinnedActivityTest, KindsWithoutTheirOptionalPartsHaveNoneOrNothing) {
    // Entries 6 to 10 repeat the kinds of 0 and 2 to 5 with their optional parts left out. Objects
    // come back as null, counts and flags as 0 or false, and text as an empty string.
    const auto requests = Build<PinnedActivityFollowRequestsCount>(6);
    EXPECT_EQ(requests->Count(), 0u);
    EXPECT_FALSE(requests->GetUser());
    EXPECT_FALSE(requests->IsNew());

    const auto jar = Build<PinnedActivityTipJarClaimable>(7);
    EXPECT_EQ(jar->FurnitureId(), "jar-3");
    EXPECT_EQ(jar->FurnitureRenderState(), "");
    EXPECT_FALSE(jar->Room());
    ASSERT_TRUE(jar->GoldEarned()) << "no cost reads as nothing earned";
    EXPECT_EQ(jar->GoldEarned()->Type(), CurrencyType::Gold);
    EXPECT_EQ(jar->GoldEarned()->Amount(), 0);
    // Without an age the entry counts as updated at the moment it is built.
    EXPECT_EQ(jar->LastUpdated(), Now());

    const auto market = Build<PinnedActivityMarketplaceClaimable>(8);
    EXPECT_FALSE(market->LastItem());
    // The sum is an object with amount 0 rather than null, like the jar's gold, so callers can
    // read the amount without a check.
    ASSERT_TRUE(market->UncollectedSum());
    EXPECT_EQ(market->UncollectedSum()->Amount(), 0);

    const auto contacts = Build<PinnedActivityContactsFound>(9);
    EXPECT_EQ(contacts->Count(), 1u);
    EXPECT_FALSE(contacts->Contact());

    EXPECT_FALSE(Build<PinnedActivityInviteeJoined>(10)->Invitee());
}

TEST_F(PinnedActivityTest, AMemberThisClientDoesNotKnowIsNotSupported) {
    // A try block instead of EXPECT_THROW, because the message is checked too. ADD_FAILURE is
    // reached only if From returns, and an exception of another type leaves the test and fails it.
    try {
        PinnedActivities::From(Entry(11), *_manager);
        ADD_FAILURE() << "the gap in the union is no kind";
    } catch (const base::NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "5 data type not supported");
    }

    // Members with a table, as a newer server sends them; flatc writes no
    // member outside the schema, so these are built here. The verifier lets
    // them through, as the session's does.
    const struct {
        // The cast makes values for which the enum has no name. Those show up in the message as
        // their number, while NONE shows up as its name.
        Member member;
        bool withTable;
        const char* message;
    } cases[] = {
        {static_cast<Member>(5), true, "5 data type not supported"},
        {static_cast<Member>(42), true, "42 data type not supported"},
        {Member::NONE, false, "NONE data type not supported"},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        flatbuffers::Offset<void> table;
        // The same table serves for both unknown tags, since the refusal rests on the member
        // alone. Without it the offset stays null and the entry has a tag but no value.
        if (c.withTable)
            table = fbs::user::CreatePinnedActivityInviteeJoined(builder, 0, true).Union();
        builder.Finish(fbs::user::CreatePinnedActivity(builder, c.member, table));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        // Generated union verifiers accept tags they do not know, so verification cannot stand in
        // for the refusal in From.
        ASSERT_TRUE(verifier.VerifyBuffer<fbs::user::PinnedActivity>(nullptr)) << c.message;
        const auto& entry = *flatbuffers::GetRoot<fbs::user::PinnedActivity>(builder.GetBufferPointer());
        try {
            PinnedActivities::From(entry, *_manager);
            ADD_FAILURE() << c.message;
        } catch (const base::NotImplementedException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(PinnedActivityTest, AKnownMemberWithoutItsTableCannotBeBuilt) {
    // The member is known but there is nothing to read, which has its own exception type, apart
    // from the unsupported members above.
    EXPECT_THROW(PinnedActivities::From(Entry(12), *_manager), base::InvalidOperationException);
}

}  // namespace
}  // namespace ql
