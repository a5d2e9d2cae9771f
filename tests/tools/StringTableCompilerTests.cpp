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
        static std::atomic<int> counter{0};
        _dir = fs::temp_directory_path() /
               ("ql_string_tables_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(_dir);
        Write("keys.txt", "# keys\nhello\nnum_cats\ndefault\nstyled\n");
        Write("styles.txt", "styled = bold | color #FF0000, link home\n");
        Write("en.txt",
              "@name strings-en\n@system-language English\n@rtl false\n"
              "hello = Hello, {0}!\nnum_cats[0] = {0} cat\nnum_cats[1] = {0} cats\n"
              "default = Default {{not an argument}}\nstyled = {s1}A{/s1} and {s2}B{/s2}\\nnext line\n");
    }
    void TearDown() override { fs::remove_all(_dir); }

    void Write(const std::string& name, const std::string& content) {
        std::ofstream(_dir / name, std::ios::binary) << content;
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(_dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The exit status; the tool's error text is left in errors().
    int Run(const std::string& extraTables = "") {
        std::string command = std::string(QL_STRING_TABLES_TOOL) + " --keys " + (_dir / "keys.txt").string() +
                              " --styles " + (_dir / "styles.txt").string() + " --default " +
                              (_dir / "en.txt").string() + extraTables + " --out-header " +
                              (_dir / "Strings.h").string() + " --out-source " +
                              (_dir / "Tables.cpp").string() + " 2> " + (_dir / "errors.txt").string();
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Errors() const { return Read("errors.txt"); }

    fs::path _dir;
};

TEST_F(StringTableCompilerTest, WritesHandlesInKeyOrderAndRenamesKeywords) {
    ASSERT_EQ(Run(), 0) << Errors();
    std::string header = Read("Strings.h");
    EXPECT_NE(header.find("static constexpr int KeyCount = 4;"), std::string::npos);
    EXPECT_NE(header.find("static constexpr LocalizedString hello{0};"), std::string::npos);
    EXPECT_NE(header.find("static constexpr LocalizedString num_cats{1};"), std::string::npos);
    EXPECT_NE(header.find("static constexpr LocalizedString _default{2};"), std::string::npos);
    EXPECT_NE(header.find("static constexpr LocalizedString styled{3};"), std::string::npos);

    std::string source = Read("Tables.cpp");
    // The key index keeps the real name; texts are split into parts.
    EXPECT_NE(source.find("\"default\","), std::string::npos);
    EXPECT_NE(source.find("\"Hello, \""), std::string::npos);
    EXPECT_NE(source.find("\"Default {not an argument}\""), std::string::npos);
    EXPECT_NE(source.find("{\"num_cats\", 1, 2}"), std::string::npos);
    EXPECT_NE(source.find("\" and \""), std::string::npos);
    EXPECT_NE(source.find("\"\\nnext line\""), std::string::npos);
    EXPECT_NE(source.find("{\"styled\", 0, 2}"), std::string::npos);
    EXPECT_NE(source.find("\"home\""), std::string::npos);
    EXPECT_NE(source.find("engine::SystemLanguage::English"), std::string::npos);
}

TEST_F(StringTableCompilerTest, OtherLanguagesMayLeaveKeysOut) {
    Write("pl.txt", "@name strings-pl\n@system-language Polish\nhello = Cześć, {0}!\n");
    ASSERT_EQ(Run(" --table " + (_dir / "pl.txt").string()), 0) << Errors();
    EXPECT_NE(Read("Tables.cpp").find("\"strings-pl\""), std::string::npos);
}

TEST_F(StringTableCompilerTest, RefusesBrokenSources) {
    const std::string head = "@name strings-pl\n@system-language Polish\n";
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
        EXPECT_NE(Errors().find("pl.txt:"), std::string::npos) << Errors();
    }
}

TEST_F(StringTableCompilerTest, TheDefaultTableNeedsEveryKey) {
    Write("en.txt", "@name strings-en\n@system-language English\nhello = Hi\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("the default table has no text for key 'num_cats'"), std::string::npos)
        << Errors();
}

TEST_F(StringTableCompilerTest, RefusesBrokenKeysAndStyles) {
    Write("keys.txt", "hello\nhello\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("key listed twice: hello"), std::string::npos) << Errors();

    Write("keys.txt", "Hello-World\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("not a key name"), std::string::npos) << Errors();

    Write("keys.txt", "hello\nnum_cats\ndefault\nstyled\n");
    Write("styles.txt", "styled = glow\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("unknown style: 'glow'"), std::string::npos) << Errors();
    Write("styles.txt", "styled = color #FF00\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("color needs #RRGGBB"), std::string::npos) << Errors();
    Write("styles.txt", "styled = link a\"b\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Errors().find("link needs a target"), std::string::npos) << Errors();
}

TEST_F(StringTableCompilerTest, AnUnchangedOutputIsNotRewritten) {
    ASSERT_EQ(Run(), 0) << Errors();
    auto before = fs::last_write_time(_dir / "Strings.h");
    fs::last_write_time(_dir / "Strings.h", before - std::chrono::hours(1));
    auto aged = fs::last_write_time(_dir / "Strings.h");
    ASSERT_EQ(Run(), 0) << Errors();
    EXPECT_EQ(fs::last_write_time(_dir / "Strings.h"), aged);
}

}  // namespace
