// The settings as read from the user service's answers and their edited
// copies.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "model/notifications/NotificationSettings.h"
#include "model/notifications/NotificationSourceExtensions.h"
#include "protocol/User_generated.h"

namespace ql::Notifications {
namespace {

using Value = NotificationSettingValue;
namespace user = fbs::networking::socket::user;

// Reads the whole file as raw bytes. Binary mode matters because text mode could translate line
// endings on some platforms and shift the offsets a FlatBuffer relies on.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_NOTIFICATION_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The title and example are derived from the identifier, so "a" gets "a title" and "a example",
// which the clone checks below compare against. The default mask 7 is 1 + 2 + 4, which allows all
// three values.
SettingPtr Setting(const std::string& identifier, Value value, uint32_t allowed = 7) {
    return std::make_shared<const NotificationSetting>(identifier, value, identifier + " title",
                                                       identifier + " example", allowed);
}

TEST(NotificationSettingTest, AllowedValuesAreTheMasksMembersInAscendingOrder) {
    struct Case {
        uint32_t mask;
        std::vector<Value> expected;
    };
    // Bit 1 stands for Off, 2 for FromFollows and 4 for On, so 5 = 4 + 1 gives Off and On. The
    // setting's own value, Off in every row, does not add itself to the list: mask 2 yields
    // FromFollows alone.
    const Case cases[] = {
        {5, {Value::Off, Value::On}},
        {0, {}},
        {7, {Value::Off, Value::FromFollows, Value::On}},
        {2, {Value::FromFollows}},
        // Bits that name no value are ignored.
        {0xFFFFFFF8u | 4u, {Value::On}},
        {4096, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Setting("a", Value::Off, c.mask)->AllowedValues(), c.expected) << "mask " << c.mask;
}

TEST(NotificationSettingTest, AnAnswerIsReadGroupByGroupAndAMissingValueIsOff) {
    const auto bytes = Fixture("settings_two_groups");
    // The root points into the bytes rather than copying them, so the vector has to stay alive for
    // as long as content is read.
    const auto* content = flatbuffers::GetRoot<user::ServerContent>(bytes.data());
    // The union accessor returns null when the content holds another message type. The assertion
    // ends the test there, before the next statement dereferences the result.
    ASSERT_TRUE(content->content_as_GetNotificationSettingsResponse());
    const NotificationSettings settings(*content->content_as_GetNotificationSettingsResponse());

    EXPECT_TRUE(settings.PushEnabled());
    EXPECT_TRUE(settings.InAppEnabled());
    EXPECT_FALSE(settings.SmsOptedIn());
    // A fatal check, because the lines below index into the groups and would read past the end of
    // a shorter list.
    ASSERT_EQ(settings.Groups().size(), 2u);
    const auto& social = settings.Groups()[0];
    EXPECT_EQ(social.Name(), "Social");
    ASSERT_EQ(social.Settings().size(), 2u);
    EXPECT_EQ(social.Settings()[0]->Identifier(), "new-follower");
    EXPECT_EQ(social.Settings()[0]->Value(), Value::On);
    EXPECT_EQ(social.Settings()[0]->DisplayName(), "New followers");
    EXPECT_EQ(social.Settings()[0]->Example(), "Bea started following you.");
    EXPECT_EQ(social.Settings()[0]->AllowedValues(), (std::vector<Value>{Value::Off, Value::On}));
    EXPECT_EQ(social.Settings()[1]->Value(), Value::FromFollows);
    const auto& rooms = settings.Groups()[1];
    EXPECT_EQ(rooms.Name(), "Rooms");
    ASSERT_EQ(rooms.Settings().size(), 1u);
    EXPECT_EQ(rooms.Settings()[0]->Value(), Value::Off) << "written without a value";
    EXPECT_EQ(rooms.Settings()[0]->Example(), "");
}

TEST(NotificationSettingGroupTest, UpdateSettingClonesEveryMatchAndSharesTheRest) {
    // Two settings share the identifier "a", with "b" between them, so an update that stopped at
    // the first match or changed the order would be caught.
    const NotificationSettingGroup group("Social", {Setting("a", Value::On, 5), Setting("b", Value::Off),
                                                    Setting("a", Value::Off, 5)});

    // Mask 5 does not include FromFollows, yet the update takes it: UpdateSetting does not check
    // the new value against the allowed ones. The value also differs from both old ones, On and
    // Off, so each match must visibly change.
    const auto updated = group.UpdateSetting("a", Value::FromFollows);
    EXPECT_EQ(updated.Name(), "Social");
    ASSERT_EQ(updated.Settings().size(), 3u);
    for (const int i : {0, 2}) {
        // Comparing the pointers, not the contents, shows that a matching setting is a new object.
        EXPECT_NE(updated.Settings()[i], group.Settings()[i]);
        EXPECT_EQ(updated.Settings()[i]->Value(), Value::FromFollows);
        EXPECT_EQ(updated.Settings()[i]->Identifier(), "a");
        EXPECT_EQ(updated.Settings()[i]->DisplayName(), "a title");
        EXPECT_EQ(updated.Settings()[i]->Example(), "a example");
        EXPECT_EQ(updated.Settings()[i]->AllowedValues(), (std::vector<Value>{Value::Off, Value::On}));
    }
    // Equal pointers mean that the setting without a match is the same object in both groups, not
    // an equal copy.
    EXPECT_EQ(updated.Settings()[1], group.Settings()[1]);
    EXPECT_EQ(group.Settings()[0]->Value(), Value::On) << "the old group is left as it was";

    const auto untouched = group.UpdateSetting("A", Value::On);
    // The vectors compare pointer by pointer, so equality here also proves that nothing was cloned
    // when no identifier matched.
    EXPECT_EQ(untouched.Settings(), group.Settings()) << "identifiers compare case-sensitively";
}

TEST(NotificationSettingsTest, NotificationsAreOffWhenBothChannelsAreOffOrEverySettingIs) {
    struct Case {
        bool push;
        bool inApp;
        std::vector<std::vector<Value>> groups;
        bool settingsOff;
        bool notificationsOff;
    };
    // Notifications are off if push and in-app are both off, or if every setting is Off. Row 1 has
    // a setting that is On but no channel, so only notificationsOff is true. Rows 3 and 4 have no
    // settings at all, which counts as all off. In row 5 a single On in the last group is enough
    // to keep both results false.
    const Case cases[] = {
        {false, true, {{Value::Off}, {Value::FromFollows}}, false, false},
        {false, false, {{Value::On}}, false, true},
        {true, false, {{Value::Off, Value::Off}, {}}, true, true},
        {true, true, {}, true, true},
        {true, true, {{}}, true, true},
        {true, false, {{Value::Off}, {Value::Off, Value::On}}, false, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        std::vector<NotificationSettingGroup> groups;
        for (const auto& values : c.groups) {
            std::vector<SettingPtr> settings;
            for (const auto value : values)
                settings.push_back(Setting("s", value));
            groups.emplace_back("g", std::move(settings));
        }
        // Both SMS states expect the same results, so opting in to SMS does not keep notifications
        // on by itself. The groups are passed without a move because the second pass needs them
        // again.
        for (const bool sms : {false, true}) {
            const NotificationSettings settings(c.push, c.inApp, sms, groups);
            EXPECT_EQ(settings.AreSettingsOff(), c.settingsOff) << "row " << row;
            EXPECT_EQ(settings.AreNotificationsOff(), c.notificationsOff) << "row " << row << " sms " << sms;
        }
        ++row;
    }
}

TEST(NotificationSourceTest, EachSourceHasItsTextAndAnyOtherValueIsRefused) {
    using Source = fbs::user::NotificationSource;
    // Texts are compared by their Index, so the check does not depend on the wording or the
    // current language.
    EXPECT_EQ(ToLocalizedString(Source::Off).Index, Strings::off.Index);
    EXPECT_EQ(ToLocalizedString(Source::FromFriends).Index, Strings::from_friends.Index);
    EXPECT_EQ(ToLocalizedString(Source::FromFollows).Index, Strings::from_people_i_follow.Index);
    EXPECT_EQ(ToLocalizedString(Source::FromEveryone).Index, Strings::from_everyone.Index);
    try {
        ToLocalizedString(static_cast<Source>(4));
        // Reached only if the call above returns normally; without it the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "a value outside the enum is refused";
    } catch (const base::ArgumentOutOfRangeException& e) {
        // The message has to mention "source", so that the error tells which argument was refused.
        EXPECT_NE(std::string(e.what()).find("source"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace ql::Notifications
