/*
 * Loads the built-in string database in English, Polish, Arabic and Brazilian Portuguese and
 * checks the texts that reach the screen. Each test calls Load first, which passes the database
 * and a language code to the manager. The Strings handles identify a text by its index, and their
 * ToString, Format and FormatPlural calls then resolve it in the loaded language. Compile-time
 * checks pin a few of these indices, while a walk over the key index at run time checks that
 * names, positions and texts agree.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/localization/BuiltInLocalization.h"
#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

// An index is a position in the key table, so a key inserted or removed shifts the handles behind
// it. Pinning the first, some middle and the last position turns a shift that reaches one of them
// into a compile error. num_months at 2280 is the last of the 2281 keys, as counting starts at 0.
static_assert(Strings::report.Index == 0);
static_assert(Strings::report_user.Index == 1);
static_assert(Strings::just_now.Index == 395);
static_assert(Strings::cancel.Index == 401);
static_assert(Strings::num_months.Index == 2280);
static_assert(Strings::KeyCount == 2281);

class BuiltInLocalizationTest : public test::LocalizationTest {
protected:
    LocalizationDatabase& Load(const char* code) {
        // The manager has to be loaded before its database is dereferenced; the reference returned
        // is to whatever database the manager holds after this call.
        LoadManager(BuiltInLocalization::CreateDatabase(), code);
        return *LocalizationManager::Database();
    }
};

TEST_F(BuiltInLocalizationTest, TheHandlesMatchTheKeyIndex) {
    auto& db = Load("en");
    // Fatal, because the cases below index the table by handle, and a shorter table would be read
    // past its end.
    ASSERT_EQ(db.Index()->KeyCount(), Strings::KeyCount);
    struct Case {
        LocalizedString handle;
        const char* name;
    };
    // Handle and key names differ where the key is a C++ keyword: default, delete, or and return
    // get a leading underscore in the handle only. The _new and mute_for_ keys carry their
    // underscores in the table itself, so underscores can't simply be stripped to get from one
    // name to the other.
    const Case cases[] = {
        {Strings::report, "report"},  {Strings::just_now, "just_now"},
        {Strings::cancel, "cancel"},  {Strings::mute_for_, "mute_for_"},
        {Strings::_new, "_new"},      {Strings::_default, "default"},
        {Strings::_delete, "delete"}, {Strings::_or, "or"},
        {Strings::_return, "return"}, {Strings::num_months, "num_months"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((*db.Index())[c.handle.Index], c.name);
    }
    // Every key resolves by name to its own position, and has a text.
    std::set<std::string> seen;
    for (int i = 0; i < db.Index()->KeyCount(); ++i) {
        const std::string& key = (*db.Index())[i];
        // insert reports false in second when the key is already there, so a name that occurs
        // twice in the table fails here.
        EXPECT_TRUE(seen.insert(key).second) << key;
        LocalizedString found;
        ASSERT_TRUE(db.TryGetString(key, found, false)) << key;
        EXPECT_EQ(found.Index, i) << key;
        std::string text;
        // An entry for which Format throws InvalidOperationException is tried as a plural with the
        // count 2. Another exception type isn't caught and fails the test. The values x and y
        // merely fill placeholders, since only an empty result counts as a failure.
        try {
            text = db.Format(found, "x", "y");
        } catch (const base::InvalidOperationException&) {
            text = db.FormatPlural(found, 2);
        }
        EXPECT_FALSE(text.empty()) << key;
    }
}

TEST_F(BuiltInLocalizationTest, EnglishTexts) {
    Load("en");
    EXPECT_EQ(Strings::report.ToString(), "Report");
    EXPECT_EQ(Strings::num_months.FormatPlural(1), "1 month");
    EXPECT_EQ(Strings::num_months.FormatPlural(12), "12 months");
    EXPECT_EQ(Strings::_default.ToString(), "Default");
    EXPECT_EQ(Strings::time_ago.Format("5m"), "5m ago");
    EXPECT_EQ(Strings::user_liked_your_post.Format("Ann"), "<b>Ann</b> liked your post");
    EXPECT_EQ(
        Strings::agree_to_privacy_policy.ToString(),
        "I agree to the <link=\"privacy_policy\">Privacy Policy</link> and the <link=\"terms\">Terms</link>");
    EXPECT_EQ(Strings::you_unlocked.Format("a hat"), "You unlocked <b><color=#FF8800FF>a hat</b></color>!");
    // None stands for no text and has to give an empty string, not a placeholder or an exception.
    EXPECT_EQ(LocalizedString::None.ToString(), "");
}

// Whole English sentences as the screens format them, with the values their
// callers pass, from every part of the client and across the key table.
TEST_F(BuiltInLocalizationTest, EnglishSentencesWithTheirValues) {
    Load("en");
    // The text member is formatted while the array is being built, so Load has to come before it.
    // The where member is just a label for the failure message and may repeat.
    struct Case {
        const char* where;
        std::string text;
        const char* expected;
    };
    // Arguments follow the placeholder numbers, which needn't be the order in which they are read:
    // item_added_to_your_inventory takes the item and then the count, yet gives "2 × Red Hat added
    // to your inventory". An amount passed as text, such as "1,200", already has its separators.
    const Case cases[] = {
        // time
        {"time ago", Strings::time_ago.Format("5m"), "5m ago"},
        {"minutes ago", Strings::num_minutes_ago.FormatPlural(1), "1 minute ago"},
        {"brief span", Strings::num_seconds.FormatPlural(42), "42 seconds"},
        {"days to go", Strings::in_num_days.FormatPlural(1), "in 1 day"},
        // social and activity
        {"activity", Strings::user_liked_your_post.Format("Ann"), "<b>Ann</b> liked your post"},
        {"follow request", Strings::user_wants_to_follow_you.Format("Bo"), "<b>Bo</b> wants to follow you"},
        {"message request", Strings::user_wants_to_send_you_a_message.Format("Ann"),
         "Ann wants to send you a message"},
        {"follow requests", Strings::you_have_num_requests.FormatPlural(2), "You have 2 requests"},
        // chat and inbox
        {"whisper in", Strings::user_whispered.Format("Ann"), "Ann whispered to you"},
        {"whisper out", Strings::you_whispered.Format("Bo"), "You whispered to Bo"},
        {"whisper failed", Strings::user_not_in_room.Format("Cy"), "Cy isn't in this room."},
        {"new messages", Strings::num_new_messages.FormatPlural(1), "1 new message"},
        {"new messages", Strings::num_new_messages.FormatPlural(7), "7 new messages"},
        // moderation
        {"warning", Strings::user_will_be_warned_for.Format("Ann", "spam"), "Ann will be warned for spam"},
        {"ban", Strings::user_will_be_banned_for.Format("Ann", "scamming"), "Ann will be banned for scamming"},
        {"moderation", Strings::choose_reason_for_moderating_user.Format("Bo"), "Why are you moderating Bo?"},
        {"ban length", Strings::hours_amount_ban.Format(12), "12 hours"},
        {"offender", Strings::you_have_been_banned_for.Format("spam"), "You have been banned for spam."},
        // rooms
        {"room owner", Strings::belongs_to.Format("Ann"), "Belongs to Ann"},
        {"whereabouts", Strings::in_room.Format("The Cafe"), "In The Cafe"},
        {"room info", Strings::x_people_here.FormatPlural(12), "12 people here"},
        {"room info", Strings::num_spectators.FormatPlural(1), "1 spectator"},
        // marketplace
        {"sold", Strings::listings_have_been_sold.Format("3", "1,200"),
         "3 of your listings sold for a total of 1,200 gold."},
        {"relisted", Strings::relisted_num_items.FormatPlural(1), "Relisted 1 item"},
        {"relisted", Strings::relisted_num_items.FormatPlural(4), "Relisted 4 items"},
        {"not relisted", Strings::num_items_could_not_be_listed.FormatPlural(2), "2 items couldn't be listed again."},
        {"expired", Strings::your_listings_have_expired.Format("Red Hat", "2"),
         "Your listings of Red Hat and 2 more have expired"},
        {"price hint", Strings::minimum_price_for_this_item.Format("50"), "The lowest price for this item is 50."},
        // shop and items
        {"purchase limit", Strings::shop_limit_note_months.Format(2, 5), "2 of 5 left this month"},
        {"discount", Strings::percent_off.Format(30), "30% off"},
        {"owned", Strings::amount_owned.Format(3), "You own 3"},
        {"returned", Strings::item_added_to_your_inventory.Format("Red Hat", "2"),
         "2 × Red Hat added to your inventory"},
        {"exchange", Strings::exchange_num_items.FormatPlural(3), "Exchange 3 items"},
        {"unlocked", Strings::you_unlocked.Format("a hat"), "You unlocked <b><color=#FF8800FF>a hat</b></color>!"},
        // crews and events
        {"crew rank", Strings::promote_to_rank.Format("Admin"), "Promote to Admin"},
        {"crew", Strings::num_pending_approval.Format("4"), "4 waiting for approval"},
        {"stage", Strings::stage_out_of10.Format(3), "Stage 3 of 10"},
        {"stage", Strings::promoted_to_bonus_stage.Format(2), "You moved up to bonus stage 2!"},
        {"stage", Strings::demoted_to_stage.Format(9), "You dropped to stage 9"},
        // account
        {"sign-in", Strings::continue_with_service.Format("Google"), "Continue with Google"},
        {"password reset", Strings::account_not_found_message.Format("ann99"),
         "We couldn't find an account named ann99. Check the spelling and try again."},
        {"limits", Strings::maximum_n_characters.Format(30), "Up to 30 characters"},
        // plain labels named by their words
        {"button", Strings::invite.ToString(), "Invite"},
        {"button", Strings::play.ToString(), "Play"},
        {"button", Strings::add.ToString(), "Add"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected) << c.where;
    }
}

TEST_F(BuiltInLocalizationTest, UnknownKeysGetAStableRunTimeIndex) {
    auto& db = Load("en");
    LocalizedString first;
    // The first lookup of an unknown key returns false but still fills the handle. The key gets
    // the first index behind the built-in ones, 2281, which holds only if no other unknown key was
    // asked for in this database before. Its text is the name in capitals between underscores, so
    // a missing translation stands out on screen.
    EXPECT_FALSE(db.TryGetString("shiny_new_key", first));
    EXPECT_EQ(first.Index, Strings::KeyCount);
    EXPECT_EQ(first.ToString(), "_SHINY_NEW_KEY_");
    LocalizedString again;
    // Now the key is registered, so the lookup succeeds and has to return the same index; handles
    // kept by callers stay valid.
    EXPECT_TRUE(db.TryGetString("shiny_new_key", again));
    EXPECT_EQ(again, first);
}

TEST_F(BuiltInLocalizationTest, PolishPluralsAndFallback) {
    Load("pl");
    struct Case {
        double count;
        const char* expected;
    };
    // Polish has one form for exactly 1, a second for counts ending in 2 to 4 and a third for the
    // other whole numbers. The endings 12 to 14 belong to the third form, so 22 gives minuty but
    // 12 gives minut, and 21 isn't treated like 1. The fraction 1.5 is printed without decimals as
    // 2 and takes minuty.
    const Case cases[] = {{1, "1 minuta"}, {2, "2 minuty"}, {22, "22 minuty"}, {12, "12 minut"},
                          {5, "5 minut"},  {0, "0 minut"},  {21, "21 minut"},  {1.5, "2 minuty"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Strings::num_minutes.FormatPlural(c.count), c.expected) << c.count;
    }
    EXPECT_EQ(Strings::cancel.ToString(), "Anuluj");
    // Keys Polish leaves out come from English.
    EXPECT_EQ(Strings::num_months.FormatPlural(3), "3 months");
    EXPECT_EQ(Strings::num_likes.FormatPlural(1234), "1\u00A0234 polubienia");
}

TEST_F(BuiltInLocalizationTest, ArabicPluralsAndDirection) {
    Load("ar");
    EXPECT_TRUE(LocalizationManager::Language()->IsRTL());
    // Arabic has words of its own for one and two, written without a digit. Above that the last
    // two digits decide: 103 ends in 03 and falls in the range 3 to 10, while 111 ends in 11 and
    // falls in 11 to 99. 100 ends in 00 and takes a further form, so testing small numbers alone
    // would miss cases.
    EXPECT_EQ(Strings::num_minutes.FormatPlural(1), "دقيقة واحدة");
    EXPECT_EQ(Strings::num_minutes.FormatPlural(2), "دقيقتان");
    EXPECT_EQ(Strings::num_minutes.FormatPlural(103), "103 دقائق");
    EXPECT_EQ(Strings::num_minutes.FormatPlural(111), "111 دقيقة");
    EXPECT_EQ(Strings::num_likes.FormatPlural(100), "100 إعجاب");
    EXPECT_EQ(Strings::num_likes.FormatPlural(11), "11 إعجابا");
}

TEST_F(BuiltInLocalizationTest, BrazilianPortuguese) {
    Load("pt-br");
    EXPECT_EQ(LocalizationManager::Language()->DisplayName(), "português (Brasil)");
    EXPECT_EQ(Strings::num_days.FormatPlural(1), "1 dia");
    EXPECT_EQ(Strings::num_days.FormatPlural(3), "3 dias");
    EXPECT_EQ(Strings::time_ago.Format("2d"), "há 2d");
    // The grouping sign comes from the language too: 1500 is written with a dot here, where
    // English would use a comma.
    EXPECT_EQ(Strings::num_likes.FormatPlural(1500), "1.500 curtidas");
}

TEST_F(BuiltInLocalizationTest, LanguagesInDisplayOrder) {
    auto& db = Load("en");
    // Fatal, because the loop reads four entries by index.
    ASSERT_EQ(db.Languages().size(), 4u);
    const char* codes[] = {"en", "pl", "ar", "pt-br"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(db.Languages()[i]->Code(), codes[i]);
    }
}

}  // namespace
}  // namespace ql
