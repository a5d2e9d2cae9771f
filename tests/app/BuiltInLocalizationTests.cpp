#include <gtest/gtest.h>

#include <set>

#include "app/localization/BuiltInLocalization.h"
#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

static_assert(Strings::report.Index == 0);
static_assert(Strings::report_user.Index == 1);
static_assert(Strings::just_now.Index == 395);
static_assert(Strings::cancel.Index == 401);
static_assert(Strings::num_months.Index == 2280);
static_assert(Strings::KeyCount == 2281);

class BuiltInLocalizationTest : public test::LocalizationTest {
protected:
    LocalizationDatabase& Load(const char* code) {
        LoadManager(BuiltInLocalization::CreateDatabase(), code);
        return *LocalizationManager::Database();
    }
};

TEST_F(BuiltInLocalizationTest, TheHandlesMatchTheKeyIndex) {
    auto& db = Load("en");
    ASSERT_EQ(db.Index()->KeyCount(), Strings::KeyCount);
    struct Case {
        LocalizedString handle;
        const char* name;
    };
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
        EXPECT_TRUE(seen.insert(key).second) << key;
        LocalizedString found;
        ASSERT_TRUE(db.TryGetString(key, found, false)) << key;
        EXPECT_EQ(found.Index, i) << key;
        std::string text;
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
    EXPECT_EQ(LocalizedString::None.ToString(), "");
}

TEST_F(BuiltInLocalizationTest, UnknownKeysGetAStableRunTimeIndex) {
    auto& db = Load("en");
    LocalizedString first;
    EXPECT_FALSE(db.TryGetString("shiny_new_key", first));
    EXPECT_EQ(first.Index, Strings::KeyCount);
    EXPECT_EQ(first.ToString(), "_SHINY_NEW_KEY_");
    LocalizedString again;
    EXPECT_TRUE(db.TryGetString("shiny_new_key", again));
    EXPECT_EQ(again, first);
}

TEST_F(BuiltInLocalizationTest, PolishPluralsAndFallback) {
    Load("pl");
    struct Case {
        double count;
        const char* expected;
    };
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
    EXPECT_EQ(Strings::num_likes.FormatPlural(1500), "1.500 curtidas");
}

TEST_F(BuiltInLocalizationTest, LanguagesInDisplayOrder) {
    auto& db = Load("en");
    ASSERT_EQ(db.Languages().size(), 4u);
    const char* codes[] = {"en", "pl", "ar", "pt-br"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(db.Languages()[i]->Code(), codes[i]);
    }
}

}  // namespace
}  // namespace ql
