/*
 * Runs real download workers against canned responses from a loopback host and checks what each
 * item leaves behind: the exception, the files on disk, the request headers and the counters. Most
 * tests route a response, build an item with Work and pass it to Run, which awaits it on the
 * fixture's queue and returns the thrown exception for MessageOf to turn into text. Tests that
 * cancel or dispose mid-transfer start the coroutine themselves, because Run returns only after
 * the item has ended. Two tests call the unpacker directly, with no queue. The worker state must
 * exist before MakeQueue, which puts it in scope while the queue is built.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncQueue.h"
#include "core/content/DownloadNotAvailableException.h"
#include "core/content/DownloadNotFoundException.h"
#include "core/content/DownloadNotModifiedException.h"
#include "core/content/DownloadStats.h"
#include "core/content/DownloadWorker.h"
#include "core/content/HttpTransfer.h"
#include "core/content/LzmaTransformer.h"
#include "core/extensions/ByteArrayUtility.h"
#include "tests/core/content/ContentFixture.h"
#include "tests/support/ContentHost.h"
#include "tests/support/LzmaAlone.h"
#include "tests/support/ZipWriter.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::ContentHost;
using test::TempDirectory;
using Queue = AsyncQueue<DownloadWorker, DownloadWork>;

// Views the characters as bytes without copying them, so embedded zero bytes count towards the
// digest as well.
std::string Md5(const std::string& text) {
    return ByteArrayUtility::ToMD5(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Builds a repeatable text, so a test can call it again instead of keeping a copy; a shorter body
// is a prefix of a longer one. The i / 91 term moves the sequence on by one letter every 91 bytes:
// index 91 gives (637 + 1) % 26 = 14, an 'o', where a plain 26-byte cycle would give 'n'. Lost or
// misplaced blocks are therefore more likely to show up in a comparison.
std::string Body(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 7 + i / 91) % 26);
    return body;
}

// The download queue with real workers against a loopback content host;
// the HTTP timeout is shortened so that the slow cases end quickly.
class DownloadWorkerTest : public test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The archive has to be in place before the bind, which would otherwise log a warning
        // about its absence.
        test::ZipWriter::WriteFile(_streaming / "cdn.qlassets", {{"x", "x"}});
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body, so no
        // test runs with a null _state.
        ASSERT_TRUE(BindFileManager());
        _state = std::make_shared<DownloadWorkerState>();
        _state->HttpTimeout = std::chrono::milliseconds(300);
        // The counters are static and outlive a test; without the reset, a check for zero requests
        // would see those of earlier tests.
        DownloadStats::Reset();
    }

    void TearDown() override {
        // Members die only after TearDown has returned, so the queue is dropped by hand while the
        // base fixture is still up.
        _queue.reset();
        ContentTest::TearDown();
    }

    // Replaces any queue the fixture already holds. The scope object lives until the return, so
    // the state covers the whole construction of the queue.
    Queue& MakeQueue(int workers) {
        DownloadWorker::StateScope scope(_state);
        _queue =
            std::make_unique<Queue>(workers, &DownloadStats::QueueWaitCount, &DownloadStats::QueueRunCount);
        return *_queue;
    }

    // Runs one work item through the queue; returns its failure, or null.
    std::exception_ptr Run(DownloadWork work) {
        // A queue made earlier by the test is kept, with its own worker count. Later calls reuse
        // the same queue, and the spacing test depends on that to send both requests through one
        // worker.
        if (!_queue)
            MakeQueue(1);
        std::exception_ptr failure;
        // The lambda refers to the locals work and failure, so the coroutine has to finish before
        // Run returns.
        RunInContext([&](AsyncContext::Ptr) -> base::Task<> {
            try {
                co_await _queue->EnqueueAsync(work);
            } catch (...) {
                // The exception_ptr keeps the exception alive beyond this handler, and nothing is
                // rethrown into the context.
                failure = std::current_exception();
            }
        });
        return failure;
    }

    // The target must start with a slash, as it is appended directly to the origin. Progress and
    // hash callbacks stay unset, and tests that need them add them afterwards.
    DownloadWork Work(const std::string& target, const std::string& path) {
        DownloadWork work;
        work.Url = _host.Origin() + target;
        work.Path = path;
        return work;
    }

    std::string Disk(const std::string& path) { return Files().GetFullPath(path); }

    // Files left in a cache folder, temporary ones included.
    std::vector<std::string> Listing(const std::string& folder) {
        std::vector<std::string> names;
        // With an error code, a folder that does not exist yields an empty list instead of an
        // exception, so the tests can poll before a worker has created it.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Disk(folder), ec))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Rethrows the failure and returns its text if it is an E or derives from it. Another standard
    // exception comes back as "<other Type: text>" and a null pointer as "<no failure>", so a
    // failed comparison shows what really happened. The handler for E has to stand first, or the
    // general one would take it.
    template <class E>
    static std::string MessageOf(const std::exception_ptr& failure) {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const E& e) {
            return e.what();
        } catch (const std::exception& e) {
            return std::string("<other ") + base::DemangledName(typeid(e)) + ": " + e.what() + ">";
        }
        return "<no failure>";
    }

    // Declared before the queue and so destroyed after it, which keeps the host up for as long as
    // workers can exist.
    ContentHost _host;
    std::shared_ptr<DownloadWorkerState> _state;
    std::unique_ptr<Queue> _queue;
};

TEST_F(DownloadWorkerTest, BodyWithoutLengthIsStoredWithoutProgress) {
    ContentHost::Response chunked;
    chunked.body = Body(200000);
    chunked.chunked = true;
    chunked.writeSize = 30000;
    _host.Route("/cdn/a.bin", chunked);
    int calls = 0;
    auto work = Work("/cdn/a.bin", "cache:///cdn/a.bin");
    work.ProgressDelegate = [&](uint64_t, uint64_t) { ++calls; };
    EXPECT_FALSE(Run(work));
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/a.bin")), chunked.body);
    // Progress arrives on the main thread, so a stray report would still be pending here; two
    // steps give it the chance to be counted.
    Step(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(_state->TrackedBytes.load(), 200000);
    EXPECT_EQ(_state->TrackedDownloads.load(), 1);
    // No temporary file is left, and no ".md5" file either, because this item has no hash
    // provider.
    EXPECT_EQ(Listing("cache:///cdn"), (std::vector<std::string>{"a.bin"}));
}

TEST_F(DownloadWorkerTest, ProgressIsReportedOnTheMainThreadPerBlockUpToTheTotal) {
    ContentHost::Response sized;
    sized.body = Body(300000);
    sized.writeSize = 50000;
    sized.writePause = std::chrono::milliseconds(2);
    _host.Route("/cdn/p.bin", sized);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    bool allOnMain = true;
    auto work = Work("/cdn/p.bin", "cache:///cdn/p.bin");
    work.ProgressDelegate = [&](uint64_t total, uint64_t read) {
        allOnMain = allOnMain && Async::IsMainThread();
        calls.emplace_back(total, read);
    };
    EXPECT_FALSE(Run(work));
    // The last report may arrive after the item itself has completed, so the test keeps running
    // until the full size has been seen.
    EXPECT_TRUE(RunUntil([&] { return !calls.empty() && calls.back().second == 300000; }));
    EXPECT_TRUE(allOnMain);
    EXPECT_GT(calls.size(), 1u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].first, 300000u);
        if (i > 0) {
            // Strictly greater, so a block reported twice fails the test just as a step backwards
            // would.
            EXPECT_GT(calls[i].second, calls[i - 1].second);
        }
    }
}

TEST_F(DownloadWorkerTest, HashProviderRevalidatesAndWritesTheSidecar) {
    const std::string body = Body(5000);
    _host.Route("/cdn/h.bin", ContentHost::WithETag(body));
    auto work = Work("/cdn/h.bin", "cache:///cdn/h.bin");
    // This digest does not match the body, so the host answers with the whole content. The request
    // still carries the value, wrapped in the quotes that an entity tag needs.
    work.HashProvider = [] { return std::string("abc"); };
    EXPECT_FALSE(Run(work));
    ASSERT_EQ(_host.Requests().size(), 1u);
    EXPECT_EQ(_host.Requests()[0].Header("if-none-match"), "\"abc\"");
    const std::string sidecar = TempDirectory::ReadText(Disk("cache:///cdn/h.bin.md5"));
    EXPECT_EQ(sidecar, Md5(body));
    EXPECT_EQ(sidecar.size(), 32u);

    // The held copy's digest now matches: 304, files untouched.
    const auto stamp = fs::last_write_time(Disk("cache:///cdn/h.bin"));
    work.HashProvider = [sidecar] { return sidecar; };
    const auto failure = Run(work);
    // The text is the target path here, whereas the refused statuses carry the URL.
    EXPECT_EQ(MessageOf<DownloadNotModifiedException>(failure), "cache:///cdn/h.bin");
    EXPECT_EQ(fs::last_write_time(Disk("cache:///cdn/h.bin")), stamp);
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/h.bin")), body);
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/h.bin.md5")), sidecar);
}

TEST_F(DownloadWorkerTest, RefusedStatusesBecomeTheirExceptionsAndTouchNoFile) {
    TempDirectory::WriteText(Disk("cache:///cdn/s.bin"), "held copy");
    struct Case {
        int status;
        // Each row brings its own instance of MessageOf, so the table picks the exception type
        // while the loop body stays the same.
        std::function<std::string(const std::exception_ptr&)> message;
    };
    const std::string url = _host.Origin() + "/cdn/s.bin";
    const std::vector<Case> cases = {
        {401, MessageOf<base::UnauthorizedAccessException>},
        {403, MessageOf<base::UnauthorizedAccessException>},
        {404, MessageOf<DownloadNotFoundException>},
        {500, MessageOf<DownloadNotAvailableException>},
        {503, MessageOf<DownloadNotAvailableException>},
        {206, MessageOf<DownloadNotAvailableException>},
    };
    for (const auto& c : cases) {
        ContentHost::Response refused;
        refused.status = c.status;
        refused.body = "page";
        // Routing the same target again replaces the previous answer. Status 206 is among the
        // cases because a partial body must not pass for the whole file.
        _host.Route("/cdn/s.bin", refused);
        EXPECT_EQ(c.message(Run(Work("/cdn/s.bin", "cache:///cdn/s.bin"))), url) << c.status;
        EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/s.bin")), "held copy") << c.status;
    }
    EXPECT_EQ(Listing("cache:///cdn"), (std::vector<std::string>{"s.bin"}));
    // None of the six refused exchanges is counted as a request.
    EXPECT_EQ(DownloadStats::HttpRequests.Value(), 0);
}

TEST_F(DownloadWorkerTest, RequestsOfOneWorkerAreSpacedByTheMinimumTime) {
    _host.Route("/cdn/0", ContentHost::Response{200, "zero"});
    _host.Route("/cdn/1", ContentHost::Response{200, "one"});
    _host.Route("/cdn/2", ContentHost::Response{200, "two"});
    // The process's first exchange pays for the transport's cold start and
    // a new connection; it goes outside the worker, so that both measured
    // requests travel alike.
    HttpTransfer::Request warm;
    warm.url = _host.Origin() + "/cdn/0";
    auto warming = HttpTransfer::Start(warm);
    ASSERT_TRUE(warming->ResponseHeadersAsync().Wait(std::chrono::milliseconds(5000)));
    std::vector<uint8_t> buffer(16);
    // Reads until a zero-byte result marks the end of the body, so the warming exchange is over
    // before the measured ones start.
    for (;;) {
        auto read = warming->ReadAsync(buffer);
        ASSERT_TRUE(read.Wait(std::chrono::milliseconds(5000)));
        if (read.Result() == 0)
            break;
    }
    EXPECT_FALSE(Run(Work("/cdn/1", "cache:///cdn/1")));
    EXPECT_FALSE(Run(Work("/cdn/2", "cache:///cdn/2")));
    const auto requests = _host.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Entry 0 is the warming request, so the gap lies between entries 1 and 2. Only a lower bound
    // is checked, and a slow machine that stretches the gap does no harm.
    EXPECT_GE(requests[2].arrival - requests[1].arrival, std::chrono::milliseconds(245));
}

TEST_F(DownloadWorkerTest, XzContentIsUnpackedAndTheCompressedFileRemoved) {
    const std::string plain = Body(400000);
    const std::string packed = test::LzmaAlone::Encode(plain);
    _host.Route("/cdn/w.zip.xz", ContentHost::Response{200, packed});
    // The URL ends in ".xz" and the path does not; this difference is what makes the worker
    // unpack.
    auto work = Work("/cdn/w.zip.xz", "cache:///cdn/w.zip");
    work.HashProvider = [] { return std::string(); };
    EXPECT_FALSE(Run(work));
    EXPECT_EQ(_host.Requests()[0].Header("if-none-match"), "\"\"");
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/w.zip")), plain);
    // The sidecar is named after the compressed file and holds the digest of the packed bytes,
    // which are what the host serves, not of the unpacked result.
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/w.zip.xz.md5")), Md5(packed));
    EXPECT_EQ(Listing("cache:///cdn"), (std::vector<std::string>{"w.zip", "w.zip.xz.md5"}));

    // A target that itself ends in ".xz" is stored as fetched.
    EXPECT_FALSE(Run(Work("/cdn/w.zip.xz", "cache:///raw/w.zip.xz")));
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///raw/w.zip.xz")), packed);
}

TEST_F(DownloadWorkerTest, DamagedXzFailsWithTheDecoderErrorAndLeavesNothing) {
    const std::string packed = test::LzmaAlone::Encode(Body(100000));
    std::string badProperties = packed;
    // The first header byte packs three coding parameters and is valid only below 9 * 5 * 5 = 225,
    // so 255 cannot be decoded.
    badProperties[0] = static_cast<char>(0xFF);
    // The three cases are a stream cut in half, an invalid header, and five bytes that cannot even
    // fill the 13-byte header.
    const std::vector<std::string> damaged = {packed.substr(0, packed.size() / 2), badProperties, "short"};
    for (size_t i = 0; i < damaged.size(); ++i) {
        _host.Route("/cdn/d.xz", ContentHost::Response{200, damaged[i]});
        auto work = Work("/cdn/d.xz", "cache:///cdn/d");
        work.HashProvider = [] { return std::string("0123"); };
        const auto failure = Run(work);
        EXPECT_NE(MessageOf<base::InvalidDataException>(failure).find("LZMA"), std::string::npos) << i;
        // A hash provider is set, so this also shows that no sidecar outlives a failed unpack.
        EXPECT_TRUE(Listing("cache:///cdn").empty()) << i;
    }
}

TEST_F(DownloadWorkerTest, UnpackingStopsAtItsSizeCap) {
    TempDirectory::WriteText(Disk("cache:///cap/in.xz"), test::LzmaAlone::Encode(Body(5000)));
    TempDirectory::WriteText(Disk("cache:///cap/out"), "held");
    EXPECT_THROW(LzmaTransformer::Transform("cache:///cap/in.xz", "cache:///cap/out", 1000),
                 base::InvalidDataException);
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cap/out")), "held");
    EXPECT_EQ(Listing("cache:///cap"), (std::vector<std::string>{"in.xz", "out"}));
    // The cap is inclusive: 5000 bytes pass a cap of 5000, and this time the held file is
    // replaced.
    LzmaTransformer::Transform("cache:///cap/in.xz", "cache:///cap/out", 5000);
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cap/out")), Body(5000));
}

TEST_F(DownloadWorkerTest, UnpackingIgnoresTheSizeField) {
    const std::string plain = Body(70000);
    const std::string packed = test::LzmaAlone::Encode(plain);
    // The stream runs to its end marker whatever the header claims: none,
    // too little, too much, unknown.
    for (const uint64_t size :
         {uint64_t{0}, uint64_t{1}, uint64_t{69999}, uint64_t{70001}, uint64_t{1} << 40, ~uint64_t{0}}) {
        std::string patched = packed;
        // The size field is eight little-endian bytes at offset 5, after one property byte and
        // four bytes of dictionary size. For 70001, which is 0x11171, bytes 5 to 7 become 71 11 01
        // in hex and the rest zero.
        for (int i = 0; i < 8; ++i)
            patched[5 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        TempDirectory::WriteText(Disk("cache:///lz/in.xz"), patched);
        std::string failure;
        try {
            LzmaTransformer::Transform("cache:///lz/in.xz", "cache:///lz/out");
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "") << size;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 70000
        // characters.
        EXPECT_TRUE(TempDirectory::ReadText(Disk("cache:///lz/out")) == plain) << size;
    }
}

TEST_F(DownloadWorkerTest, SlowHeadersAndStalledBodiesTimeOutAsNotAvailable) {
    TempDirectory::WriteText(Disk("cache:///cdn/t.bin"), "held copy");
    ContentHost::Response slow;
    slow.body = "late";
    // Five times the fixture's 300 ms limit, so the timeout strikes before any header arrives.
    slow.headerDelay = std::chrono::milliseconds(1500);
    _host.Route("/cdn/slow", slow);
    ContentHost::Response stall;
    stall.body = Body(500000);
    // The headers and a fifth of the body get through, so here the timeout has to come from a read
    // of the body.
    stall.stallAfter = 100000;
    _host.Route("/cdn/stall", stall);

    const std::string base = _host.Origin();
    EXPECT_EQ(MessageOf<DownloadNotAvailableException>(Run(Work("/cdn/slow", "cache:///cdn/t.bin"))),
              base + "/cdn/slow");
    EXPECT_EQ(MessageOf<DownloadNotAvailableException>(Run(Work("/cdn/stall", "cache:///cdn/t.bin"))),
              base + "/cdn/stall");
    // The copy held is never replaced by a part of a body.
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/t.bin")), "held copy");
    EXPECT_EQ(Listing("cache:///cdn"), (std::vector<std::string>{"t.bin"}));
}

TEST_F(DownloadWorkerTest, CancellationMidBodyDeletesThePartialFiles) {
    ContentHost::Response stall;
    stall.body = Body(500000);
    stall.stallAfter = 100000;
    _host.Route("/cdn/c.bin", stall);
    // Far longer than the 5-second waits below, so only the cancellation can end the transfer in
    // time.
    _state->HttpTimeout = std::chrono::milliseconds(20000);
    MakeQueue(1);
    auto work = Work("/cdn/c.bin", "cache:///cdn/c.bin");
    work.HashProvider = [] { return std::string("x"); };
    std::exception_ptr failure;
    // Started without waiting, unlike Run, so that the test can cancel while the body is still
    // arriving.
    auto ctx = Async::Run([&](AsyncContext::Ptr) -> base::Task<> {
        try {
            co_await _queue->EnqueueAsync(work);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // A file in the folder shows that the worker has begun to write; cancelling earlier would
    // leave nothing to delete.
    EXPECT_TRUE(RunUntil([&] { return !Listing("cache:///cdn").empty(); }));
    ctx->Cancel();
    EXPECT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }, std::chrono::milliseconds(5000)));
    // The context may complete before the worker has removed its files, so the folder is polled
    // rather than checked once.
    EXPECT_TRUE(RunUntil([&] { return Listing("cache:///cdn").empty(); }, std::chrono::milliseconds(5000)));
    EXPECT_TRUE(Listing("cache:///cdn").empty());
}

TEST_F(DownloadWorkerTest, DisposingTheQueueAbortsARunningTransfer) {
    ContentHost::Response stall;
    stall.body = Body(500000);
    stall.stallAfter = 50000;
    _host.Route("/cdn/q.bin", stall);
    _state->HttpTimeout = std::chrono::milliseconds(20000);
    MakeQueue(2);
    auto work = Work("/cdn/q.bin", "cache:///cdn/q.bin");
    auto ctx = Async::Run([&](AsyncContext::Ptr) -> base::Task<> {
        try {
            co_await _queue->EnqueueAsync(work);
        } catch (...) {
        }
    });
    EXPECT_TRUE(RunUntil([&] { return !Listing("cache:///cdn").empty(); }));
    const auto before = std::chrono::steady_clock::now();
    // The transfer would otherwise sit until its 20-second timeout, so an empty folder within 5
    // seconds means that disposal ended it.
    _queue->Dispose();
    _queue.reset();
    EXPECT_TRUE(RunUntil([&] { return Listing("cache:///cdn").empty(); }, std::chrono::milliseconds(5000)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5000));
    // The coroutine refers to locals of this test, hence the cancel and the wait before they go
    // out of scope.
    ctx->Cancel();
    RunUntil([&] { return ctx->IsCompleted(); });
}

TEST_F(DownloadWorkerTest, RefusedConnectionIsTheNetworkError) {
    std::string origin;
    {
        // The host lives only inside this block. Its origin stays well formed, but nothing listens
        // there once the block ends.
        ContentHost gone;
        origin = gone.Origin();
    }
    DownloadWork work;
    work.Url = origin + "/cdn/x";
    work.Path = "cache:///cdn/x";
    const auto failure = Run(work);
    // Leaving out the first letter accepts both "Connect" and "connect".
    EXPECT_NE(MessageOf<base::HttpRequestException>(failure).find("onnect"), std::string::npos);
}

}  // namespace
}  // namespace ql
