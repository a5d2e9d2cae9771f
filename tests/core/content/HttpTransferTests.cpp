/*
 * Runs HTTP exchanges against a local host that can delay, chunk, slow down or stall its answers,
 * and checks what the reader gets and how the exchange ends. Get builds a request, Fetch starts
 * it, and ReadAll takes the headers, then reads until a read returns 0, and only then asks for the
 * failure and its text. Finish bounds the wait, so a hang becomes a test failure. Tests that act
 * in the middle of an exchange call Start and ReadAll themselves and join through Finish later.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/CancellationTokenSource.h"
#include "base/Tasks.h"
#include "base/ThreadPool.h"
#include "core/content/HttpTransfer.h"
#include "tests/support/ContentHost.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using test::ContentHost;
using Failure = HttpTransfer::Failure;

// Fills the body with letters whose pattern shifts every 91 bytes, so lost or swapped pieces show
// up in a comparison. Index 0 gives 'a', 1 gives 'h', and 91 gives (637 + 1) % 26 = 14, which is
// 'o'. Without the i / 91 term the text would repeat every 26 bytes.
std::string Body(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 7 + i / 91) % 26);
    return body;
}

// After a failure, body still holds the bytes that arrived before it; without headers it stays
// empty.
struct Received {
    HttpTransfer::Head head;
    std::string body;
    Failure failure = Failure::None;
    std::string error;
};

// Reads the exchange to its end; pauses before the reads listed (read index
// to milliseconds), standing for a reader busy with its own work.
base::Task<Received> ReadAll(std::shared_ptr<HttpTransfer> http, std::map<int, int> pauses) {
    Received received;
    received.head = co_await http->ResponseHeadersAsync();
    // Without headers there is no body to read, and the failure taken below tells why.
    if (received.head.received) {
        std::vector<uint8_t> buffer(81920);
        for (int i = 0;; ++i) {
            if (auto pause = pauses.find(i); pause != pauses.end())
                co_await base::Delay(pause->second);
            const size_t count = co_await http->ReadAsync(buffer);
            // Zero ends a complete body and a failed one alike, so the failure has to be asked for
            // after the loop.
            if (count == 0)
                break;
            // A read may fill only part of the buffer, so just the first count bytes are valid.
            received.body.append(reinterpret_cast<const char*>(buffer.data()), count);
        }
    }
    received.failure = http->GetFailure();
    received.error = http->Error();
    co_return received;
}

// Waits for a read with a deadline; a hang aborts the exchange and fails.
Received Finish(const std::shared_ptr<HttpTransfer>& http, const base::Task<Received>& reading,
                std::chrono::milliseconds limit = 20s) {
    if (!reading.Wait(limit)) {
        ADD_FAILURE() << "the exchange did not end in time";
        // Ends the pending read, which lets the coroutine finish with what it has gathered so far.
        http->Abort();
    }
    return reading.Result();
}

Received Fetch(HttpTransfer::Request request, std::map<int, int> pauses = {}) {
    auto http = HttpTransfer::Start(std::move(request));
    // The task is a temporary, but it lives until the end of this full expression and so outlasts
    // the wait in Finish.
    return Finish(http, ReadAll(http, std::move(pauses)));
}

// Polls the condition until it holds or the limit passes.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the deadline, so it is evaluated at least once whatever the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The default idle timeout of zero does not cut off a slow answer: a header delay of 1500 ms
// further down passes with it.
HttpTransfer::Request Get(const std::string& url, std::chrono::milliseconds idleTimeout = 0ms) {
    HttpTransfer::Request request;
    request.url = url;
    request.idleTimeout = idleTimeout;
    return request;
}

class HttpTransferTest : public ::testing::Test {
protected:
    ContentHost _host;
};

TEST_F(HttpTransferTest, BodiesArriveWholeWithTheirStatusAndLength) {
    struct Case {
        const char* name;
        ContentHost::Response response;
        // Whether a Content-Length is expected. A chunked body has none, while an empty one
        // announces 0, which is not the same as announcing nothing.
        bool announced;
    };
    ContentHost::Response sized{200, Body(300000)};
    ContentHost::Response chunked{200, Body(200000)};
    chunked.chunked = true;
    chunked.writeSize = 7000;
    ContentHost::Response empty{200, ""};
    ContentHost::Response refused{404, "no such page"};
    const std::vector<Case> cases = {
        {"sized", sized, true},
        {"chunked", chunked, false},
        {"empty", empty, true},
        {"refused with a body", refused, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // A target for each case, so no route replaces another.
        const std::string target = "/case/" + std::to_string(i);
        _host.Route(target, c.response);
        const Received received = Fetch(Get(_host.Origin() + target));
        ASSERT_TRUE(received.head.received) << received.error;
        EXPECT_EQ(received.head.status, c.response.status);
        EXPECT_EQ(received.head.contentLength.has_value(), c.announced);
        if (c.announced) {
            EXPECT_EQ(received.head.contentLength.value_or(0), c.response.body.size());
        }
        EXPECT_EQ(received.body, c.response.body);
        EXPECT_EQ(received.failure, Failure::None);
    }
}

TEST_F(HttpTransferTest, AReaderThatFallsBehindPausesTheBodyAndLosesNothing) {
    // Far more than is buffered ahead of the reader; the reader stops for
    // longer than the idle timeout twice, which is not the server's silence.
    ContentHost::Response large{200, Body(3 * 1024 * 1024 + 17)};
    large.writeSize = 100000;
    _host.Route("/large", large);
    // Pauses of 700 ms before reads 0 and 5 against an idle timeout of 250 ms. If the reader's own
    // pauses counted as silence, the exchange would end as TimedOut.
    const Received received = Fetch(Get(_host.Origin() + "/large", 250ms), {{0, 700}, {5, 700}});
    EXPECT_EQ(received.failure, Failure::None) << received.error;
    EXPECT_EQ(received.body.size(), large.body.size());
    // Compared as a boolean, so a mismatch does not print two strings of 3 MiB each.
    EXPECT_TRUE(received.body == large.body);
}

TEST_F(HttpTransferTest, FailuresEndTheExchangeWithTheirKind) {
    std::string closedOrigin;
    {
        ContentHost gone;
        // Only the address is kept; the host is gone after this scope, so connecting to it fails.
        closedOrigin = gone.Origin();
    }
    ContentHost::Response slowHeaders{200, "late"};
    // Far beyond the 400 ms timeout used below, so the exchange ends before any headers are in.
    slowHeaders.headerDelay = 3000ms;
    ContentHost::Response stalled{200, Body(100000)};
    // The silence begins after the headers and 20000 bytes, so the timeout has to work during the
    // body too.
    stalled.stallAfter = 20000;
    ContentHost::Response truncated{200, Body(100000)};
    truncated.stallAfter = 20000;
    // A silence of 50 ms is well under the timeout. The expected end is thus a Network failure,
    // for a body cut at 20000 of 100000 bytes, and not TimedOut.
    truncated.stallFor = 50ms;
    // Slow, but never silent for as long as the timeout.
    ContentHost::Response trickle{200, Body(12000)};
    // Twelve writes with at least eleven pauses of 60 ms take 660 ms or more in all, past the 400
    // ms timeout. It passes only because the timeout measures silence and not the total time.
    trickle.writeSize = 1000;
    trickle.writePause = 60ms;
    _host.Route("/slow-headers", slowHeaders);
    _host.Route("/stalled", stalled);
    _host.Route("/truncated", truncated);
    _host.Route("/trickle", trickle);

    struct Case {
        std::string url;
        bool headers;
        Failure failure;
    };
    const std::vector<Case> cases = {
        {_host.Origin() + "/slow-headers", false, Failure::TimedOut},
        {_host.Origin() + "/stalled", true, Failure::TimedOut},
        {_host.Origin() + "/truncated", true, Failure::Network},
        {_host.Origin() + "/trickle", true, Failure::None},
        {closedOrigin + "/x", false, Failure::Network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const Received received = Fetch(Get(c.url, 400ms));
        EXPECT_EQ(received.head.received, c.headers);
        EXPECT_EQ(received.failure, c.failure) << received.error;
        // The error text is empty exactly when there is no failure.
        EXPECT_EQ(received.error.empty(), c.failure == Failure::None) << received.error;
    }
}

TEST_F(HttpTransferTest, AbortAndCancellationEndAStalledExchangeAtOnce) {
    ContentHost::Response stalled{200, Body(100000)};
    stalled.stallAfter = 5000;
    ContentHost::Response silent{200, "late"};
    silent.headerDelay = 60000ms;
    _host.Route("/stalled", stalled);
    _host.Route("/silent", silent);

    for (const char* target : {"/stalled", "/silent"}) {
        for (const bool byToken : {false, true}) {
            SCOPED_TRACE(std::string(target) + (byToken ? " by token" : " by Abort"));
            base::CancellationTokenSource source;
            // The host's list grows over the four rounds, so each round waits for one more than it
            // found.
            const size_t sent = _host.Requests().size();
            auto http = HttpTransfer::Start(Get(_host.Origin() + target), source.Token());
            auto reading = ReadAll(http, {});
            // One target stalls in the body, the other before its headers; ending the exchange has
            // to work in both states.
            const bool stalls = std::string(target) == "/stalled";
            ASSERT_TRUE(_host.WaitForRequests(sent + 1));
            // A read waits on the stall once the first bytes are in.
            if (stalls) {
                // Equality can be waited for, because the host sends exactly 5000 bytes and then
                // nothing more.
                ASSERT_TRUE(Eventually([&] { return http->BytesRead() == 5000; }));
            }
            EXPECT_FALSE(reading.IsCompleted());
            const auto before = std::chrono::steady_clock::now();
            if (byToken)
                source.Cancel();
            else
                http->Abort();
            const Received received = Finish(http, reading, 5s);
            // Well under the 60 s header delay, so the end comes from the cancellation and not
            // from the host.
            EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
            EXPECT_EQ(received.failure, Failure::Cancelled);
            EXPECT_EQ(received.head.received, stalls);
            // Bytes received before the cancellation are kept.
            EXPECT_EQ(received.body.size(), stalls ? 5000u : 0u);
        }
    }

    // A token cancelled before the start never sends.
    base::CancellationTokenSource cancelled;
    cancelled.Cancel();
    const size_t sent = _host.Requests().size();
    auto http = HttpTransfer::Start(Get(_host.Origin() + "/stalled"), cancelled.Token());
    const Received received = Finish(http, ReadAll(http, {}), 5s);
    EXPECT_EQ(received.failure, Failure::Cancelled);
    // That nothing was sent can only be shown by waiting a while for a request that does not come.
    EXPECT_FALSE(_host.WaitForRequests(sent + 1, 300ms));
}

TEST_F(HttpTransferTest, ManyExchangesWaitTogetherWithoutAThreadEach) {
    constexpr int kCount = 24;
    ContentHost::Response slow{200, Body(50000)};
    // Long enough to look at the exchanges while all of them still wait for headers.
    slow.headerDelay = 1500ms;
    _host.Route("/slow", slow);
    std::vector<std::shared_ptr<HttpTransfer>> transfers;
    std::vector<base::Task<Received>> readings;
    for (int i = 0; i < kCount; ++i) {
        transfers.push_back(HttpTransfer::Start(Get(_host.Origin() + "/slow")));
        readings.push_back(ReadAll(transfers.back(), {}));
    }
    // All are in flight at once, and none keeps a pool thread while its
    // headers are awaited.
    ASSERT_TRUE(_host.WaitForRequests(kCount, 5000ms));
    bool anyEnded = false;
    for (const auto& reading : readings)
        anyEnded = anyEnded || reading.IsCompleted();
    EXPECT_FALSE(anyEnded);
    // Polled, as threads used to start the exchanges may need a moment to become idle again.
    EXPECT_TRUE(Eventually([] { return base::ThreadPool::BusyCount() == 0; }, 1000ms))
        << base::ThreadPool::BusyCount() << " pool threads busy";
    for (int i = 0; i < kCount; ++i) {
        const Received received = Finish(transfers[i], readings[i]);
        EXPECT_EQ(received.failure, Failure::None) << received.error;
        EXPECT_TRUE(received.body == slow.body) << i;
    }
}

TEST_F(HttpTransferTest, RedirectsAreFollowedOnlyWhenAskedAndOnlyOverHttp) {
    ContentHost::Response moved{302, "moved"};
    moved.headers["Location"] = _host.Origin() + "/final";
    ContentHost::Response toFile{302, "moved"};
    toFile.headers["Location"] = "file:///etc/hostname";
    _host.Route("/moved", moved);
    _host.Route("/to-file", toFile);
    _host.Route("/final", ContentHost::Response{200, "arrived"});

    // followRedirects is left at its default here, which follows.
    auto followed = Fetch(Get(_host.Origin() + "/moved"));
    EXPECT_EQ(followed.head.status, 200);
    EXPECT_EQ(followed.body, "arrived");

    auto request = Get(_host.Origin() + "/moved");
    // With following off, the 302 is an ordinary answer that keeps its own body.
    request.followRedirects = false;
    auto kept = Fetch(request);
    EXPECT_EQ(kept.head.status, 302);
    EXPECT_EQ(kept.body, "moved");

    auto refused = Fetch(Get(_host.Origin() + "/to-file"));
    // A redirect to another scheme fails the whole exchange: the caller does not get the 302
    // either, only a Network failure.
    EXPECT_FALSE(refused.head.received);
    EXPECT_EQ(refused.failure, Failure::Network);
}

TEST_F(HttpTransferTest, RequestHeadersMethodAndBodyAreSent) {
    _host.Route("/echo", ContentHost::Response{200, "ok"});
    HttpTransfer::Request request = Get(_host.Origin() + "/echo");
    request.method = "PUT";
    request.body = {'a', 'b', 'c'};
    // The quotes belong to the header's value and must arrive unchanged.
    request.headers = {{"if-none-match", "\"abc\""}, {"Content-Type", "text/plain"}};
    const Received received = Fetch(request);
    ASSERT_EQ(received.failure, Failure::None) << received.error;
    const auto requests = _host.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].Header("if-none-match"), "\"abc\"");
    EXPECT_EQ(requests[0].Header("content-type"), "text/plain");
    // Not among the headers given above; it follows from the three bytes of the body.
    EXPECT_EQ(requests[0].Header("content-length"), "3");
}

}  // namespace
}  // namespace ql
