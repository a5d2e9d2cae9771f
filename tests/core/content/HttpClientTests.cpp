/*
 * Exercises the cached download path at three levels: the client against a local host, the
 * response's JSON reader over files the test writes, and the cache handler fed with blocks by
 * hand. The client's status and body are separate facts: the status tells how the latest exchange
 * went, while the body is read from the cache file at DataPath and may be older. A ".md5" sidecar
 * beside that file holds the digest used for revalidation. The tests therefore compare status,
 * file, sidecar and the host's list of requests together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"
#include "base/MD5.h"
#include "core/async/AsyncCancelException.h"
#include "core/content/DownloadHandlerCache.h"
#include "core/content/HttpClient.h"
#include "core/extensions/ByteArrayUtility.h"
#include "tests/core/content/ContentFixture.h"
#include "tests/support/ContentHost.h"

namespace ql {
namespace {

using content::HttpResponse;

namespace fs = std::filesystem;
using test::ContentHost;
using test::TempDirectory;

// Gives the digest in the text form the sidecar holds, so both can be compared as strings. The
// span only views the characters of text, so it must not outlive this call.
std::string Md5Of(const std::string& text) {
    return ByteArrayUtility::ToMD5(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

class HttpClientTest : public test::ContentTest {
protected:
    // The coroutine writes to locals by reference, so it has to end before this method returns.
    // The done flag shows that it reached its last line; had it stopped earlier, response would
    // still be the default one and the caller's checks would mislead.
    HttpResponse Download(const std::string& url, bool useMD5) {
        HttpResponse response;
        bool done = false;
        RunInContext([&](AsyncContext::Ptr ctx) -> base::Task<> {
            response = co_await HttpClient::DownloadAsync(ctx, url, useMD5);
            done = true;
        });
        EXPECT_TRUE(done);
        return response;
    }

    ContentHost _host;
};

TEST_F(HttpClientTest, CachedFileWithoutRevalidationCostsNoRequest) {
    const std::string url = _host.Origin() + "/data/a.json";
    // The cache path follows from the URL alone, so a file planted here is the one the client
    // finds.
    TempDirectory::WriteText(HttpClient::CachePath(url), "cached");
    // With useMD5 false a file already present is taken as it is and reported as 200, though no
    // exchange took place.
    const auto response = Download(url, false);
    EXPECT_EQ(response.ResponseCode, 200);
    EXPECT_EQ(response.ReadAllText(), "cached");
    EXPECT_TRUE(_host.Requests().empty());
}

TEST_F(HttpClientTest, RevalidationWithTheSidecarAnd304KeepsTheCopy) {
    const std::string url = _host.Origin() + "/data/b.json";
    _host.Route("/data/b.json", ContentHost::WithETag("{\"v\":1}"));

    // No sidecar: no entity tag; the body and its digest are stored.
    auto first = Download(url, true);
    EXPECT_EQ(first.ResponseCode, 200);
    // An ASSERT, because indexing the list below needs at least one request.
    ASSERT_EQ(_host.Requests().size(), 1u);
    EXPECT_FALSE(_host.Requests()[0].HasHeader("if-none-match"));
    EXPECT_EQ(first.ReadAllText(), "{\"v\":1}");
    EXPECT_EQ(TempDirectory::ReadText(first.DataPath + ".md5"), Md5Of("{\"v\":1}"));

    // Taken before the second download, so equality afterwards shows that the file was not even
    // rewritten with the same bytes.
    const auto before = fs::last_write_time(first.DataPath);
    auto second = Download(url, true);
    // The 304 is handed on to the caller, yet the body can still be read, since it comes from the
    // stored copy.
    EXPECT_EQ(second.ResponseCode, 304);
    ASSERT_EQ(_host.Requests().size(), 2u);
    // An entity tag is a quoted string in HTTP, hence the quotes around the digest from the
    // sidecar.
    EXPECT_EQ(_host.Requests()[1].Header("if-none-match"), "\"" + Md5Of("{\"v\":1}") + "\"");
    EXPECT_EQ(second.ReadAllText(), "{\"v\":1}");
    EXPECT_EQ(fs::last_write_time(second.DataPath), before);
    EXPECT_EQ(TempDirectory::ReadText(second.DataPath + ".md5"), Md5Of("{\"v\":1}"));
}

TEST_F(HttpClientTest, OnlySuccessfulBodiesAreCached) {
    const std::string url = _host.Origin() + "/data/c.json";
    // Planted without a sidecar, so a digest found later could only come from one of the refused
    // answers.
    TempDirectory::WriteText(HttpClient::CachePath(url), "good copy");
    for (int status : {404, 500, 403}) {
        ContentHost::Response refused;
        refused.status = status;
        refused.body = "error page";
        _host.Route("/data/c.json", refused);
        // useMD5 has to be true here: with false the planted file would be returned without a
        // request and the refusals would never be met.
        const auto response = Download(url, true);
        EXPECT_EQ(response.ResponseCode, status);
        EXPECT_EQ(response.ReadAllText(), "good copy") << status;
        EXPECT_FALSE(fs::exists(response.DataPath + ".md5")) << status;
    }
    // Nothing half-written is left beside the copy.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(HttpClient::CachePath(url)).parent_path())) {
        (void)entry;
        ++files;
    }
    // The planted copy alone: neither a sidecar nor a temporary file.
    EXPECT_EQ(files, 1u);
}

TEST_F(HttpClientTest, CancellationMidBodyLeavesNoFile) {
    const std::string url = _host.Origin() + "/slow";
    ContentHost::Response stall;
    stall.body = std::string(100000, 's');
    // The host goes silent after 1000 of 100000 bytes, so the download cannot complete before the
    // cancellation.
    stall.stallAfter = 1000;
    _host.Route("/slow", stall);
    bool threw = false;
    auto ctx = Async::Run([&](AsyncContext::Ptr c) -> base::Task<> {
        // Caught inside the coroutine, so the exact type is seen and the coroutine still ends
        // normally.
        try {
            co_await HttpClient::DownloadAsync(c, url, false);
        } catch (const AsyncCancelException&) {
            threw = true;
        }
    });
    // Cancelling before the request reaches the host would exercise another case. The extra steps
    // then give the first bytes time to arrive.
    EXPECT_TRUE(RunUntil([&] { return !_host.Requests().empty(); }));
    Step(3);
    ctx->Cancel();
    // The coroutine refers to url and threw, so it must have ended before the test leaves its
    // scope.
    EXPECT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
    EXPECT_TRUE(threw);
    const auto dir = fs::path(HttpClient::CachePath(url)).parent_path();
    // The folder is made by the first block, so it may be missing altogether if no block had been
    // handled yet.
    EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir));
}

TEST_F(HttpClientTest, ReadJsonParsesTheCachedBody) {
    ContentHost::Response chunked;
    chunked.body = R"({"name":"room","size":3})";
    chunked.chunked = true;
    // The 24 bytes go out in five pieces, the last of 4 bytes, and no piece is valid JSON alone.
    // Parsing works only over the whole body.
    chunked.writeSize = 5;
    _host.Route("/room.json", chunked);
    std::map<std::string, nlohmann::json> parsed;
    RunInContext([&](AsyncContext::Ptr ctx) -> base::Task<> {
        parsed = co_await HttpClient::ReadJsonAsync<std::map<std::string, nlohmann::json>>(
            ctx, _host.Origin() + "/room.json", false);
    });
    EXPECT_EQ(parsed["name"], "room");
    EXPECT_EQ(parsed["size"], 3);
}

// The reader alone, over files of the test: each way a cached body fails
// to become a T keeps its own error.
TEST(HttpResponseTest, ReadJsonFailsWithTheReadersError) {
    using Map = std::map<std::string, int>;
    enum class Outcome { Parsed, NoFile, ParseError, TypeError };
    struct Case {
        const char* name;
        const char* body;  // null: no cache file
        Outcome outcome;
    };
    // A null body leaves no file, while "" leaves an empty one, and the two fail differently.
    // "[1,2]" is valid JSON, so it passes the parser and fails only in the conversion to a map.
    const std::vector<Case> cases = {
        {"object", R"({"a":1,"b":2})", Outcome::Parsed},
        {"no cache file", nullptr, Outcome::NoFile},
        {"empty body", "", Outcome::ParseError},
        {"truncated", R"({"a":1)", Outcome::ParseError},
        {"trailing text", R"({"a":1} x)", Outcome::ParseError},
        {"array for a map", "[1,2]", Outcome::TypeError},
        {"text for a number", R"({"a":"1"})", Outcome::TypeError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        HttpResponse response;
        // The same good status in each case, so that the outcome depends on the file alone.
        response.ResponseCode = 200;
        response.DataPath = (dir.Path() / "body").string();
        if (c.body)
            TempDirectory::WriteText(response.DataPath, c.body);
        switch (c.outcome) {
            case Outcome::Parsed:
                EXPECT_EQ(response.ReadJson<Map>(), (Map{{"a", 1}, {"b", 2}}));
                break;
            case Outcome::NoFile:
                EXPECT_THROW(response.ReadJson<Map>(), base::FileNotFoundException);
                break;
            case Outcome::ParseError:
                EXPECT_THROW(response.ReadJson<Map>(), nlohmann::json::parse_error);
                break;
            case Outcome::TypeError:
                EXPECT_THROW(response.ReadJson<Map>(), nlohmann::json::type_error);
                break;
        }
    }
}

// The handler alone, over a folder of the test: what each ending leaves of
// the copy held and its sidecar.
TEST(DownloadHandlerCacheTest, OnlyACompletedBodyReplacesTheCopyHeld) {
    struct Case {
        const char* name;
        bool useMD5;
        std::vector<std::string> blocks;
        bool complete;
        std::string file;     // expected afterwards
        std::string sidecar;  // expected afterwards
    };
    const std::string held = "held copy";
    const std::string heldDigest = Md5Of(held);
    // The sidecar changes only in the row where a body is completed with useMD5 true. Completing
    // without a single block counts as "nothing new" and keeps both files.
    const std::vector<Case> cases = {
        {"completed with digest", true, {"new ", "body"}, true, "new body", Md5Of("new body")},
        {"completed without digest", false, {"new body"}, true, "new body", heldDigest},
        {"no block, as for a 304", true, {}, true, held, heldDigest},
        {"disposed half-way", true, {"new "}, false, held, heldDigest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const std::string path = (dir.Path() / "http" / "entry").string();
        TempDirectory::WriteText(path, held);
        TempDirectory::WriteText(path + ".md5", heldDigest);
        {
            // The inner scope destroys the handler before the files are read. For the row that is
            // not completed, this is the only ending it gets.
            DownloadHandlerCache handler(path, c.useMD5);
            for (const auto& block : c.blocks)
                EXPECT_TRUE(
                    handler.ReceiveData(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
            // The blocks go to the file, so no data is offered from memory even after some were
            // received.
            EXPECT_FALSE(handler.GetData().has_value());
            if (c.complete)
                handler.CompleteContent();
        }
        EXPECT_EQ(TempDirectory::ReadText(path), c.file);
        EXPECT_EQ(TempDirectory::ReadText(path + ".md5"), c.sidecar);
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path() / "http")) {
            (void)entry;
            ++files;
        }
        // Two files: the entry and its sidecar.
        EXPECT_EQ(files, 2u) << "a temporary file was left behind";
    }

    // The first block creates the folder.
    TempDirectory dir;
    const std::string fresh = (dir.Path() / "new" / "folder" / "entry").string();
    DownloadHandlerCache handler(fresh, true);
    const std::string body = "{}";
    handler.ReceiveData(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    // The handler is still alive when the files are read below, so both must be in place once this
    // call returns.
    handler.CompleteContent();
    EXPECT_EQ(TempDirectory::ReadText(fresh), body);
    EXPECT_EQ(TempDirectory::ReadText(fresh + ".md5"), Md5Of(body));
}

TEST_F(HttpClientTest, RefusedConnectionIsNotAnError) {
    std::string url;
    {
        // Destroyed at the closing brace, which leaves a URL whose port no longer has this host
        // behind it.
        ContentHost gone;
        url = gone.Origin() + "/x";
    }
    const auto response = Download(url, true);
    // Status 0 stands for "no answer". The failure shows only when the body is read, as there is
    // no cached copy to fall back on.
    EXPECT_EQ(response.ResponseCode, 0);
    EXPECT_THROW(response.ReadAllBytes(), base::FileNotFoundException);
}

}  // namespace
}  // namespace ql
