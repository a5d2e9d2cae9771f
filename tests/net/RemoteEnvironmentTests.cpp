/*
 * Environment lists are parsed from inline JSON, temporary files and the shipped file, then
 * checked for field values, selection by name, host matching and refusals. Parse works on text and
 * Load on a path; both return the entries in document order, which matters because Select falls
 * back to the first. Content of the wrong shape raises FormatException, while a file that can't be
 * accepted raises IOException. The current environment is process-wide state, so the test that
 * sets it puts null back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "net/RemoteEnvironment.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using Environments = std::vector<std::shared_ptr<RemoteEnvironment>>;

// The entries differ in what they leave out: only the first has a host pattern, analytics and
// features, so the other two show the defaults. The doubled backslashes are JSON escapes; the
// pattern itself receives a single one before each dot.
Environments Three() {
    return RemoteEnvironment::Parse(R"({"environments": [
        {"name": "Production", "httpUrl": "https://api.example/", "hostMatch": "^(www\\.)?quill\\.example$",
         "analytics": [{"name": "first"}, {"name": "second"}], "features": ["ArtTool"]},
        {"name": "Staging", "webSocketUrl": "wss://s.example/socket?"},
        {"name": "Dev", "cdnUrl": "https://cdn.dev/", "itemCdnUrl": "https://items.dev/",
         "descriptorUrl": "https://d.dev/", "webApiUrl": "https://w.dev/"}]})");
}

TEST(RemoteEnvironment, ParsesFieldsInOrderAndEnablesEach) {
    const Environments all = Three();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->Name(), "Production");
    EXPECT_EQ(all[0]->HttpUrl(), "https://api.example/");
    ASSERT_EQ(all[0]->Analytics().size(), 2u);
    EXPECT_EQ(all[0]->Analytics()[1].Name, "second");
    // The JSON has no key for the prefix; it is the name in lower case.
    EXPECT_EQ(all[0]->HostPrefix(), "production");
    EXPECT_EQ(all[1]->WebSocketUrl(), "wss://s.example/socket?");
    // A missing list reads as empty and does not fail the parse.
    EXPECT_TRUE(all[1]->Features().empty());
    // The JSON key is cdnUrl, though the accessor says legacy.
    EXPECT_EQ(all[2]->LegacyCdnUrl(), "https://cdn.dev/");
    EXPECT_EQ(all[2]->ItemCdnUrl(), "https://items.dev/");
    EXPECT_EQ(all[2]->DescriptorUrl(), "https://d.dev/");
    EXPECT_EQ(all[2]->WebApiUrl(), "https://w.dev/");
    EXPECT_EQ(all[2]->HostPrefix(), "dev");
}

TEST(RemoteEnvironment, SelectionIgnoresCaseAndFallsBackToTheFirst) {
    const Environments all = Three();
    struct Case {
        const char* stored;
        const char* expected;
    };
    // An unknown or empty stored name is no error: "nowhere" and "" both give "Production", the
    // first entry.
    for (const Case c : {Case{"production", "Production"}, Case{"STAGING", "Staging"}, Case{"Dev", "Dev"},
                         Case{"nowhere", "Production"}, Case{"", "Production"}}) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(RemoteEnvironment::Select(all, c.stored)->Name(), c.expected);
    }
    // With no entries there is nothing to fall back on, so the caller gets null.
    EXPECT_EQ(RemoteEnvironment::Select({}, "Production"), nullptr);
}

TEST(RemoteEnvironment, FeaturesAreCaseSensitive) {
    const Environments all = Three();
    // Unlike environment names, features are compared exactly.
    EXPECT_TRUE(all[0]->HasFeature("ArtTool"));
    EXPECT_FALSE(all[0]->HasFeature("arttool"));
    EXPECT_FALSE(all[1]->HasFeature("ArtTool"));
}

TEST(RemoteEnvironment, HostMatchSearchesIgnoringCase) {
    const Environments all = Three();
    struct Case {
        const char* host;
        bool matches;
    };
    // The sample pattern is anchored at both ends, so "quill.example.evil" fails at the end
    // anchor, while the upper-case www form passes through the optional group.
    for (const Case c : {Case{"quill.example", true}, Case{"WWW.Quill.Example", true},
                         Case{"evil.example", false}, Case{"quill.example.evil", false}}) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(all[0]->CheckHostMatch(c.host), c.matches);
    }
    // Without a pattern no host matches, not even the one in the environment's own socket URL.
    for (const char* host : {"", "s.example", "anything"})
        EXPECT_FALSE(all[1]->CheckHostMatch(host)) << host;

    // A pattern without anchors is searched for anywhere in the host: "quill" is found inside
    // "cdn.QUILL.net".
    const auto partial = RemoteEnvironment::Parse(R"({"environments":[{"name":"P","hostMatch":"quill"}]})");
    EXPECT_TRUE(partial[0]->CheckHostMatch("cdn.QUILL.net"));
    // The pattern is not a valid expression, yet Parse accepts the entry; it then matches nothing,
    // so one bad pattern does not lose the whole list.
    const auto broken = RemoteEnvironment::Parse(R"({"environments":[{"name":"B","hostMatch":"(["}]})");
    EXPECT_FALSE(broken[0]->CheckHostMatch("("));
}

TEST(RemoteEnvironment, InstantiateSetsTheThreeUrlsOnly) {
    // The descriptor URL comes before the item URL. All four arguments are strings, so a swap
    // would compile.
    const auto made =
        RemoteEnvironment::Instantiate("Local", "https://cdn/", "https://desc/", "https://item/");
    EXPECT_EQ(made->Name(), "Local");
    EXPECT_EQ(made->LegacyCdnUrl(), "https://cdn/");
    EXPECT_EQ(made->DescriptorUrl(), "https://desc/");
    EXPECT_EQ(made->ItemCdnUrl(), "https://item/");
    EXPECT_TRUE(made->HttpUrl().empty());
    EXPECT_TRUE(made->WebSocketUrl().empty());
    EXPECT_FALSE(made->CheckHostMatch("cdn"));
    EXPECT_EQ(made->HostPrefix(), "local");
    made->SetHostPrefix("other");
    EXPECT_EQ(made->HostPrefix(), "other");
}

TEST(RemoteEnvironment, CurrentIsOneSharedObject) {
    const auto a = RemoteEnvironment::Instantiate("A", "", "", "");
    RemoteEnvironment::SetCurrent(a);
    // Compares pointers, so a copy with equal fields would not pass.
    EXPECT_EQ(RemoteEnvironment::Current(), a);
    // Clears the static value so that tests run later in the process don't inherit this one.
    RemoteEnvironment::SetCurrent(nullptr);
    EXPECT_EQ(RemoteEnvironment::Current(), nullptr);
}

TEST(RemoteEnvironment, MalformedConfigurationIsRefused) {
    // The cases fail one level deeper as they go: no JSON, a wrong root, a missing list, a list of
    // the wrong type, an entry that is no object, a missing name and a name that is not text.
    for (const char* bad :
         {"", "[]", "{}", R"({"environments": {}})", R"({"environments": [1]})",
          R"({"environments": [{"httpUrl": "x"}]})", R"({"environments": [{"name": 3}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(RemoteEnvironment::Parse(bad), base::FormatException);
    }
    test::TempDirectory dir;
    EXPECT_THROW(RemoteEnvironment::Load(dir.Path() / "missing.json"), base::IOException);
}

TEST(RemoteEnvironment, ConfigurationFilesAreCappedAndMustBeRegular) {
    test::TempDirectory dir;
    // Opening a pipe that has no writer normally blocks, so a Load that simply opened and read it
    // would hang here.
    const auto fifo = dir.Path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Valid JSON followed by as many spaces as the limit allows puts the file 33 bytes over, so
    // size is the only ground for refusal. The temporary stream closes at the end of the
    // statement, before Load reads the file.
    const auto large = dir.Path() / "large.json";
    std::ofstream(large) << R"({"environments": [{"name": "A"}]})"
                         << std::string(RemoteEnvironment::MaxFileBytes, ' ');
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {dir.Path(), "is a directory"},
        {large, "larger than 1024 KiB"},
    };
    for (const auto& c : cases) {
        try {
            RemoteEnvironment::Load(c.path);
            // Reached only if Load did not throw. The failure is recorded and the remaining cases
            // still run.
            ADD_FAILURE() << c.path << " was read";
        } catch (const base::IOException& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.path.string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
}

TEST(RemoteEnvironment, OverlongHostPatternsAndHostsMatchNothing) {
    const std::string longPattern(100000, 'a');
    const auto environments =
        RemoteEnvironment::Parse(R"({"environments": [{"name": "A", "hostMatch": ")" + longPattern +
                                 R"("}, {"name": "B", "hostMatch": "(a|b)*c"}]})");
    EXPECT_FALSE(environments[0]->CheckHostMatch("aaaa"));
    EXPECT_TRUE(environments[1]->CheckHostMatch("abc"));
    // The pattern would match this host if length did not count, since it is a run of a's ending
    // in c, just as "abc" matches above.
    EXPECT_FALSE(environments[1]->CheckHostMatch(std::string(100000, 'a') + "c"));
}

TEST(RemoteEnvironment, ASocketUrlThatDoesNotEndWhereTheQueryBeginsIsRefused) {
    // Parameters are appended straight to the URL, so it must end in ? or &. With "/?a=b" the next
    // parameter would run into the value b.
    for (const char* url : {"wss://s.example/", "wss://s.example/socket", "wss://s.example/?a=b"}) {
        SCOPED_TRACE(url);
        const std::string json =
            std::string(R"({"environments": [{"name": "Staging", "webSocketUrl": ")") + url + R"("}]})";
        EXPECT_THROW(RemoteEnvironment::Parse(json), base::FormatException);
    }
    // The empty URL passes because an environment may have no socket URL at all.
    for (const char* url : {"wss://s.example/socket?", "wss://s.example/?a=b&", ""}) {
        SCOPED_TRACE(url);
        const std::string json =
            std::string(R"({"environments": [{"name": "Staging", "webSocketUrl": ")") + url + R"("}]})";
        EXPECT_EQ(RemoteEnvironment::Parse(json).at(0)->WebSocketUrl(), url);
    }
}

TEST(RemoteEnvironment, ShippedConfigurationStartsWithProduction) {
    const auto shipped = RemoteEnvironment::Load(QL_SHIPPED_ENVIRONMENTS);
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.front()->Name(), "Production");
    for (const auto& environment : shipped) {
        SCOPED_TRACE(environment->Name());
        // Finding the prefix with rfind at position 0 means the URL starts with it.
        EXPECT_EQ(environment->HttpUrl().rfind("https://", 0), 0u);
        EXPECT_EQ(environment->WebSocketUrl().rfind("wss://", 0), 0u);
        EXPECT_EQ(environment->WebSocketUrl().back(), '?') << "the session's parameters start the query";
    }
    EXPECT_TRUE(shipped.front()->CheckHostMatch("cdn.quillmar.example"));
    // A host that merely begins with the expected name must not match, so the shipped pattern has
    // to be bound at its end.
    EXPECT_FALSE(shipped.front()->CheckHostMatch("quillmar.example.attacker"));
}

}  // namespace
}  // namespace ql
