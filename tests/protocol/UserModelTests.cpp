/*
 * Checks how user and world buffers are read, what the conversion helpers in UserConversions make
 * of their values, and that damaged input is refused or read within bounds. Fixtures are loaded
 * into a byte vector, opened as a verified root and read in place, so the vector has to outlive
 * the content taken from it. Relative times, colours, ticks and filtered lists then go through
 * UserConversions. The last test feeds altered copies of three fixtures through one reader that
 * touches the same fields and helpers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <set>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "protocol/OpenServerContent.h"
#include "protocol/ProtocolException.h"
#include "protocol/UserConversions.h"
#include "protocol/UserRequests.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

using namespace std::chrono;
using Content = VerifiedBuffer<user_fbs::ServerContent>;

// The result refers to the caller's bytes and does not keep them alive, which is why the tests
// store each loaded vector in a named local before opening it.
Content Open(const std::vector<uint8_t>& bytes) {
    return Content::Open(bytes, "User content");
}

// Several of these answers are read for values that may not be on the wire. FlatBuffers returns
// the schema default for a missing scalar, so a response code that reads as Success does not prove
// that the server wrote one.
TEST(UserAnswerTest, AccountAnswersReadTheirFieldsAndDefaults) {
    const auto registrationBytes = test::LoadFixture("user_add_registration_error.bin");
    const auto registration = Open(registrationBytes);
    const auto* added = registration->content_as_AddRegistrationResponse();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->error(), user_fbs::AddRegistrationError::CANNOT_UNLINK_OTHER_ACCOUNT);
    ASSERT_NE(added->registration_status(), nullptr);
    EXPECT_EQ(added->registration_status()->phone_number()->str(), "+44 7700900123");
    EXPECT_TRUE(added->registration_status()->has_password());

    const auto pinBytes = test::LoadFixture("user_auth_pin_no_code.bin");
    const auto pin = Open(pinBytes);
    // The number of the tag is what the server sends, so it is compared as an integer as well as
    // through the typed accessor that follows.
    EXPECT_EQ(static_cast<int>(pin->content_type()), 47);
    EXPECT_EQ(pin->content_as_pin_AuthPinResponse()->response_code(), user_fbs::pin::AuthPinResponseCodeType::Success);

    const auto checkBytes = test::LoadFixture("user_check_username_no_code.bin");
    const auto check = Open(checkBytes);
    EXPECT_EQ(check->content_as_CheckChangeUsernameResponse()->response_code(),
              user_fbs::ChangeUsernameResponseCodeType::Success);
    EXPECT_NE(check->content_as_CheckChangeUsernameResponse()->change_price(), nullptr);

    const auto settingsBytes = test::LoadFixture("user_notification_settings.bin");
    const auto settings = Open(settingsBytes);
    const auto* notifications = settings->content_as_GetNotificationSettingsResponse();
    ASSERT_NE(notifications, nullptr);
    // The three switches differ from one another, so mixing up two neighbouring fields is likely
    // to show here.
    EXPECT_FALSE(notifications->push_enabled());
    EXPECT_TRUE(notifications->in_app_enabled());
    EXPECT_FALSE(notifications->sms_opted_in());
    // Settings are nested twice: the answer holds groups, and each group holds its own list of
    // settings.
    const auto* group = notifications->settings()->Get(0);
    EXPECT_EQ(group->settings()->Get(0)->value(), fbs::user::NotificationSettingValue::FromFollows);
    EXPECT_EQ(group->settings()->Get(1)->value(), fbs::user::NotificationSettingValue::Off);
}

// Mostly about telling absent from zero: missing lists read as null, and missing counters read as
// 0.
TEST(UserAnswerTest, InventoryIndicatorsAndStreakAnswers) {
    const auto inventoryBytes = test::LoadFixture("user_inventory_containers.bin");
    const auto inventory = Open(inventoryBytes);
    EXPECT_EQ(static_cast<int>(inventory->content_type()), 64);
    const auto* items = inventory->content_as_GetInventoryResponse();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->containers()->size(), 2u);
    // These lists are null and not empty, although the containers beside them are present, so each
    // list needs its own null check.
    EXPECT_EQ(items->pets(), nullptr);
    EXPECT_EQ(items->profile_backgrounds(), nullptr);
    EXPECT_EQ(items->descriptors(), nullptr);

    const auto unseenBytes = test::LoadFixture("user_unseen_referrals.bin");
    const auto unseen = Open(unseenBytes);
    const auto* counters = unseen->content_as_GetUnseenIndicatorsResponse();
    ASSERT_NE(counters, nullptr);
    EXPECT_EQ(counters->num_unclaimed_referral_rewards(), 3);
    EXPECT_EQ(counters->num_unread_conversations(), 0);
    EXPECT_EQ(counters->num_unopened_gifts(), 0);
    EXPECT_EQ(counters->num_unseen_marketplace_activities(), 0);
    EXPECT_FALSE(counters->has_unseen_activities());
    EXPECT_EQ(counters->lucky_wheel_reset_hour_utc(), 0);
    // The value 0 alone cannot tell midnight from a field that was never sent. HasField looks at
    // whether the field is present in the table, which is the only way to keep the two apart.
    EXPECT_FALSE(test::HasField(counters, user_fbs::GetUnseenIndicatorsResponse::VT_LUCKY_WHEEL_RESET_HOUR_UTC));
    EXPECT_EQ(counters->daily_gifts_reset_hour_utc(), 0);
    EXPECT_EQ(counters->unseen_shop_tabs(), nullptr);

    const auto streakBytes = test::LoadFixture("user_streak_restore.bin");
    const auto streak = Open(streakBytes);
    EXPECT_EQ(static_cast<int>(streak->content_type()), 108);
    const auto* restored = streak->content_as_streak_RestoreStreakResponse();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->wallet()->gold(), 40u);
    EXPECT_EQ(restored->wallet()->bubbles(), 7u);
}

// Reads a profile through its nested tables and mixes set fields with ones left at zero or null.
// The accessors do not throw on a missing table, they return null, so optional parts such as crew
// have to be tested.
TEST(UserAnswerTest, ProfileWithStatusPoseAndLinks) {
    const auto bytes = test::LoadFixture("user_profile.bin");
    const auto content = Open(bytes);
    const auto* profile = content->content_as_GetUserProfileResponse()->profile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->user_status()->user()->id()->str(), "u-7");
    EXPECT_TRUE(profile->user_status()->user()->is_subscriber());
    EXPECT_TRUE(profile->user_status()->is_blocked());
    EXPECT_EQ(profile->num_followers(), 12u);
    EXPECT_EQ(profile->num_friends(), 0u);
    // joined_at is taken as seconds since the Unix epoch, so 0 becomes 1 January 1970. That is a
    // valid date and does not mark an unknown one.
    EXPECT_EQ(sys_seconds(seconds(profile->joined_at())), sys_days(1970y / 1 / 1));
    EXPECT_EQ(profile->online_privacy(), fbs::user::PrivacySetting::Everyone);
    EXPECT_EQ(profile->current_room_privacy(), fbs::user::PrivacySetting::Nobody);
    EXPECT_EQ(profile->crew(), nullptr);
    EXPECT_EQ(profile->pose()->animation_id()->str(), "wave");
    EXPECT_EQ(profile->pose()->frame_time(), 0.0f);
    EXPECT_EQ(profile->pose()->face_direction(), fbs::geometry::IsoDirection::FrontRight);
    // Has to be fatal, because the lines below index both entries and Get does not turn a bad
    // index into a recoverable error.
    ASSERT_EQ(profile->social_links()->size(), 2u);
    EXPECT_EQ(profile->social_links()->Get(0)->type(), fbs::user::SocialLinkType::Discord);
    EXPECT_EQ(profile->social_links()->Get(0)->value()->str(), "bo#1");
    EXPECT_EQ(profile->social_links()->Get(1)->type(), fbs::user::SocialLinkType::Instagram);
    EXPECT_TRUE(profile->hide_wishlist());
    EXPECT_EQ(profile->bio_language()->str(), "en");
}

// Covers the filter for pinned entries and the conversion of relative times, in which a missing
// value and a zero must give different results.
TEST(UserAnswerTest, ActivitiesKeepKnownPinnedEntriesAndTellRestockFromNone) {
    const auto bytes = test::LoadFixture("user_activities.bin");
    const auto content = Open(bytes);
    const auto* answer = content->content_as_GetActivitiesResponseV2();
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->has_more());

    // Entries whose type this client does not know are left out, and the rest keep their order.
    // The result holds pointers into the buffer, so it is only usable while bytes exists.
    const auto pinned = UserConversions::KnownPinnedActivities(answer->pinned_activities());
    ASSERT_EQ(pinned.size(), 2u);
    EXPECT_EQ(pinned[0]->data_as_PinnedActivityFollowRequestsCount()->count(), 2u);
    EXPECT_TRUE(pinned[0]->data_as_PinnedActivityFollowRequestsCount()->is_new());
    EXPECT_EQ(pinned[1]->data_as_PinnedActivityInviteeJoined()->invitee()->username()->str(), "di");
    EXPECT_FALSE(pinned[1]->data_as_PinnedActivityInviteeJoined()->is_new());
    // A missing list is accepted and gives an empty result, so callers can pass the accessor's
    // return value without checking it.
    EXPECT_TRUE(UserConversions::KnownPinnedActivities(nullptr).empty());

    const auto received = sys_days(2024y / 5 / 1) + 12h;
    const auto* withRestock = answer->activities()->Get(0)->drop_notification_metadata();
    const auto* withoutRestock = answer->activities()->Get(1)->drop_notification_metadata();
    // A restock of 0 is present and gives the time of receipt itself, while the entry in the next
    // line has no restock and gives nullopt. Testing the number for zero would merge the two.
    EXPECT_EQ(UserConversions::EndsAt(received, withRestock->restocks_in()), received);
    EXPECT_EQ(UserConversions::EndsAt(received, withoutRestock->restocks_in()), std::nullopt);
    EXPECT_EQ(UserConversions::EndsAt(received, withRestock->ends_in()), received + 1h);
    // Offsets may be negative: an event that began a minute before the answer arrived gives a
    // start before the time of receipt.
    EXPECT_EQ(UserConversions::EndsAt(received, withoutRestock->starts_in()), received - 1min);

    const auto* world = answer->activities()->Get(2)->world();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(answer->activities()->Get(2)->type(), fbs::user::ActivityType::WorldCreated);
    // Collecting into a set drops duplicates, so a size of 2 means two different badges whatever
    // their order on the wire.
    const std::set<fbs::room::directory::DirectoryBadge> badges(world->badges()->begin(), world->badges()->end());
    EXPECT_EQ(badges.size(), 2u);
}

// Tiles of unknown type vanish from the list, but a known tile with a bad colour stays and only
// its colour is lost.
TEST(UserAnswerTest, WidgetsDropUnknownTilesAndParseColoursStrictly) {
    const auto bytes = test::LoadFixture("user_widgets.bin");
    const auto content = Open(bytes);
    // The indices below count the tiles that survived the filter, not their positions in the
    // answer.
    const auto widgets = UserConversions::KnownWidgets(content->content_as_GetVWWidgetsResponse()->widgets());
    ASSERT_EQ(widgets.size(), 3u);
    const auto* list = widgets[0]->widget_as_ListWidget();
    ASSERT_NE(list, nullptr);
    // The text is read as three pairs of hex digits in the order red, green, blue, so 1A, 2B and
    // 3C become the three bytes.
    EXPECT_EQ(UserConversions::ParseWidgetColor(list->background_color()), (UserConversions::Rgb{0x1A, 0x2B, 0x3C}));
    EXPECT_EQ(UserConversions::ParseWidgetColor(list->gradient_color()), std::nullopt);
    const auto* tile = widgets[1]->widget_as_StaticWidget();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->id()->str(), "w-3");
    EXPECT_EQ(UserConversions::ParseWidgetColor(tile->background_color()), std::nullopt);
    EXPECT_EQ(tile->position()->y(), 9u);
    EXPECT_EQ(widgets[2]->widget_as_EventWidget()->position(), fbs::home::HomeWidgetPositionType::Right);
    const auto received = sys_days(2024y / 5 / 1) + 12h;
    EXPECT_EQ(UserConversions::EndsAt(received, list->ends_in()), received + 90s);

    EXPECT_EQ(UserConversions::ParseWidgetColor(nullptr), std::nullopt);
    // Exactly one form is accepted: a hash sign followed by six hex digits in either case. For
    // "#00ff00" the pairs 00, ff and 00 give 0, 255, 0. A missing hash, five or eight digits, a
    // letter outside a to f, and colour names all give nullopt instead of a partly read colour.
    const std::pair<const char*, std::optional<UserConversions::Rgb>> colours[] = {
        {"#00ff00", UserConversions::Rgb{0, 255, 0}}, {"#FFFFFF", UserConversions::Rgb{255, 255, 255}},
        {"00ff00", std::nullopt}, {"#00ff0", std::nullopt}, {"#00ff00ff", std::nullopt},
        {"#00fg00", std::nullopt}, {"", std::nullopt}, {"#", std::nullopt}, {"red", std::nullopt},
    };
    for (const auto& [text, expected] : colours) {
        // ParseWidgetColor takes a FlatBuffers string, so each text becomes the root of a small
        // buffer of its own. The builder has to live until the comparison is done because the
        // string is read from its memory.
        flatbuffers::FlatBufferBuilder b;
        b.Finish(b.CreateString(text));
        EXPECT_EQ(UserConversions::ParseWidgetColor(flatbuffers::GetRoot<flatbuffers::String>(b.GetBufferPointer())),
                  expected)
            << text;
    }
}

// A required field missing deep inside a list has to fail the whole answer when it is opened, so
// no caller meets a user whose id is null.
TEST(UserAnswerTest, ListAnswerWithAUserWithoutIdIsRefusedNotRead) {
    const auto goodBytes = test::LoadFixture("user_batch_users.bin");
    EXPECT_EQ(Open(goodBytes)->content_as_GetBatchUsersResponse()->users()->size(), 2u);

    // flatc refuses to write a user without its id, so this one is built by hand.
    flatbuffers::FlatBufferBuilder builder;
    const auto name = builder.CreateString("ghost");
    // Uses the raw table calls because the generated builder would check the required id on
    // finishing. The name has to be created before this line, since strings may not be written
    // while a table is open.
    const auto start = builder.StartTable();
    builder.AddOffset(fbs::user::User::VT_USERNAME, name);
    // The raw call returns a plain position. Wrapping it in a typed offset lets the generated
    // functions accept the incomplete table as a user.
    const flatbuffers::Offset<fbs::user::User> user(builder.EndTable(start));
    const std::vector<flatbuffers::Offset<fbs::user::User>> users{user};
    const auto answer = user_fbs::CreateGetBatchUsersResponseDirect(builder, &users);
    builder.Finish(user_fbs::CreateServerContent(builder, user_fbs::AnyServerContent::GetBatchUsersResponse,
                                                 answer.Union()));
    const std::vector<uint8_t> bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    // The refusal comes from opening the buffer, before any accessor is used; the fixture above
    // shows that a complete list passes the same way.
    EXPECT_THROW(Open(bytes), ProtocolException);
}

// Opens each model as the root of its own buffer instead of inside a service answer, so the tables
// are verified independently of the unions that carry them.
TEST(WorldModelTest, ListingsProfilesInstancesAndAvatars) {
    const auto infoBytes = test::LoadFixture("world_info_owned_room.bin");
    const auto info = VerifiedBuffer<fbs::world::WorldInfo>::Open(infoBytes, "world");
    EXPECT_EQ(info->created_at(), 1700000000);
    EXPECT_EQ(info->top_friends()->Get(0)->username()->str(), "ed");
    const auto* room = info->owned_room();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->title()->str(), "Ed's loft");
    // The room comes without an owner even though it is an owned room, so display code cannot take
    // the owner from here without a null check.
    EXPECT_EQ(room->owner(), nullptr);
    EXPECT_TRUE(room->access()->friends());
    EXPECT_FALSE(room->access()->all());
    EXPECT_EQ(room->monthly_host_price(), 250);
    EXPECT_EQ(info->badges()->size(), 2u);
    EXPECT_TRUE(info->requires_18_plus());
    EXPECT_EQ(info->room_address(), nullptr);

    const auto profileBytes = test::LoadFixture("world_profile_unknown_update.bin");
    const auto profile = VerifiedBuffer<fbs::world::WorldProfile>::Open(profileBytes, "profile");
    EXPECT_EQ(profile->last_updated_at(), 0);
    EXPECT_EQ(profile->like_status(), fbs::world::LikeStatus::Disliked);
    EXPECT_EQ(profile->time_spent(), 5400u);
    EXPECT_EQ(profile->owner()->id()->str(), "u-1");
    EXPECT_EQ(profile->active_friends(), nullptr);

    const auto sectionBytes = test::LoadFixture("world_section_no_subtitle.bin");
    const auto section = VerifiedBuffer<fbs::world::WorldSection>::Open(sectionBytes, "section");
    EXPECT_EQ(section->subtitle(), nullptr);
    EXPECT_EQ(section->type(), fbs::world::WorldSectionType::Banner);
    EXPECT_FALSE(section->has_more());

    const auto instanceBytes = test::LoadFixture("world_instance.bin");
    const auto instance = VerifiedBuffer<fbs::world::WorldInstance>::Open(instanceBytes, "instance");
    ASSERT_EQ(instance->boosts()->size(), 2u);
    const auto noon = sys_days(2024y / 5 / 1) + 12h;
    // The offset is added to the time of receipt: 90 seconds after noon is 12:01:30.
    EXPECT_EQ(UserConversions::EndsAt(noon, instance->boosts()->Get(0)->ends_in()), noon + 1min + 30s);
    EXPECT_EQ(instance->boosts()->Get(0)->duration(), 600u);
    // This boost reads 0, which is a plain unsigned value here and not a null that could be tested
    // for absence.
    EXPECT_EQ(instance->boosts()->Get(1)->ends_in(), 0u);
    EXPECT_FALSE(instance->is_owned_room());

    const auto avatarBytes = test::LoadFixture("avatar_listener.bin");
    const auto avatar = VerifiedBuffer<fbs::avatar::Avatar>::Open(avatarBytes, "avatar");
    // The position is a union. Only the accessor that matches the stored tag returns a pointer,
    // the other gives null, so readers have to try the kinds or switch on the tag.
    ASSERT_NE(avatar->position_as_geometry_Vec3(), nullptr);
    EXPECT_EQ(avatar->position_as_geometry_AnchorPosition(), nullptr);
    EXPECT_EQ(avatar->position_as_geometry_Vec3()->z(), -2.0f);
    EXPECT_FALSE(avatar->is_speaker());
    EXPECT_FALSE(avatar->is_muted());
    EXPECT_FALSE(avatar->is_deafened());
    EXPECT_EQ(avatar->idle_state(), nullptr);
}

// Fields equal to their schema default are not written, which is checked by letting flatc decode
// the result. Changing a default in the schema would alter what these omissions mean to a reader.
TEST(WorldModelTest, WritersOfPosesAndAccessLeaveDefaultsOut) {
    flatbuffers::FlatBufferBuilder builder;
    // All four flags are false and false is the default, so the table is valid but carries no
    // fields and decodes to an empty object.
    builder.Finish(fbs::world::CreateOwnedRoomAccess(builder, false, false, false, false));
    EXPECT_EQ(test::DecodeWithFlatc(std::span(builder.GetBufferPointer(), builder.GetSize()), "Models",
                                    "fbs.world.OwnedRoomAccess"),
              nlohmann::json::object());
    // A finished builder cannot start another root until it is cleared. This discards the first
    // buffer, so it must already have been decoded.
    builder.Clear();
    // Both the frame time of 0 and the FrontRight direction are defaults, which leaves only the
    // animation id on the wire; a reader gets the other two back from the schema.
    builder.Finish(fbs::user::CreatePoseDirect(builder, "sit", 0.0f, fbs::geometry::IsoDirection::FrontRight));
    EXPECT_EQ(test::DecodeWithFlatc(std::span(builder.GetBufferPointer(), builder.GetSize()), "Models",
                                    "fbs.user.Pose"),
              (nlohmann::json{{"animation_id", "sit"}}));
}

// Covers the edges of the plain value conversions: both ends of the tick range, the largest mute,
// dates that do not exist, and phone numbers that must not be reformatted.
TEST(UserConversionTest, TicksMinutesBirthdaysAndPhoneNumbers) {
    EXPECT_EQ(UserConversions::DateTimeFromTicks(0), UserConversions::TickTime(sys_days(1y / 1 / 1)));
    // Ticks are steps of 100 nanoseconds counted from the first day of year 1. There are 719162
    // days up to 1970, and at 864000000000 ticks a day that gives this number.
    EXPECT_EQ(UserConversions::DateTimeFromTicks(621355968000000000), UserConversions::TickTime(sys_days(1970y / 1 / 1)));
    const auto last = UserConversions::DateTimeFromTicks(3155378975999999999);
    ASSERT_TRUE(last);
    // The last accepted value is one tick short of the year 10000, which is checked by adding that
    // tick.
    EXPECT_EQ(*last + UserConversions::Ticks(1), UserConversions::TickTime(sys_days(10000y / 1 / 1)));
    // One step past either end and the extremes of int64_t all give nullopt, so bad input from the
    // wire cannot wrap around into a plausible date.
    for (int64_t outside : {int64_t{-1}, int64_t{3155378976000000000}, std::numeric_limits<int64_t>::min(),
                            std::numeric_limits<int64_t>::max()})
        EXPECT_EQ(UserConversions::DateTimeFromTicks(outside), std::nullopt) << outside;

    EXPECT_EQ(UserConversions::MuteDuration(15), 900s);
    EXPECT_EQ(UserConversions::MuteDuration(0), 0s);
    // The product is 2147483647 times 60, or 128849018820 seconds, which does not fit in 32 bits,
    // so the minutes have to be widened before they are multiplied.
    EXPECT_EQ(UserConversions::MuteDuration(std::numeric_limits<int32_t>::max()),
              seconds(int64_t{std::numeric_limits<int32_t>::max()} * 60));

    // A locale with other digits or separators must not reach the text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // An empty name selects the locale of the environment. The old name was copied into a string
    // first, because the pointer setlocale returns may be overwritten by the next call.
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(UserConversions::FormatBirthday(2001y / 9 / 30), "2001-09-30");
    // The locale belongs to the whole process, so it is put back before other tests run.
    std::setlocale(LC_ALL, previous.c_str());
    // The year is padded to four digits and month and day to two, so year 5 becomes 0005.
    EXPECT_EQ(UserConversions::FormatBirthday(year(5) / 1 / 2), "0005-01-02");
    EXPECT_EQ(UserConversions::FormatBirthday(2000y / 2 / 29), "2000-02-29");
    // 2001 is not a leap year, so the day does not exist and is refused rather than moved to 1
    // March. The year 10000 below is refused because it would need a fifth digit.
    EXPECT_THROW(UserConversions::FormatBirthday(2001y / 2 / 29), base::ArgumentException);
    EXPECT_THROW(UserConversions::FormatBirthday(year(10000) / 1 / 1), base::ArgumentException);

    // The number after the country code is passed on as typed: the space here and the leading zero
    // below both stay.
    EXPECT_EQ(UserConversions::FormatPhoneNumber(1, "555 0100"), "+1 555 0100");
    EXPECT_EQ(UserConversions::FormatPhoneNumber(44, "07700900123"), "+44 07700900123");
}

// Hostile buffers of the user service: every truncation, flipped bits and a
// tag naming another member are refused by the verifier or read in bounds.
void ReadEverything(const std::vector<uint8_t>& bytes) {
    // Opening may throw, and that is one of the accepted outcomes. Once it succeeds, at most one
    // of the branches below runs, because the accessors of the other members return null. The
    // results are thrown away; what matters is that the memory behind them is read.
    const auto content = Open(bytes);
    if (const auto* a = content->content_as_GetActivitiesResponseV2()) {
        for (const auto* p : UserConversions::KnownPinnedActivities(a->pinned_activities()))
            (void)p->data_type();
        // Verification does not promise that optional fields exist, so the list, the metadata and
        // the title are each tested before use. Copying the title to a string reads every
        // character of it.
        if (a->activities())
            for (const auto* activity : *a->activities())
                if (const auto* d = activity->drop_notification_metadata(); d && d->title())
                    (void)d->title()->str();
    }
    if (const auto* w = content->content_as_GetVWWidgetsResponse())
        for (const auto* widget : UserConversions::KnownWidgets(w->widgets()))
            if (const auto* list = widget->widget_as_ListWidget())
                (void)UserConversions::ParseWidgetColor(list->background_color());
    // Each level is tested before the next is followed, because a damaged buffer can pass
    // verification with any of these optional tables missing.
    if (const auto* p = content->content_as_GetUserProfileResponse(); p && p->profile() && p->profile()->social_links())
        for (const auto* link : *p->profile()->social_links())
            if (link->value())
                (void)link->value()->str();
}

// Runs three kinds of damage over each fixture. Only ProtocolException is swallowed, so another
// exception type or a crash fails the test. Damage that still reads cleanly is accepted, since not
// every changed byte makes a buffer invalid.
TEST(UserMalformedInputTest, TruncationsFlipsAndWrongTagsAreRefusedOrReadInBounds) {
    for (const char* fixture : {"user_activities.bin", "user_widgets.bin", "user_profile.bin"}) {
        SCOPED_TRACE(fixture);
        const auto original = test::LoadFixture(fixture);
        // Makes sure the untouched fixture is readable; otherwise the refusals below would say
        // nothing about the damage.
        ASSERT_NO_THROW(ReadEverything(original));
        // Covers each shorter length, starting with the empty buffer and stopping one byte short
        // of the whole.
        for (size_t length = 0; length < original.size(); ++length) {
            try {
                // The copy is a new allocation holding only the kept bytes. Passing a shorter view
                // of the original would leave the missing bytes readable behind it and hide a read
                // past the end.
                ReadEverything(std::vector<uint8_t>(original.begin(), original.begin() + length));
            } catch (const ProtocolException&) {
            }
        }
        int refused = 0;
        for (size_t i = 0; i < original.size(); ++i) {
            // Tries a low bit and the two highest bits of each byte, which moves offsets and
            // lengths by small and by large amounts.
            for (uint8_t bit : {uint8_t{0x01}, uint8_t{0x40}, uint8_t{0x80}}) {
                auto flipped = original;
                flipped[i] ^= bit;
                try {
                    ReadEverything(flipped);
                } catch (const ProtocolException&) {
                    ++refused;
                }
            }
        }
        // Many flips only change a character or a number and stay valid, so no exact count is
        // expected. At least one refusal shows that verification is really taking place.
        EXPECT_GT(refused, 0);
        const auto content = Open(original);
        const auto* tag = test::AddressOfField(content.Root(), user_fbs::ServerContent::VT_CONTENT_TYPE);
        ASSERT_NE(tag, nullptr);
        // The root lies inside original itself, so subtracting the start of the vector gives the
        // position of the tag byte, which is the same in every copy.
        const auto at = static_cast<size_t>(tag - original.data());
        // Zero is left out, and the remaining 255 values include the fixture's real tag, known
        // members and numbers without a member. The table behind the tag stays the same, so it is
        // now checked as if it were a different type.
        for (int other = 1; other < 256; ++other) {
            auto retagged = original;
            retagged[at] = static_cast<uint8_t>(other);
            try {
                ReadEverything(retagged);
            } catch (const ProtocolException&) {
            }
        }
    }
}

}  // namespace
}  // namespace ql
