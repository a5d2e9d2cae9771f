/*
 * Runs the string-table tool named by QL_STRING_TABLES_TOOL as a child process and checks its exit
 * status, its error text and the C++ it generates. The fixture starts each test with a set of
 * inputs the tool accepts, and a test that needs something else overwrites one of those files
 * before running the tool. Everything passes between test and tool through files in the fixture's
 * folder, including the captured stderr. Each run replaces that error text, so it has to be read
 * before the next run. The tests expect 0 for accepted sources, 1 for refused ones and 2 for a
 * command line without --arity.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the string-table compiler on sources written to a fresh folder.
class StringTableCompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart, and the counter keeps
        // the tests of one process apart, so no two fixtures share a folder.
        static std::atomic<int> counter{0};
        _dir = fs::temp_directory_path() /
               ("ql_string_tables_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(_dir);
        // The order sets the handle numbers the first test looks for: hello 0, num_cats 1, default
        // 2, styled 3. The name "default" is there because it is a C++ keyword.
        Write("keys.txt", "# keys\nhello\nnum_cats\ndefault\nstyled\n");
        // Declares two style ranges for the key, so its text may use {s1} and {s2}; a table that
        // uses {s3} is refused.
        Write("styles.txt", "styled = bold | color #FF0000, link home\n");
        // Keys left out here count as taking no values, which is why default and styled come out
        // as LocalizedText<0>.
        Write("arity.txt", "# counts\nhello 1\nnum_cats 1\n");
        // With no key listed, an English text that merely repeats its key's words is refused, so
        // the texts below all say something more.
        Write("literal.txt", "");
        // Doubled braces stand for one literal brace. The doubled backslash puts the two
        // characters \n into the file, so the tool sees an escape and not a line break.
        Write("en.txt",
              "@name strings-en\n@system-language English\n@rtl false\n"
              "hello = Hello, {0}!\nnum_cats[0] = {0} cat\nnum_cats[1] = {0} cats\n"
              "default = Default {{not an argument}}\nstyled = {s1}A{/s1} and {s2}B{/s2}\\nnext line\n");
    }
    // GoogleTest calls this even after a failed ASSERT in the test body, so the folder goes away
    // with its inputs, outputs and error text.
    void TearDown() override { fs::remove_all(_dir); }

    // Replaces the file if it exists. The temporary stream is destroyed at the end of the
    // statement, which flushes and closes the file before a later Run starts the tool.
    void Write(const std::string& name, const std::string& content) {
        std::ofstream(_dir / name, std::ios::binary) << content;
    }

    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, so a missing output shows up as a
        // failed search in the test.
        std::ifstream in(_dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string Path(const std::string& name) const { return (_dir / name).string(); }

    // The exit status; the tool's error text is left in errors().
    int Run(const std::string& extraTables = "") {
        // The extra tables are pasted straight after the path of en.txt, so the argument must
        // begin with a space, as in " --table " followed by a path.
        std::string command = std::string(QL_STRING_TABLES_TOOL) + " --keys " + (_dir / "keys.txt").string() +
                              " --styles " + (_dir / "styles.txt").string() + " --arity " + Path("arity.txt") +
                              " --literal " + Path("literal.txt") + " --default " +
                              (_dir / "en.txt").string() + extraTables + " --out-header " +
                              (_dir / "Strings.h").string() + " --out-source " +
                              (_dir / "Tables.cpp").string() + " 2> " + (_dir / "errors.txt").string();
        int status = std::system(command.c_str());
        // std::system gives a wait status, not the exit code, and WEXITSTATUS has a meaning only
        // after a normal exit. Anything else becomes -1, which no test expects, so it cannot pass
        // for a refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Errors() const { return Read("errors.txt"); }

    // Must stay a folder of this fixture's own, because TearDown deletes it with everything
    // inside.
    fs::path _dir;
};

TEST_F(StringTableCompilerTest, WritesHandlesInKeyOrderAndRenamesKeywords) {
    // ASSERT ends the test here when the tool fails, since the searches below would then only
    // repeat the failure against missing files.
    ASSERT_EQ(Run(), 0) << Errors();
    std::string header = Read("Strings.h");
    EXPECT_NE(header.find("static constexpr int KeyCount = 4;"), std::string::npos);
    // Each handle's type carries the number of values its callers pass.
    EXPECT_NE(header.find("static constexpr LocalizedText<1> hello{0};"), std::string::npos);
    // A key with indexed forms in English becomes a LocalizedPlural. The template argument is the
    // count from arity.txt and the number in braces is the key's place in keys.txt, counted from
    // 0.
    EXPECT_NE(header.find("static constexpr LocalizedPlural<1> num_cats{1};"), std::string::npos);
    // The keyword cannot be a C++ identifier, so the handle gets a leading underscore while its
    // index stays 2.
    EXPECT_NE(header.find("static constexpr LocalizedText<0> _default{2};"), std::string::npos);
    EXPECT_NE(header.find("static constexpr LocalizedText<0> styled{3};"), std::string::npos);

    std::string source = Read("Tables.cpp");
    // The key index keeps the real name; texts are split into parts.
    EXPECT_NE(source.find("\"default\","), std::string::npos);
    EXPECT_NE(source.find("\"Hello, \""), std::string::npos);
    // Escaped braces do not split a text: the whole value stays one part, with each pair reduced
    // to a single brace.
    EXPECT_NE(source.find("\"Default {not an argument}\""), std::string::npos);
    EXPECT_NE(source.find("{\"num_cats\", 1, 2}"), std::string::npos);
    // Style marks do split a text. "{s1}A{/s1} and {s2}B{/s2}" leaves " and " as a part of its own
    // between the two ranges.
    EXPECT_NE(source.find("\" and \""), std::string::npos);
    // The plain text after {/s2} is again a separate part, and its line break is written as an
    // escape inside the generated literal.
    EXPECT_NE(source.find("\"\\nnext line\""), std::string::npos);
    EXPECT_NE(source.find("{\"styled\", 0, 2}"), std::string::npos);
    EXPECT_NE(source.find("\"home\""), std::string::npos);
    EXPECT_NE(source.find("engine::SystemLanguage::English"), std::string::npos);
}

TEST_F(StringTableCompilerTest, OtherLanguagesMayLeaveKeysOut) {
    // Gives a text for one of the four keys; only the default table has to cover them all.
    Write("pl.txt", "@name strings-pl\n@system-language Polish\nhello = Cześć, {0}!\n");
    ASSERT_EQ(Run(" --table " + (_dir / "pl.txt").string()), 0) << Errors();
    EXPECT_NE(Read("Tables.cpp").find("\"strings-pl\""), std::string::npos);
}

TEST_F(StringTableCompilerTest, RefusesBrokenSources) {
    // Two valid directives, so that the line added by a case is the one thing wrong with the
    // table.
    const std::string head = "@name strings-pl\n@system-language Polish\n";
    // The map is keyed by the table's text, so each case needs a text of its own, and cases run in
    // sorted order and not as listed. In the plural case the forms 0 and 2 leave out 1, which
    // breaks the rule that indexes run without gaps.
    const std::map<std::string, std::string> cases = {
        {head + "unknown_key = x\n", "unknown key: unknown_key"},
        {head + "hello = a\nhello = b\n", "hello: text given twice"},
        {head + "hello = {7}\n", "unknown mark {7}"},
        {head + "hello = {0\n", "unclosed '{'"},
        {head + "hello = a } b\n", "lone '}'"},
        {head + "styled = {s3}x{/s3}\n", "style range 3 not declared"},
        {head + "styled = {s1}x\n", "style range 1 is never closed"},
        {head + "styled = {s1}{s2}x{/s1}{/s2}\n", "does not close the innermost style"},
        {head + "hello = {s1}x{/s1}\n", "style range 1 not declared"},
        {head + "num_cats[0] = a\nnum_cats[2] = b\n", "without gaps"},
        {head + "num_cats = a\nnum_cats[0] = b\n", "mixes a plain text with plural forms"},
        {head + "hello = bad \\q escape\n", "unknown escape"},
        {"@name nodash\n@system-language Polish\n", "@name must be given"},
        {"@name strings-pl\n", "@system-language must be given"},
        {head + "@rtl maybe\n", "@rtl takes true or false"},
        {head + "@colour red\n", "unknown directive @colour"},
        {head + "just words\n", "expected 'key = text'"},
    };
    for (const auto& [table, error] : cases) {
        Write("pl.txt", table);
        EXPECT_EQ(Run(" --table " + (_dir / "pl.txt").string()), 1) << table;
        EXPECT_NE(Errors().find(error), std::string::npos) << table << "\n" << Errors();
        // The English table is still the valid one from SetUp, so the message has to point at the
        // Polish file.
        EXPECT_NE(Errors().find("pl.txt:"), std::string::npos) << Errors();
    }
}

TEST_F(StringTableCompilerTest, TheDefaultTableNeedsEveryKey) {
    // Three keys have no text here. The test looks for the message about num_cats, the first of
    // them in key order.
    Write("en.txt", "@name strings-en\n@system-language English\nhello = Hi\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("the default table has no text for key 'num_cats'"), std::string::npos)
        << Errors();
}

TEST_F(StringTableCompilerTest, RefusesBrokenKeysAndStyles) {
    Write("keys.txt", "hello\nhello\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("key listed twice: hello"), std::string::npos) << Errors();

    // The name has both capital letters and a hyphen, so this case does not tell which of the two
    // the tool objects to.
    Write("keys.txt", "Hello-World\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("not a key name"), std::string::npos) << Errors();

    // The key list must be valid again, or the next runs could fail on it and not on the styles.
    Write("keys.txt", "hello\nnum_cats\ndefault\nstyled\n");
    Write("styles.txt", "styled = glow\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("unknown style: 'glow'"), std::string::npos) << Errors();
    // Four hex digits where a color needs six.
    Write("styles.txt", "styled = color #FF00\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("color needs #RRGGBB"), std::string::npos) << Errors();
    // The target contains a double quote. Targets are written into string literals of the
    // generated source, as the "home" check in the first test shows.
    Write("styles.txt", "styled = link a\"b\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("link needs a target"), std::string::npos) << Errors();
}

// Every text of every language shows exactly the values its callers pass; a
// plural form may leave its count out ("an hour").
TEST_F(StringTableCompilerTest, RefusesTextsWhosePlaceholdersDifferFromTheirCallers) {
    Write("keys.txt", "hello\nnum_cats\ndefault\nstyled\ntwo\n");
    // Here num_cats takes two values, the count {0} and one more {1}; default and styled stay at 0
    // by being left out.
    Write("arity.txt", "hello 1\nnum_cats 2\ntwo 2\n");
    const std::string en = "@name strings-en\n@system-language English\n";
    const std::string good = "default = Default value\nstyled = Styled text\n";
    struct Case {
        std::string english;
        std::string polish;  // empty: no Polish table
        std::string error;   // empty: accepted
    };
    // A plural form may drop {0}, as "a cat in {1}" does, but not {1}. Another language may give
    // one plain text where English has plural forms, as the accepted Polish case shows, but not
    // plural forms where English has one text.
    const Case cases[] = {
        {"hello = Hi {0}\nnum_cats[0] = a cat in {1}\nnum_cats[1] = {0} cats in {1}\ntwo = {1} and {0}\n", "",
         ""},
        {"hello = Hi {0} {1}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\n", "",
         "en.txt:3: hello: {1} but its callers pass 1 value"},
        {"hello = Hi\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\n", "",
         "en.txt:3: hello: no {0} but its callers pass 1 value"},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} cats\ntwo = {0}{1}\n", "",
         "en.txt:5: num_cats: no {1} but its callers pass 2 values"},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}\n", "",
         "two: no {1} but its callers pass 2 values"},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\n",
         "hello = Cześć\n", "pl.txt:3: hello: no {0} but its callers pass 1 value"},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\n",
         "two = {0} {1} {2}\n", "pl.txt:3: two: {2} but its callers pass 2 values"},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\n",
         "num_cats[0] = kot {1}\nnum_cats[1] = {0} koty\nnum_cats[2] = {0} kotów {1}\n",
         "pl.txt:4: num_cats: no {1} but its callers pass 2 values"},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\n",
         "two[0] = {0}{1}\ntwo[1] = {0}{1}\n", "pl.txt:3: two: plural forms, but English gives it one text"},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\n",
         "hello = {0}\nnum_cats = {0} {1}\n", ""},
        {"hello = {0}\nnum_cats[0] = {0} {1}\nnum_cats[1] = {0} {1}\ntwo = {0}{1}\ndefault[0] = a\n"
         "default[1] = b\n",
         "", "default: plural forms take the count and up to four more values; arity.txt gives 0"},
    };
    for (const auto& c : cases) {
        // The last case brings its own default[0] and default[1]. Adding the plain default text as
        // well would mix both kinds for one key and raise a different error.
        const bool hasDefault = c.english.find("default[") != std::string::npos;
        Write("en.txt", en + c.english + (hasDefault ? "styled = Styled text\n" : good));
        // Stays empty for cases without Polish, so a pl.txt left over from an earlier case is not
        // passed to the tool.
        std::string tables;
        if (!c.polish.empty()) {
            Write("pl.txt", "@name strings-pl\n@system-language Polish\n" + c.polish);
            tables = " --table " + Path("pl.txt");
        }
        // An accepted case leaves a header behind, which would make the check for missing output
        // fail in the next refused case. Removing a file that does not exist is no error.
        fs::remove(_dir / "Strings.h");
        const int status = Run(tables);
        if (c.error.empty()) {
            EXPECT_EQ(status, 0) << c.english << c.polish << Errors();
            continue;
        }
        EXPECT_EQ(status, 1) << c.english << c.polish;
        EXPECT_NE(Errors().find(c.error), std::string::npos) << c.english << c.polish << "\n" << Errors();
        EXPECT_FALSE(fs::exists(_dir / "Strings.h")) << "no output from a refused table";
    }
}

TEST_F(StringTableCompilerTest, ReportsEveryDisagreeingTextInOneRun) {
    Write("en.txt",
          "@name strings-en\n@system-language English\nhello = Hello\nnum_cats[0] = {0} cat {1}\n"
          "num_cats[1] = {0} cats\ndefault = Default {0}\nstyled = Styled\n");
    EXPECT_EQ(Run(), 1);
    // One copy is searched for all four messages, which shows that the tool goes on after the
    // first disagreement.
    const std::string errors = Errors();
    EXPECT_NE(errors.find("en.txt:3: hello: no {0}"), std::string::npos) << errors;
    EXPECT_NE(errors.find("en.txt:4: num_cats: {1} but its callers pass 1 value"), std::string::npos) << errors;
    EXPECT_NE(errors.find("en.txt:6: default: {0} but its callers pass 0 values"), std::string::npos) << errors;
    EXPECT_NE(errors.find("en.txt:7: styled: the text only repeats the key's words"), std::string::npos)
        << errors;
}

TEST_F(StringTableCompilerTest, RefusesBrokenArityFiles) {
    // The counts 0, 6 and 8 are the nearest ones outside the accepted 1 to 5 and 7. A key that
    // takes no values is left out of the file, not listed with 0. The order case lists num_cats,
    // key 1, before hello, key 0.
    const std::map<std::string, std::string> cases = {
        {"nobody 1\n", "arity.txt:1: unknown key: nobody"},
        {"hello 1\nhello 1\n", "arity.txt:2: key given twice: hello"},
        {"num_cats 1\nhello 1\n", "arity.txt:2: hello: keys must follow the order of the key list"},
        {"hello 0\n", "hello: a count must be 1 to 5 or 7"},
        {"hello 6\n", "hello: a count must be 1 to 5 or 7"},
        {"hello 8\n", "hello: a count must be 1 to 5 or 7"},
        {"hello\n", "arity.txt:1: expected 'key count'"},
        {"hello 1 2\n", "arity.txt:1: expected 'key count'"},
    };
    for (const auto& [arity, error] : cases) {
        Write("arity.txt", arity);
        EXPECT_EQ(Run(), 1) << arity;
        EXPECT_NE(Errors().find(error), std::string::npos) << arity << "\n" << Errors();
    }
    // Without arity.txt the build stops rather than taking every count as 0.
    std::string command = std::string(QL_STRING_TABLES_TOOL) + " --keys " + Path("keys.txt") + " --styles " +
                          Path("styles.txt") + " --default " + Path("en.txt") + " --out-header " +
                          Path("Strings.h") + " --out-source " + Path("Tables.cpp") + " 2> " +
                          Path("errors.txt");
    int status = std::system(command.c_str());
    // Status 2 tells a wrong command line from a refused source, which gives 1.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    EXPECT_NE(Errors().find("--arity"), std::string::npos) << Errors();
}

// An English text that only repeats its key's words is refused unless the
// key is listed in literal.txt.
TEST_F(StringTableCompilerTest, RefusesTextsThatOnlyRepeatTheirKey) {
    // The last name ends in an underscore, to show that it adds nothing to the key's words: "Mute
    // for" still counts as a repeat.
    Write("keys.txt", "hello\nnum_cats\ndefault\nstyled\nmute_for_\n");
    const std::string head = "@name strings-en\n@system-language English\nhello = Hello, {0}!\n"
                             "num_cats[0] = {0} cat\nnum_cats[1] = {0} cats\nstyled = {s1}A{/s1}{s2}B{/s2}\n";
    struct Case {
        std::string texts;
        std::string literal;
        std::string error;  // empty: accepted
    };
    // Letter case and closing punctuation do not make a text different: "DEFAULT!" and "Mute
    // for..." are still repeats. The list is checked the other way too, so a listed key whose text
    // says more than its words is refused.
    const Case cases[] = {
        {"default = Default\nmute_for_ = Mute for\n", "default\nmute_for_\n", ""},
        {"default = Default\nmute_for_ = Mute for...\n", "default\n",
         "en.txt:8: mute_for_: the text only repeats the key's words"},
        {"default = DEFAULT!\nmute_for_ = Mute for a while\n", "",
         "en.txt:7: default: the text only repeats the key's words"},
        {"default = Default value\nmute_for_ = Mute for a while\n", "default\n",
         "literal.txt:1: default: listed, but its English text is not the key's words"},
        {"default = Default\nmute_for_ = Mute for {0}\n", "nobody\n", "literal.txt:1: unknown key: nobody"},
        {"default = Default\nmute_for_ = Mute for a while\n", "default\ndefault\n",
         "literal.txt:2: key listed twice: default"},
    };
    Write("arity.txt", "hello 1\nnum_cats 1\n");
    for (const auto& c : cases) {
        Write("en.txt", head + c.texts);
        Write("literal.txt", c.literal);
        const int status = Run();
        if (c.error.empty()) {
            EXPECT_EQ(status, 0) << c.texts << Errors();
            continue;
        }
        EXPECT_EQ(status, 1) << c.texts;
        EXPECT_NE(Errors().find(c.error), std::string::npos) << c.texts << "\n" << Errors();
    }
}

TEST_F(StringTableCompilerTest, AnUnchangedOutputIsNotRewritten) {
    ASSERT_EQ(Run(), 0) << Errors();
    auto before = fs::last_write_time(_dir / "Strings.h");
    // Sets the time back an hour, so that a rewrite would show even on a file system with coarse
    // time stamps.
    fs::last_write_time(_dir / "Strings.h", before - std::chrono::hours(1));
    // Read back from the disk, because the file system may round the time it was given.
    auto aged = fs::last_write_time(_dir / "Strings.h");
    ASSERT_EQ(Run(), 0) << Errors();
    // An untouched time stamp keeps a build that compares times from recompiling everything that
    // includes the header.
    EXPECT_EQ(fs::last_write_time(_dir / "Strings.h"), aged);
}

}  // namespace
