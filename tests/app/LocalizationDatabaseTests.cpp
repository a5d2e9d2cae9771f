/*
 * Checks how a localization database turns key indices into text and how a language object reads
 * its code, culture and display name from a string table. Most database tests build the same small
 * set of tables, call Load with a language code, then compare formatted results with literal
 * strings. Load is the step that matters: before it, and again after Unload, lookups give empty
 * text. Run-time keys live only as long as one load, so the order of calls within a test fixes the
 * indices it expects. The tests at the end build language objects directly from tables, without a
 * database.
 */
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

using engine::SystemLanguage;
using test::MakeTable;

// Keys: 0 hello, 1 only_default, 2 nowhere, 3 apples (plural), 4 styled.
std::shared_ptr<LocalizationDatabase> SmallDatabase() {
    // A key's position in this list is the index that LocalizedString carries. With five keys, 0
    // to 4 are taken, so the first run-time key gets 5; adding a key here shifts the indices
    // expected by the tests below.
    auto index = StringIndex::Create({"hello", "only_default", "nowhere", "apples", "styled"});
    auto en = MakeTable("strings-en", SystemLanguage::English,
                        {{"hello", {"Hello {0}"}},
                         {"only_default", {"Default only"}},
                         {"apples", {"{0} apple", "{0} apples"}, true},
                         {"styled", {"[1{0}]1 and [2{1}]2"}}});
    // Polish has four plural forms where English has two. The second and fourth share the same
    // text, so a result with that word cannot show which of the two was picked.
    auto pl = MakeTable("strings-pl", SystemLanguage::Polish,
                        {{"hello", {"Cześć {0}"}},
                         {"apples", {"{0} jabłko", "{0} jabłka", "{0} jabłek", "{0} jabłka"}, true},
                         {"styled", {"[2{1}]2 i [1{0}]1"}}});
    // Only one key is translated here, which leaves the other keys to the default table.
    auto pt = MakeTable("strings-pt-br", SystemLanguage::Portuguese, {{"hello", {"Olá {0}"}}});
    // Gives the "styled" key two styles, bold first and italic second. In the texts, the part
    // between [1 and ]1 comes out bold and the part between [2 and ]2 italic.
    auto styles = StringStyles::Create(
        {{"styled", 0, 2}}, {{0, 1}, {1, 1}},
        {{StringStyles::StyleType::Bold, 0}, {StringStyles::StyleType::Italic, 0}}, {}, {});
    return std::make_shared<LocalizationDatabase>(
        index, en, std::vector<std::shared_ptr<const StringTable>>{pl, pt}, styles);
}

class LocalizationDatabaseTest : public test::LocalizationTest {};

TEST_F(LocalizationDatabaseTest, ResolvesKeysInTheLanguageWithFallbackToTheDefault) {
    auto db = SmallDatabase();
    // Polish has no "only_default", so index 1 below must come from the English table while index
    // 0 comes from the Polish one.
    db->Load("pl");
    EXPECT_EQ(db->Format(LocalizedString(0), "Ann"), "Cześć Ann");
    EXPECT_EQ(db->Format(LocalizedString(1)), "Default only");
    // A key in neither table shows the default table's first string.
    EXPECT_EQ(db->Format(LocalizedString(2), "x"), "Hello x");
    EXPECT_EQ(db->FormatPlural(LocalizedString(3), 5), "5 jabłek");
    // The count picks the form by the Polish rule, not by size: 5 takes the third form, while 22
    // ends in 2 and goes back to the second.
    EXPECT_EQ(db->FormatPlural(LocalizedString(3), 22), "22 jabłka");
    // A fractional count is shown rounded, so 1.5 is printed as 2.
    EXPECT_EQ(db->FormatPlural(LocalizedString(3), 1.5), "2 jabłka");
    // Styles are the key's, whatever order the language writes them in.
    EXPECT_EQ(db->Format(LocalizedString(4), "A", "B"), "<i>B</i> i <b>A</b>");

    // Loading again on the same object replaces the current language; no Unload is needed in
    // between.
    db->Load("en");
    EXPECT_EQ(db->Format(LocalizedString(0), "Ann"), "Hello Ann");
    EXPECT_EQ(db->FormatPlural(LocalizedString(3), 1), "1 apple");
    EXPECT_EQ(db->Format(LocalizedString(4), "A", "B"), "<b>A</b> and <i>B</i>");
}

TEST_F(LocalizationDatabaseTest, NoneUnloadedAndForeignIndicesGiveEmptyTexts) {
    auto db = SmallDatabase();
    // Nothing is loaded yet, so even a valid index gives empty text instead of an error.
    EXPECT_EQ(db->Format(LocalizedString(0), "Ann"), "");
    EXPECT_EQ(db->FormatPlural(LocalizedString(3), 2), "");
    db->Load("en");
    EXPECT_EQ(db->Format(LocalizedString::None, "a", "b"), "");
    EXPECT_EQ(db->FormatPlural(LocalizedString::None, 3, "a"), "");
    // Indices this database never handed out are read as empty, not past the
    // end of its tables.
    EXPECT_EQ(db->Format(LocalizedString(5)), "");
    EXPECT_EQ(db->Format(LocalizedString(1000000)), "");
    EXPECT_EQ(db->FormatPlural(LocalizedString(-7), 1), "");
    db->Unload();
    EXPECT_FALSE(db->IsLoaded());
    EXPECT_EQ(db->Format(LocalizedString(0), "Ann"), "");
    EXPECT_EQ(db->FormatPlural(LocalizedString(3), 2), "");
    EXPECT_EQ(db->Language(), nullptr);
    EXPECT_TRUE(db->Languages().empty());
}

TEST_F(LocalizationDatabaseTest, PluralKeysMustBeFormattedAsPlurals) {
    auto db = SmallDatabase();
    db->Load("en");
    try {
        // Format has no count to choose a form with, so a key with plurals throws. The failure
        // line after the call is reached only when nothing was thrown.
        db->Format(LocalizedString(3));
        ADD_FAILURE() << "no error";
    } catch (const base::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "FormatPlural should be used for localized strings with plurals");
    }
    // The other way round is fine: a plain text takes the count as argument 1.
    EXPECT_EQ(db->FormatPlural(LocalizedString(0), 3), "Hello 3");
}

TEST_F(LocalizationDatabaseTest, UnknownKeysBecomeRunTimeKeys) {
    auto db = SmallDatabase();
    db->Load("en");
    LocalizedString found;
    EXPECT_TRUE(db->TryGetString("apples", found));
    EXPECT_EQ(found.Index, 3);

    LocalizedString first;
    // False means the key was not known before the call, yet the output is still filled with a
    // usable index. Asking for the same key again returns true with that same index.
    EXPECT_FALSE(db->TryGetString("abc", first));
    EXPECT_EQ(first.Index, 5);
    // A run-time key has no translation, so its text is the key itself in upper case between
    // underscores, and arguments are ignored.
    EXPECT_EQ(db->Format(first, "ignored"), "_ABC_");
    EXPECT_EQ(db->FormatPlural(first, 2), "_ABC_");
    LocalizedString again;
    EXPECT_TRUE(db->TryGetString("abc", again));
    EXPECT_EQ(again.Index, 5);
    LocalizedString second;
    EXPECT_FALSE(db->TryGetString("menu.title", second));
    EXPECT_EQ(second.Index, 6);
    EXPECT_EQ(db->Format(second), "_MENU.TITLE_");

    LocalizedString none;
    // With false as the third argument an unknown key is only looked up, not added, and the result
    // is None.
    EXPECT_FALSE(db->TryGetString("zzz", none, false));
    EXPECT_EQ(none, LocalizedString::None);

    // A new load starts a new set of run-time keys.
    db->Load("pl");
    LocalizedString reloaded;
    EXPECT_FALSE(db->TryGetString("menu.title", reloaded));
    // Before this load "menu.title" had index 6. Numbering restarts after the five built-in keys,
    // so an index kept from an earlier load may now mean another key.
    EXPECT_EQ(reloaded.Index, 5);
}

TEST_F(LocalizationDatabaseTest, RunTimeKeysAreUpperCasedByTheLanguage) {
    auto index = StringIndex::Create({"k"});
    auto en = MakeTable("strings-en", SystemLanguage::English, {{"k", {"k"}}});
    auto tr = MakeTable("strings-tr", SystemLanguage::Turkish, {{"k", {"k"}}});
    LocalizationDatabase db(index, en, {tr}, nullptr);
    db.Load("tr");
    LocalizedString s;
    db.TryGetString("title", s);
    // Turkish upper-cases i to the dotted İ, which a plain ASCII conversion would turn into I.
    EXPECT_EQ(db.Format(s), "_TİTLE_");
}

TEST_F(LocalizationDatabaseTest, WithoutALoadNothingIsAdded) {
    auto db = SmallDatabase();
    LocalizedString s;
    // Run-time keys need a loaded database, so here the lookup fails and hands out no index.
    EXPECT_FALSE(db->TryGetString("abc", s));
    EXPECT_EQ(s, LocalizedString::None);
}

TEST_F(LocalizationDatabaseTest, FindsLanguagesByCode) {
    auto db = SmallDatabase();
    // Codes match whatever their case, and Code() still reports the lower-case form.
    db->Load("PT-BR");
    EXPECT_EQ(db->Language()->Code(), "pt-br");
    EXPECT_EQ(db->Format(LocalizedString(0), "Ana"), "Olá Ana");
    EXPECT_EQ(db->FindLanguage("PL")->Code(), "pl");
    EXPECT_EQ(db->FindLanguage("de")->Code(), "en");
    // An unknown code does not fail while a default table exists; the default language is loaded
    // instead.
    db->Load("xx");
    EXPECT_EQ(db->Language()->Code(), "en");
    // A fatal check, so that a shorter list stops the test before the indexing below reads past
    // its end.
    ASSERT_EQ(db->Languages().size(), 3u);
    EXPECT_EQ(db->Languages()[0]->Code(), "en");
    EXPECT_EQ(db->Languages()[1]->Code(), "pl");
    EXPECT_EQ(db->Languages()[2]->Code(), "pt-br");
    EXPECT_EQ(db->Culture()->Name(), "en-US");
}

TEST_F(LocalizationDatabaseTest, TheLanguageListStartsWithTheDefaultEvenWhenRepeated) {
    auto index = StringIndex::Create({"k"});
    auto en = MakeTable("strings-en", SystemLanguage::English, {{"k", {"default"}}});
    auto en2 = MakeTable("other-en", SystemLanguage::English, {{"k", {"other"}}});
    // Both tables yield the code "en". The default must win, which the text "default" and the
    // pointer comparison confirm.
    LocalizationDatabase db(index, en, {en2}, nullptr);
    db.Load("en");
    ASSERT_EQ(db.Languages().size(), 2u);
    EXPECT_EQ(db.Language(), db.Languages()[0]);
    EXPECT_EQ(db.Format(LocalizedString(0)), "default");
}

TEST_F(LocalizationDatabaseTest, AKeyListedTwiceKeepsItsLastPosition) {
    auto index = StringIndex::Create({"a", "b", "a"});
    auto en = MakeTable("strings-en", SystemLanguage::English, {{"a", {"A"}}, {"b", {"B"}}});
    LocalizationDatabase db(index, en, {}, nullptr);
    db.Load("en");
    LocalizedString s;
    EXPECT_TRUE(db.TryGetString("a", s));
    // The name resolves to the later of positions 0 and 2, but the earlier index still formats to
    // the same text.
    EXPECT_EQ(s.Index, 2);
    EXPECT_EQ(db.Format(LocalizedString(0)), "A");
}

TEST_F(LocalizationDatabaseTest, LoadErrors) {
    auto index = StringIndex::Create({"k"});
    // "mb" has a plural rule but no culture.
    auto mb = MakeTable("strings-mb", SystemLanguage::Unknown, {{"k", {"k"}}});
    auto en = MakeTable("strings-en", SystemLanguage::English, {{"k", {"k"}}});
    LocalizationDatabase withBadTable(index, en, {mb}, nullptr);
    try {
        // The requested language is fine; it is the other table that makes the load throw. One bad
        // table therefore blocks every language and leaves the database unloaded.
        withBadTable.Load("en");
        ADD_FAILURE() << "no error";
    } catch (const base::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "Missing culture for language code 'mb'");
    }
    EXPECT_FALSE(withBadTable.IsLoaded());

    LocalizationDatabase withoutTables(index, nullptr, {}, nullptr);
    try {
        // With no default table there is nothing to fall back on, so an unknown code throws here.
        withoutTables.Load("de");
        ADD_FAILURE() << "no error";
    } catch (const base::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "could not find language for code 'de'");
    }

    // Without a key index a load does nothing.
    LocalizationDatabase withoutIndex(nullptr, en, {}, nullptr);
    withoutIndex.Load("en");
    EXPECT_FALSE(withoutIndex.IsLoaded());
    EXPECT_EQ(withoutIndex.Format(LocalizedString(0)), "");
}

TEST_F(LocalizationDatabaseTest, SystemLanguageMatchesTheDevice) {
    auto db = SmallDatabase();
    engine::SetSystemLanguage(SystemLanguage::Polish);
    // The answer comes from the device setting and needs no Load.
    EXPECT_EQ(db->SystemLanguage()->Code(), "pl");
    // Worked out once, then kept.
    engine::SetSystemLanguage(SystemLanguage::Portuguese);
    EXPECT_EQ(db->SystemLanguage()->Code(), "pl");

    auto other = SmallDatabase();
    engine::SetSystemLanguage(SystemLanguage::Japanese);
    // The kept value belongs to one database, so a new object reads the current setting. No table
    // is Japanese, which leaves the default.
    EXPECT_EQ(other->SystemLanguage()->Code(), "en");
    EXPECT_EQ(other->SystemLanguage(), other->DefaultLanguage());
}

TEST(Language, TakesCodeCultureAndDisplayNameFromTheTable) {
    struct Case {
        const char* table;
        const char* code;
        const char* culture;
        const char* displayName;
    };
    const Case cases[] = {
        {"strings-en", "en", "en-US", "English"},
        {"strings-pt-pt", "pt-pt", "pt-PT", "português (Portugal)"},
        {"strings-pt-br", "pt-br", "pt-BR", "português (Brasil)"},
        {"strings-pl", "pl", "pl-PL", "polski"},
        {"strings-de", "de", "de-DE", "Deutsch"},
        {"strings-ar", "ar", nullptr, "العربية"},
    };
    for (const auto& c : cases) {
        // The system language is Unknown on purpose: code, culture and display name have to come
        // from the table name, where "strings-pt-br" gives "pt-br".
        auto table = MakeTable(c.table, SystemLanguage::Unknown, {});
        Language language(table);
        EXPECT_EQ(language.Code(), c.code) << c.table;
        // A null culture marks a case whose culture name is not checked.
        if (c.culture != nullptr) {
            EXPECT_EQ(language.Name(), c.culture) << c.table;
        }
        EXPECT_EQ(language.DisplayName(), c.displayName) << c.table;
    }
}

TEST(Language, ATableNameWithoutDashHasNoLanguage) {
    auto table = MakeTable("en", SystemLanguage::English, {});
    try {
        Language language(table);
        ADD_FAILURE() << "no error";
    } catch (const base::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "Missing culture for language code '?\?'");
    }
}

TEST(Language, ComparesCodesAndRegions) {
    Language brazil(MakeTable("strings-pt-br", SystemLanguage::Portuguese, {}));
    EXPECT_TRUE(brazil.CompareLanguageCode("PT-BR"));
    // Besides the full code, the region alone matches, and so does an argument whose part before
    // the dash is the region. The language part alone does not match, nor does a mere prefix such
    // as "b".
    EXPECT_TRUE(brazil.CompareLanguageCode("br"));
    EXPECT_TRUE(brazil.CompareLanguageCode("BR-x"));
    EXPECT_FALSE(brazil.CompareLanguageCode("pt"));
    EXPECT_FALSE(brazil.CompareLanguageCode("b"));
    Language polish(MakeTable("strings-pl", SystemLanguage::Polish, {}));
    EXPECT_TRUE(polish.CompareLanguageCode("pl"));
    // A code without a region matches only as a whole here, so adding one to the argument makes
    // the comparison fail.
    EXPECT_FALSE(polish.CompareLanguageCode("pl-pl"));
}

}  // namespace
}  // namespace ql
