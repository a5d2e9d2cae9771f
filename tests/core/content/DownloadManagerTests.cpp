/*
 * Drives the download manager against two loopback servers and checks both the requests they
 * received and the files that reached the disk. SetUp binds a file manager over temporary folders
 * and prepares a download manager whose URL prefixes point at the servers; each test adjusts
 * limits or routes, binds, calls Start, and steps frames with Finish until the task ends. A
 * transfer first goes to the content-delivery host and, after a failure that may be retried, to
 * the storage host. Nothing moves on the main thread unless frames are stepped, so waiting is done
 * through RunUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ThreadPool.h"
#include "core/async/AsyncTask.h"
#include "core/content/DownloadManager.h"
#include "core/content/DownloadNotAvailableException.h"
#include "core/content/DownloadNotFoundException.h"
#include "core/content/DownloadNotModifiedException.h"
#include "core/content/DownloadStats.h"
#include "core/extensions/ByteArrayUtility.h"
#include "tests/core/content/ContentFixture.h"
#include "tests/support/ContentHost.h"
#include "tests/support/ZipWriter.h"

namespace ql {
namespace {

using test::ContentHost;
using test::TempDirectory;
using VoidTask = AsyncTask<VoidResult>;

// A file manager and a download manager bound over temporary roots; the
// content-delivery host and the storage host are two loopback servers whose
// origins are the two URL prefixes.
class DownloadManagerTest : public test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The archive has to exist before the file manager is bound, because binding runs its load
        // step.
        test::ZipWriter::WriteFile(_streaming / "cdn.qlassets", {{"x", "x"}});
        // If this fails, SetUp ends here with _downloads still null. GoogleTest then skips the
        // test body but still calls TearDown, where _bound is false and the null pointer is not
        // used.
        ASSERT_TRUE(BindFileManager());
        DownloadStats::Reset();
        // Left unbound so that a test can set the retry delay, queue size or timeout before Bind.
        _downloads = engine::ScriptableObject::CreateInstance<DownloadManager>();
        _downloads->SetContentDeliveryUrlPrefix(_cdn.Origin());
        _downloads->SetStorageUrlPrefix(_storage.Origin());
        _downloads->SetHttpTimeout(std::chrono::milliseconds(2000));
    }

    void TearDown() override {
        // Only a manager that is still bound is unbound. This happens before the base TearDown,
        // which unbinds the file manager that downloads write through.
        if (_bound)
            _downloads->Unbind();
        _downloads.reset();
        ContentTest::TearDown();
    }

    void Bind() {
        RunInContext([this](AsyncContext::Ptr ctx) -> base::Task<> { co_await _downloads->BindAsync(ctx); });
        _bound = true;
    }

    // Returns at once with a task that usually still has to be finished by stepping frames.
    // Without a hash provider, a non-empty file already at the path is accepted as it is.
    std::shared_ptr<VoidTask> Start(const std::string& url, const std::string& path,
                                    MD5HashProvider hash = nullptr) {
        return _downloads->DownloadAsyncTask(url, path, std::move(hash), nullptr, 0);
    }

    // Tells whether the task ended within the limit, not whether it succeeded. Cancellation counts
    // as an end too, so a cancelled task does not use up the whole limit.
    bool Finish(const std::shared_ptr<VoidTask>& task,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        return RunUntil([&] { return task->IsCompleted() || task->IsCancelled(); }, limit);
    }

    // Rethrows the stored error so that it can be matched by type, which also accepts classes
    // derived from E. A wrong message is recorded as a test failure although the result is true;
    // no error or another type gives false.
    template <class E>
    static bool FailedWith(const std::shared_ptr<VoidTask>& task, const std::string& message) {
        try {
            if (task->Error())
                std::rethrow_exception(task->Error());
        } catch (const E& e) {
            EXPECT_EQ(std::string(e.what()), message);
            return true;
        } catch (...) {
        }
        return false;
    }

    std::string Disk(const std::string& path) { return Files().GetFullPath(path); }

    ContentHost _cdn;
    ContentHost _storage;
    std::shared_ptr<DownloadManager> _downloads;
    // Set by Bind and cleared by a test that unbinds the manager itself, so that TearDown does not
    // do it again.
    bool _bound = false;
};

TEST_F(DownloadManagerTest, OneTransferPerUrlAndTheJoinerGetsItsOwnFile) {
    Bind();
    ContentHost::Response slow;
    slow.body = std::string(100000, 'z');
    // The delay keeps the first transfer open while the second request for the same URL arrives,
    // so the second one has something to join.
    slow.headerDelay = std::chrono::milliseconds(300);
    _cdn.Route("/cdn/j.bin", slow);
    const std::string url = _cdn.Origin() + "/cdn/j.bin";
    auto first = Start(url, "cache:///cdn/j.bin");
    auto second = Start(url, "cache:///other/j.bin");
    EXPECT_TRUE(_downloads->IsDownloading(url));
    // The joiner is counted as waiting and does not start a transfer of its own, which is why the
    // host later reports one request for two files.
    EXPECT_EQ(DownloadStats::WaitCount.Value(), 1);
    ASSERT_TRUE(Finish(first));
    ASSERT_TRUE(Finish(second));
    EXPECT_TRUE(first->IsSuccess());
    EXPECT_TRUE(second->IsSuccess());
    EXPECT_EQ(_cdn.Requests().size(), 1u);
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/j.bin")), slow.body);
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///other/j.bin")), slow.body);
    // The entry for the URL may be removed some frames after the tasks complete, so this is polled
    // instead of checked at once.
    EXPECT_TRUE(RunUntil([&] { return !_downloads->IsDownloading(url); }));
    EXPECT_EQ(DownloadStats::DownloadCount.Value(), 0);
}

TEST_F(DownloadManagerTest, AFileInPlaceCostsNoRequestUnlessRevalidatedOrEmpty) {
    Bind();
    _cdn.Route("/cdn/f.bin", ContentHost::Response{200, "fresh"});
    const std::string url = _cdn.Origin() + "/cdn/f.bin";
    TempDirectory::WriteText(Disk("cache:///cdn/f.bin"), "held");

    auto held = Start(url, "cache:///cdn/f.bin");
    // Success is expected without stepping a frame, and the host sees no request.
    EXPECT_TRUE(held->IsSuccess());
    EXPECT_FALSE(_downloads->IsDownloading(url));
    EXPECT_TRUE(_cdn.Requests().empty());

    // A hash provider forces a request even though the file is in place.
    auto revalidated = Start(url, "cache:///cdn/f.bin", [] { return std::string("abc"); });
    ASSERT_TRUE(Finish(revalidated));
    EXPECT_EQ(_cdn.Requests().size(), 1u);

    // A zero-length file does not count as held, so it is downloaded again and replaced.
    TempDirectory::WriteText(Disk("cache:///cdn/e.bin"), "");
    auto empty = Start(url, "cache:///cdn/e.bin");
    ASSERT_TRUE(Finish(empty));
    EXPECT_EQ(_cdn.Requests().size(), 2u);
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/e.bin")), "fresh");
}

TEST_F(DownloadManagerTest, NotFoundMovesToTheLowerCasedStorageUrlOneSecondApart) {
    Bind();
    const std::string url = _cdn.Origin() + "/cdn/Avatar/ABC.zip";
    auto task = Start(url, "cache:///cdn/avatar/abc.zip");
    // The four attempts are about one second apart, so roughly three seconds pass before the task
    // fails; the limit leaves room for that.
    ASSERT_TRUE(Finish(task, std::chrono::milliseconds(15000)));
    const std::string storageUrl = _storage.Origin() + "/cdn/avatar/abc.zip";
    // The error names the URL of the last attempt, the lower-cased one on the storage host, not
    // the URL that was asked for.
    EXPECT_TRUE(FailedWith<DownloadNotFoundException>(task, storageUrl));
    const auto first = _cdn.Requests();
    const auto later = _storage.Requests();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].target, "/cdn/Avatar/ABC.zip");
    // With the default settings there is one attempt at the first host and three retries, all of
    // them at the storage host.
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[0].target, "/cdn/avatar/abc.zip");
    // The bound is 990 ms and not 1000, which leaves 10 ms for differences between the timers and
    // the measured arrival.
    EXPECT_GE(later[0].arrival - first[0].arrival, std::chrono::milliseconds(990));
    EXPECT_GE(later[2].arrival - later[1].arrival, std::chrono::milliseconds(990));
}

TEST_F(DownloadManagerTest, StorageHostAnswersTheRetry) {
    _downloads->SetRetryDelay(10);
    Bind();
    // Only the storage host has a route for this file, so the first attempt must fail and the
    // short retry delay keeps the test quick.
    _storage.Route("/cdn/r.bin", ContentHost::Response{200, "from storage"});
    auto task = Start(_cdn.Origin() + "/cdn/r.bin", "cache:///cdn/r.bin");
    ASSERT_TRUE(Finish(task));
    EXPECT_TRUE(task->IsSuccess());
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/r.bin")), "from storage");
}

TEST_F(DownloadManagerTest, DownloadAsyncAwaitsTheTransferInsideAContext) {
    Bind();
    // Without retries the missing file fails at its first attempt, so the error carries the
    // content-delivery URL and not the storage one.
    _downloads->SetMaxRetries(0);
    _cdn.Route("/cdn/t.bin", ContentHost::Response{200, "awaited"});
    std::string failure = "none";
    // Capturing locals by reference works here because RunInContext steps frames until the body
    // has ended, before this function goes on.
    RunInContext([&](AsyncContext::Ptr) -> base::Task<> {
        co_await _downloads->DownloadAsync(_cdn.Origin() + "/cdn/t.bin", "cache:///cdn/t.bin", nullptr,
                                           nullptr);
        try {
            co_await _downloads->DownloadAsync(_cdn.Origin() + "/cdn/missing", "cache:///cdn/m", nullptr,
                                               nullptr);
        } catch (const DownloadNotFoundException& e) {
            failure = e.what();
        }
    });
    EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/t.bin")), "awaited");
    EXPECT_EQ(failure, _cdn.Origin() + "/cdn/missing");
}

TEST_F(DownloadManagerTest, NotModifiedAndZeroRetriesEndAfterOneAttempt) {
    _downloads->SetRetryDelay(10);
    Bind();
    _cdn.Route("/cdn/m.bin", ContentHost::WithETag("same"));
    TempDirectory::WriteText(Disk("cache:///cdn/m.bin"), "same");
    const std::string same = "same";
    // The hash of the held file matches the tag the host sends for the same content, so the host
    // can answer that nothing has changed.
    const std::string digest = ByteArrayUtility::ToMD5(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(same.data()), same.size()));
    auto notModified = Start(_cdn.Origin() + "/cdn/m.bin", "cache:///cdn/m.bin", [digest] { return digest; });
    ASSERT_TRUE(Finish(notModified));
    // This outcome is reported as an exception whose message is the local path, not the URL, and
    // it ends the task without a retry although retries are still allowed at this point.
    EXPECT_TRUE(FailedWith<DownloadNotModifiedException>(notModified, "cache:///cdn/m.bin"));
    EXPECT_EQ(_cdn.Requests().size(), 1u);

    _downloads->SetMaxRetries(0);
    ContentHost::Response broken;
    broken.status = 500;
    _cdn.Route("/cdn/b.bin", broken);
    auto once = Start(_cdn.Origin() + "/cdn/b.bin", "cache:///cdn/b.bin");
    ASSERT_TRUE(Finish(once));
    EXPECT_TRUE(FailedWith<DownloadNotAvailableException>(once, _cdn.Origin() + "/cdn/b.bin"));
    EXPECT_EQ(_cdn.RequestsFor("/cdn/b.bin").size(), 1u);
    // Covers both halves of the test: neither the unchanged file nor the failure with zero retries
    // may reach the storage host.
    EXPECT_TRUE(_storage.Requests().empty());

    auto empty = Start("", "cache:///cdn/x");
    ASSERT_TRUE(Finish(empty));
    EXPECT_TRUE(FailedWith<DownloadNotFoundException>(empty, ""));
}

TEST_F(DownloadManagerTest, AtMostSixTransfersRunAtOnce) {
    Bind();
    ContentHost::Response slow;
    slow.body = "body";
    // Long enough to keep the first six transfers occupied while the test looks for a seventh
    // request.
    slow.headerDelay = std::chrono::milliseconds(600);
    std::vector<std::shared_ptr<VoidTask>> tasks;
    for (int i = 0; i < 8; ++i) {
        const std::string target = "/cdn/six/" + std::to_string(i);
        _cdn.Route(target, slow);
        tasks.push_back(Start(_cdn.Origin() + target, "cache://" + target));
    }
    EXPECT_TRUE(RunUntil([&] { return _cdn.Requests().size() >= 6; }));
    // Extra frames give a seventh transfer the chance to start, if the limit did not hold it back.
    Step(10);
    EXPECT_EQ(_cdn.Requests().size(), 6u);
    EXPECT_LE(DownloadStats::QueueRunCount.Value(), 6);
    for (auto& task : tasks)
        ASSERT_TRUE(Finish(task));
    EXPECT_EQ(_cdn.Requests().size(), 8u);
    for (auto& task : tasks)
        EXPECT_TRUE(task->IsSuccess());
    EXPECT_EQ(_downloads->TrackedDownloads(), 8);
    // Eight bodies of 4 bytes each make 32.
    EXPECT_EQ(_downloads->TrackedBytes(), 32);
}

TEST_F(DownloadManagerTest, SixDownloadsWaitingForBytesHoldNoPoolThread) {
    // The 2 s timeout from SetUp would be as long as each wait below, so it is raised well above
    // the delay and the stall.
    _downloads->SetHttpTimeout(std::chrono::milliseconds(20000));
    Bind();
    // Each answer waits before its headers, then stalls half-way through
    // its body before sending the rest.
    ContentHost::Response slow;
    slow.body = std::string(40000, 'w');
    slow.headerDelay = std::chrono::milliseconds(2000);
    slow.stallAfter = 20000;
    slow.stallFor = std::chrono::milliseconds(2000);
    slow.resumeAfterStall = true;
    std::vector<std::shared_ptr<VoidTask>> tasks;
    for (int i = 0; i < 6; ++i) {
        const std::string target = "/cdn/wait/" + std::to_string(i);
        _cdn.Route(target, slow);
        tasks.push_back(Start(_cdn.Origin() + target, "cache://" + target));
    }
    // Counts the transfers in one state by searching the dump for the state name followed by a
    // colon. The search resumes one character after each hit, so it always moves forward and ends.
    auto inState = [this](const std::string& state) {
        const std::string dump = _downloads->DebugDump();
        int count = 0;
        for (size_t at = dump.find(state + ": "); at != std::string::npos;
             at = dump.find(state + ": ", at + 1))
            ++count;
        return count;
    };
    // Six requests sent and waiting for their headers; then six bodies
    // waiting for their next bytes. Neither wait keeps a pool thread.
    EXPECT_TRUE(RunUntil([&] { return inState("SendAsync") == 6 && base::ThreadPool::BusyCount() == 0; }))
        << base::ThreadPool::BusyCount() << " pool threads busy\n"
        << _downloads->DebugDump();
    // After 20000 of 40000 bytes the hosts pause for 2 s, which is the window in which all six
    // must be seen reading.
    EXPECT_TRUE(RunUntil([&] { return inState("ReadResponse") == 6 && base::ThreadPool::BusyCount() == 0; }))
        << base::ThreadPool::BusyCount() << " pool threads busy\n"
        << _downloads->DebugDump();
    for (auto& task : tasks)
        ASSERT_TRUE(Finish(task, std::chrono::milliseconds(15000)));
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(tasks[i]->IsSuccess()) << i;
        // The full comparison shows that the bytes before and after the stall were joined without
        // loss.
        EXPECT_EQ(TempDirectory::ReadText(Disk("cache:///cdn/wait/" + std::to_string(i))), slow.body);
    }
}

TEST_F(DownloadManagerTest, TrackingAndTheDebugDump) {
    Bind();
    EXPECT_EQ(_downloads->TrackedTime(), 0);
    ContentHost::Response slow;
    slow.body = "x";
    slow.headerDelay = std::chrono::milliseconds(400);
    _cdn.Route("/cdn/d.bin", slow);
    auto task = Start(_cdn.Origin() + "/cdn/d.bin", "cache:///cdn/d.bin");
    EXPECT_TRUE(RunUntil([&] { return !_cdn.Requests().empty(); }));
    // While the host holds back its headers, the dump must list the transfer as its state followed
    // by its URL; the SendAsync count in the test above relies on this form.
    EXPECT_NE(_downloads->DebugDump().find("SendAsync: " + _cdn.Origin() + "/cdn/d.bin"), std::string::npos);
    ASSERT_TRUE(Finish(task));
    _downloads->ResetTracking();
    EXPECT_EQ(_downloads->TrackedBytes(), 0);
    EXPECT_EQ(_downloads->TrackedDownloads(), 0);
    // Resetting sets the counters to zero but does not stop the tracked time, which must grow
    // again as frames are stepped.
    EXPECT_TRUE(RunUntil([&] { return _downloads->TrackedTime() >= 20; }));
}

TEST_F(DownloadManagerTest, UnloadFailsWaitingTransfersAndClearsTheMap) {
    // With one slot, u1 runs and u2 stays in the queue, so unbinding meets a transfer in each of
    // the two situations.
    _downloads->SetQueueSize(1);
    Bind();
    ContentHost::Response stall;
    stall.body = std::string(100000, 'q');
    // The body stops after 1000 of 100000 bytes, so the running transfer cannot finish normally
    // before the manager is unbound.
    stall.stallAfter = 1000;
    _cdn.Route("/cdn/u1", stall);
    _cdn.Route("/cdn/u2", stall);
    auto running = Start(_cdn.Origin() + "/cdn/u1", "cache:///cdn/u1");
    auto waiting = Start(_cdn.Origin() + "/cdn/u2", "cache:///cdn/u2");
    EXPECT_TRUE(RunUntil([&] { return !_cdn.Requests().empty(); }));
    _downloads->Unbind();
    _bound = false;
    // Checked before any frame is stepped: the map must be empty as soon as Unbind returns.
    EXPECT_FALSE(_downloads->IsDownloading(_cdn.Origin() + "/cdn/u2"));
    // Both tasks still have to end after unbinding, or code waiting on them would hang.
    ASSERT_TRUE(Finish(waiting));
    ASSERT_TRUE(Finish(running));
    EXPECT_FALSE(waiting->IsSuccess());
    EXPECT_FALSE(running->IsSuccess());
    // The queued transfer must fail without ever having sent its request.
    EXPECT_EQ(_cdn.Requests().size(), 1u);
}

}  // namespace
}  // namespace ql
