/*
 * Runs HTTP requests against loopback servers and checks both what was sent and what the caller
 * gets back. Two paths are covered: SendAsync wraps a message in the FlatBuffer envelope and posts
 * it to the environment's endpoint, while SendWebRequestAsync sends a prepared request as it is.
 * Both run as coroutines that make progress only while the engine steps frames, so the helpers
 * start a task, step until it sets its done flag and hand back an Outcome. The environment,
 * credential storage and vendor id are shared by the process, so the fixture sets them before each
 * test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/networking/ConnectionErrorException.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "net/HttpException.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/WebRequest.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Http_generated.h"
#include "protocol/ProtocolException.h"
#include "tests/support/ContentHost.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

namespace http = fbs::networking::http;
using test::ContentHost;
using test::MainServer;
using namespace std::chrono_literals;

// Builds a complete response envelope around a NameTaken answer. The inner table is finished first
// and the envelope then refers to it, because tables cannot be nested while being built.
std::vector<std::uint8_t> CheckUsernameAnswer() {
    flatbuffers::FlatBufferBuilder fbb;
    const auto answer = http::CreateCheckUsernameResponse(fbb, http::UsernameResponseCodeType::NameTaken);
    fbb.Finish(
        http::CreateHTTPResponse(fbb, http::HTTPResponseContent::CheckUsernameResponse, answer.Union()));
    // Copies the bytes out, since the builder and its memory end with this function.
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// What one request ended with.
struct Outcome {
    // After done is set, a request that ended well has a response and one that failed has an
    // error. While done is false, an absent response does not yet mean failure.
    std::optional<HttpResponse> response;
    std::exception_ptr error;
    bool done = false;

    // Gives the stored exception as an E, or null when there is none or it has another type.
    // Rethrowing is the way to look inside an exception_ptr. The returned pointer refers to the
    // exception that error keeps alive, so keep the Outcome for as long as the pointer is used.
    template <class E>
    const E* Error() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E& e) {
            return &e;
        } catch (...) {
        }
        return nullptr;
    }
};

// Runs a prepared request to its end on the test's engine.
Outcome RunWebRequest(engine::Engine& engine, std::shared_ptr<WebRequest> request) {
    // Shared with the coroutine, which may still be running if the wait below gives up. A plain
    // local would then be written to after this function had returned.
    auto outcome = std::make_shared<Outcome>();
    Async::Run([outcome, request](AsyncContext::Ptr ctx) -> base::Task<> {
        try {
            outcome->response = co_await HttpManager::SendWebRequestAsync(ctx, request);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // Set after the try block, so that success and failure both end the wait.
        outcome->done = true;
    });
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. After
    // a time-out the caller gets an Outcome with neither response nor error.
    EXPECT_TRUE(engine.RunUntil([&] { return outcome->done; }, 1000000, 15000ms, 1.0f / 60, 1ms));
    return *outcome;
}

// A running engine with the task layer, protected storage in a temporary
// folder, the core, settings and HTTP modules bound and an environment that
// points at the loopback server.
class HttpManagerTest : public ::testing::Test {
protected:
    // The order matters: storage, engine and task layer are in place before the modules are bound,
    // and TearDown takes them apart in the opposite direction.
    void SetUp() override {
        // The folder belongs to the fixture object, which is new for each test, so a session token
        // stored by one test is not found by the next.
        CredentialStorage::SetCurrent(std::make_shared<FileCredentialStore>(dir.Path() / "credentials.json"));
        _engine = std::make_unique<engine::Engine>();
        Async::Load();
        ApplicationIdentity::SetVendorId("vendor-7");
        core = Bind<CoreModule>();
        settings = Bind<Settings>();
        manager = Bind<HttpManager>();
        UseEnvironment("Production", server.HttpUrl(), {});
    }

    void TearDown() override {
        // The modules go in reverse order of binding, and before the task layer and the engine are
        // taken away.
        manager->Unbind();
        settings->Unbind();
        core->Unbind();
        Async::Unload();
        _engine.reset();
        // These values are static and would otherwise stay set for whichever test runs next in the
        // process.
        RemoteEnvironment::SetCurrent(nullptr);
        ApplicationIdentity::SetVendorId(std::nullopt);
        CredentialStorage::SetCurrent(nullptr);
    }

    // Creates a module and binds it. No frame is stepped here, so the binding has to complete at
    // once; a module that needs frames to bind would fail this check.
    template <class M>
    std::shared_ptr<M> Bind() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    // Makes a new environment object on each call, even for the same name and URL. The manager
    // builds its endpoint once per object, so calling this is what makes it build a new one.
    void UseEnvironment(const std::string& name, const std::string& httpUrl,
                        std::vector<std::string> features) {
        RemoteEnvironment::Fields fields;
        fields.HttpUrl = httpUrl;
        fields.Features = std::move(features);
        RemoteEnvironment::SetCurrent(RemoteEnvironment::Create(name, std::move(fields)));
    }

    // Sends a CheckUsernameRequest from a context on the main thread and
    // steps frames until it ends.
    Outcome Send(std::function<void(AsyncContext::Ptr&)> whileRunning = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        // The coroutine gets its own reference to the manager and does not reach through the
        // fixture.
        auto httpManager = manager;
        AsyncContext::Ptr context = Async::Run([outcome, httpManager](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                // The builder is moved into SendAsync, which completes the envelope around the
                // request. The request is an offset and not a pointer, so it stays valid after the
                // move.
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                const auto request = http::CreateCheckUsernameRequestDirect(*fbb, "ann");
                outcome->response = co_await httpManager->SendAsync(
                    ctx, std::move(fbb), http::HTTPRequestContent::CheckUsernameRequest, request.Union());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            outcome->done = true;
        });
        // Runs after the task has started and before the wait, so a test can step frames itself
        // and cancel the context in the middle of the request.
        if (whileRunning)
            whileRunning(context);
        EXPECT_TRUE(RunUntil([&] { return outcome->done; }));
        return *outcome;
    }

    bool RunUntil(const std::function<bool()>& done) {
        return _engine->RunUntil(done, 1000000, 15000ms, 1.0f / 60, 1ms);
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            _engine->Step();
    }

    // Members are destroyed in reverse order, so the folder is the last to go, after the modules
    // whose data may be stored in it.
    test::TempDirectory dir;
    MainServer server;
    std::unique_ptr<engine::Engine> _engine;
    std::shared_ptr<CoreModule> core;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<HttpManager> manager;
};

TEST_F(HttpManagerTest, PostsTheEnvelopeWithItsQueryHeaderAndContentType) {
    // The space, the slash and the accented letter each need a different treatment in a URL. The
    // version is set before the first request because the endpoint is built then and kept.
    core->SetClientVersion("1.2.3 beta/é");
    server.Enqueue(MainServer::Reply::FlatBuffer(CheckUsernameAnswer()));
    const Outcome outcome = Send();
    ASSERT_TRUE(outcome.response.has_value()) << base::ExceptionMessage(outcome.error);

    ASSERT_EQ(server.Requests().size(), 1u);
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target.substr(0, 5), "/api?");
    // The same version appears in two forms: escaped here, where the space is "+" and é is its two
    // UTF-8 bytes, and unchanged inside the envelope below.
    EXPECT_EQ(request.query,
              "version=1.2.3+beta%2F%C3%A9&apiVersion=131&worldApiVersion=1.49.0&appId=com.zk.quillmar"
              "&installSource=release");
    EXPECT_EQ(request.contentType, "application/flatbuffers");
    // The value comes from the vendor id set in SetUp.
    EXPECT_EQ(request.clientDeviceId, "vendor-7");
    ASSERT_TRUE(request.isEnvelope);
    EXPECT_EQ(request.contentKind, static_cast<std::uint8_t>(http::HTTPRequestContent::CheckUsernameRequest));
    EXPECT_EQ(request.version, "1.2.3 beta/é");
    EXPECT_FALSE(request.sessionToken.has_value());  // nobody signed in

    EXPECT_TRUE(outcome.response->IsFlatBuffer());
    EXPECT_EQ(outcome.response->ResponseCode(), 200);
    EXPECT_TRUE(outcome.response->Error().empty());
    const auto envelope = outcome.response->UnpackFlatBuffer();
    // Must hold before the next line, because the typed accessor gives null for any other content.
    ASSERT_EQ(envelope->content_type(), http::HTTPResponseContent::CheckUsernameResponse);
    EXPECT_EQ(envelope->content_as_CheckUsernameResponse()->response_code(),
              http::UsernameResponseCodeType::NameTaken);
}

TEST_F(HttpManagerTest, StoredSessionTokenTravelsInTheEnvelope) {
    // Stored before sending, and the envelope then carries it. Without a stored token the field is
    // absent, as the previous test checks.
    Settings::SetLoginSessionToken("tok-9");
    server.Enqueue(MainServer::Reply::FlatBuffer(CheckUsernameAnswer()));
    ASSERT_TRUE(Send().response.has_value());
    EXPECT_EQ(server.Requests().at(0).sessionToken, "tok-9");
}

TEST_F(HttpManagerTest, EndpointIsBuiltOncePerEnvironmentObject) {
    server.Enqueue(MainServer::Reply::EmptyOk());
    server.Enqueue(MainServer::Reply::EmptyOk());
    server.Enqueue(MainServer::Reply::EmptyOk());
    ASSERT_TRUE(Send().response.has_value());
    core->SetClientVersion("changed");  // the same environment keeps its URL
    ASSERT_TRUE(Send().response.has_value());
    // Two requests but one resolution, so the second one still carries the old version in its
    // query.
    EXPECT_EQ(manager->ResolveCount(), 1);
    EXPECT_EQ(server.Requests().at(1).query, server.Requests().at(0).query);

    // A new environment object makes the manager build the endpoint again. Only now does the
    // changed version reach the query, and this environment gives the install source "releaseart"
    // in place of "release".
    UseEnvironment("Art", server.HttpUrl(), {"ArtTool"});
    ASSERT_TRUE(Send().response.has_value());
    EXPECT_EQ(manager->ResolveCount(), 2);
    const std::string query = server.Requests().at(2).query;
    // The expected ending is 25 characters long and the expected beginning is 16, so both ends are
    // compared without repeating the middle.
    EXPECT_EQ(query.substr(query.size() - 25), "&installSource=releaseart");
    EXPECT_EQ(query.substr(0, 16), "version=changed&");
}

TEST_F(HttpManagerTest, AnswersAndFailuresMapToTheirTypes) {
    struct Case {
        const char* name;
        MainServer::Reply reply;
        int httpStatus;  // 0: a connection error; 200: success
    };
    // The redirect points back to the same server. If it were followed, the server would record a
    // second request and the count in the loop would no longer match.
    const Case cases[] = {
        {"404", MainServer::Reply::Status(404), 404},
        {"500", MainServer::Reply::Status(500), 500},
        {"redirect not followed", MainServer::Reply::Redirect(302, server.HttpUrl() + "/elsewhere"), 302},
        {"dropped connection", MainServer::Reply::Drop(), 0},
        {"no answer within the time-out", MainServer::Reply::NoAnswer(), 0},
        {"empty 200", MainServer::Reply::EmptyOk(), 200},
    };
    // Keeps the case without an answer short, as it ends only when this time-out runs out.
    manager->SetTimeout(500ms);
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Enqueue(c.reply);
        const Outcome outcome = Send();
        ++seen;
        // One recorded request per case shows that nothing was repeated, not even after a dropped
        // connection or a time-out.
        EXPECT_EQ(server.Requests().size(), seen);
        if (c.httpStatus == 200) {
            ASSERT_TRUE(outcome.response.has_value()) << base::ExceptionMessage(outcome.error);
            EXPECT_TRUE(outcome.response->Payload().empty());
        } else if (c.httpStatus == 0) {
            // A dropped connection and a time-out look the same to the caller: one type, one
            // message and no socket diagnostics.
            const auto* error = outcome.Error<ConnectionErrorException>();
            ASSERT_NE(error, nullptr) << base::ExceptionTypeName(outcome.error);
            EXPECT_EQ(error->Message(), "ERR_UNKNOWN");
            EXPECT_FALSE(error->SocketDiagnostics().has_value());
        } else {
            const auto* error = outcome.Error<HttpException>();
            ASSERT_NE(error, nullptr) << base::ExceptionTypeName(outcome.error);
            EXPECT_EQ(error->ResponseCode, c.httpStatus);
            // The status is carried only in ResponseCode, so code that shows the message to a user
            // has to allow for an empty one.
            EXPECT_EQ(error->Message(), "");
        }
    }
}

TEST_F(HttpManagerTest, EmptyBodyUnpacksAsHttpException415) {
    server.Enqueue(MainServer::Reply::EmptyOk());
    const Outcome outcome = Send();
    // An empty 200 counts as a successful transfer. The error comes later, when the caller asks
    // for the envelope.
    ASSERT_TRUE(outcome.response.has_value());
    try {
        outcome.response->UnpackFlatBuffer();
        // Reached only when nothing was thrown. The try block is used in place of EXPECT_THROW
        // because the code inside the exception is checked too.
        ADD_FAILURE() << "unpacked an empty body";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.ResponseCode, 415);
    }
}

TEST_F(HttpManagerTest, ServerErrorInsideA200IsReturnedForTheCaller) {
    server.Enqueue(MainServer::Reply::ErrorResponse("Name is banned"));
    const Outcome outcome = Send();
    // The manager does not turn an error message inside a 200 into an exception. Callers have to
    // look at the content type before they read the answer they expect.
    ASSERT_TRUE(outcome.response.has_value());
    const auto envelope = outcome.response->UnpackFlatBuffer();
    ASSERT_EQ(envelope->content_type(), http::HTTPResponseContent::networking_ErrorResponse);
    EXPECT_EQ(envelope->content_as_networking_ErrorResponse()->message()->str(), "Name is banned");
}

TEST_F(HttpManagerTest, GarbageBodyIsRefusedWhenUnpacked) {
    server.Enqueue(MainServer::Reply::FlatBuffer({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const Outcome outcome = Send();
    // The body is not checked on arrival, so nine meaningless bytes still count as a response.
    // They are refused only when unpacked.
    ASSERT_TRUE(outcome.response.has_value());
    EXPECT_THROW(outcome.response->UnpackFlatBuffer(), ProtocolException);
}

TEST_F(HttpManagerTest, RefusedConnectionIsAConnectionError) {
    std::uint16_t closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The inner block then closes the acceptor,
        // which leaves a port number that nothing listens on.
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closedPort = probe.local_endpoint().port();
    }
    UseEnvironment("Closed", "http://127.0.0.1:" + std::to_string(closedPort) + "/api", {});
    const Outcome outcome = Send();
    const auto* error = outcome.Error<ConnectionErrorException>();
    ASSERT_NE(error, nullptr) << base::ExceptionTypeName(outcome.error);
    EXPECT_EQ(error->Message(), "ERR_UNKNOWN");
}

TEST_F(HttpManagerTest, CancellingTheContextEndsTheCallWithAsyncCancelException) {
    server.Enqueue(MainServer::Reply::NoAnswer());
    const Outcome outcome = Send([this](AsyncContext::Ptr& context) {
        // Cancels only after the server has seen the request, so the call is ended in flight and
        // not before it was sent.
        ASSERT_TRUE(RunUntil([this] { return !server.Requests().empty(); }));
        context->Cancel();
    });
    EXPECT_NE(outcome.Error<AsyncCancelException>(), nullptr) << base::ExceptionTypeName(outcome.error);
}

TEST_F(HttpManagerTest, PlainWebResponsesAreNoEnvelopes) {
    server.Enqueue(MainServer::Reply::FlatBuffer(CheckUsernameAnswer()));
    // The body is the same envelope as in the earlier tests, but the request does not go through
    // SendAsync. What makes a response an envelope is the way it was requested, not its bytes.
    const Outcome outcome =
        RunWebRequest(*_engine, std::make_shared<WebRequest>(server.HttpUrl() + "/search?q=radio", "GET"));
    ASSERT_TRUE(outcome.response.has_value()) << base::ExceptionMessage(outcome.error);
    EXPECT_FALSE(outcome.response->IsFlatBuffer());
    EXPECT_EQ(outcome.response->Payload(), CheckUsernameAnswer());
    EXPECT_EQ(server.Requests().at(0).method, "GET");
    try {
        outcome.response->UnpackFlatBuffer();
        ADD_FAILURE() << "unpacked a plain response";
    } catch (const base::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "Response is not a flatbuffer, please use HttpManager.SendAsync");
    }
}

TEST_F(HttpManagerTest, BodiesOverTheCapFailWithTheirSize) {
    test::ContentHost host;
    // Sent in writes of 700 bytes with no length given in advance, so the client can find out that
    // it is too large only while reading.
    ContentHost::Response chunked{200, std::string(5000, 'c')};
    chunked.chunked = true;
    chunked.writeSize = 700;
    // With a limit of 1000 bytes these two bodies lie on either side of the edge: exactly 1000 is
    // accepted and 1001 is refused.
    host.Route("/exact", ContentHost::Response{200, std::string(1000, 'e')});
    host.Route("/over", ContentHost::Response{200, std::string(1001, 'o')});
    host.Route("/chunked", chunked);
    struct Case {
        const char* target;
        std::optional<std::uint64_t> refusedSize;  // absent: accepted; 0: more than the limit
        const char* message;
    };
    const Case cases[] = {
        {"/exact", std::nullopt, ""},
        {"/over", 1001, "The response body of 1001 bytes is larger than the limit of 1000 bytes."},
        // Without a length the transfer stops at the first block past the
        // limit: the size is what had arrived by then (blocks may merge).
        {"/chunked", 0, "The response body is larger than the limit of 1000 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto request = std::make_shared<WebRequest>(host.Origin() + c.target, "GET");
        // The limit belongs to this one request. The manager's own setting is tested at the end.
        request->SetMaxBodySize(1000);
        const Outcome outcome = RunWebRequest(*_engine, request);
        if (!c.refusedSize) {
            ASSERT_TRUE(outcome.response.has_value()) << base::ExceptionMessage(outcome.error);
            EXPECT_EQ(outcome.response->Payload().size(), 1000u);
            continue;
        }
        const auto* error = outcome.Error<HttpException>();
        ASSERT_NE(error, nullptr) << base::ExceptionTypeName(outcome.error);
        // The server answered with 200, so the status alone does not show this failure. BodySize
        // is what tells it apart.
        EXPECT_EQ(error->ResponseCode, 200);
        ASSERT_TRUE(error->BodySize.has_value());
        if (*c.refusedSize != 0) {
            EXPECT_EQ(*error->BodySize, *c.refusedSize);
        } else {
            // Separate writes of 700 bytes would cross the limit at 1400, but merged blocks may
            // give another size. The test therefore accepts anything above the limit up to the
            // whole body.
            EXPECT_GT(*error->BodySize, 1000u);
            EXPECT_LE(*error->BodySize, 5000u);
        }
        EXPECT_EQ(error->Message(), c.message);
    }

    // The manager's own requests are capped by its setting.
    manager->SetMaxBodySize(64);
    server.Enqueue(MainServer::Reply::FlatBuffer(std::vector<std::uint8_t>(5000, 7)));
    const Outcome sent = Send();
    const auto* error = sent.Error<HttpException>();
    ASSERT_NE(error, nullptr) << base::ExceptionTypeName(sent.error);
    // The size reported is that of the whole body, as for "/over", and not the 64 bytes that were
    // allowed.
    EXPECT_EQ(error->BodySize, std::optional<std::uint64_t>(5000));
}

TEST_F(HttpManagerTest, ConcurrentRequestsStartNoThreadEach) {
    constexpr int kCount = 32;
    test::ContentHost host;
    ContentHost::Response slow{200, "found"};
    // Holds back the headers so that the 32 requests are all open at the same time when the
    // threads are counted.
    slow.headerDelay = 1500ms;
    host.Route("/search", slow);
    // Linux keeps one entry in this folder for each thread of the process, so counting the entries
    // counts the threads.
    auto threads = [] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            (void)entry;
            ++count;
        }
        return count;
    };
    // Warm the transport so its own thread is not counted as growth.
    host.Route("/warm", ContentHost::Response{200, "warm"});
    ASSERT_TRUE(RunWebRequest(*_engine, std::make_shared<WebRequest>(host.Origin() + "/warm", "GET"))
                    .response.has_value());
    const std::size_t before = threads();

    auto done = std::make_shared<int>(0);
    for (int i = 0; i < kCount; ++i) {
        auto request = std::make_shared<WebRequest>(host.Origin() + "/search", "GET");
        Async::Run([request, done](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                // The result does not matter here. Success and failure both raise the counter, so
                // the last wait cannot hang on a request that failed.
                co_await HttpManager::SendWebRequestAsync(ctx, request);
            } catch (...) {
            }
            ++*done;
        });
    }
    // The extra one is the warm-up request, which the host has recorded too. Waiting for 33 makes
    // sure that all 32 searches have arrived before the count.
    ASSERT_TRUE(RunUntil([&] { return host.Requests().size() == kCount + 1; }));
    // A thread for each request would add 32. Up to three more are tolerated, so an unrelated
    // helper thread does not fail the test.
    EXPECT_LT(threads(), before + 4) << "threads before: " << before;
    EXPECT_TRUE(RunUntil([&] { return *done == kCount; }));
}

TEST_F(HttpManagerTest, CancellingAStalledBodyAbortsTheTransferAtOnce) {
    test::ContentHost host;
    ContentHost::Response stalled{200, std::string(100000, 's')};
    // The host stops after 2000 of the 100000 bytes, so the body cannot complete and only the
    // cancellation can end the transfer quickly.
    stalled.stallAfter = 2000;
    host.Route("/stalled", stalled);
    auto request = std::make_shared<WebRequest>(host.Origin() + "/stalled", "GET");
    auto outcome = std::make_shared<Outcome>();
    AsyncContext::Ptr context = Async::Run([outcome, request](AsyncContext::Ptr ctx) -> base::Task<> {
        try {
            outcome->response = co_await HttpManager::SendWebRequestAsync(ctx, request);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return !host.Requests().empty(); }));
    // Steps a few frames after the request was seen, to give the answer time to begin arriving
    // before the cancel.
    Step(5);
    const auto before = std::chrono::steady_clock::now();
    context->Cancel();
    // Both conditions are needed. The awaiting task may end while the transfer is still open, and
    // the test is about the transfer being closed as well.
    EXPECT_TRUE(RunUntil([&] { return outcome->done && request->IsDone(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_NE(outcome->Error<AsyncCancelException>(), nullptr) << base::ExceptionTypeName(outcome->error);
    // The two sides see different endings: the awaiting code gets the cancel exception, while the
    // request itself records a connection error.
    EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
}

TEST(HttpManagerTls, UntrustedCertificateIsRefusedAndATrustedOneAccepted) {
    test::TempDirectory dir;
    const auto tls = MainServer::MakeSelfSignedCertificate(dir.Path().string());
    MainServer server(tls);
    // The one reply is meant for the second request, because the first should fail before any HTTP
    // is exchanged.
    server.Enqueue(MainServer::Reply::EmptyOk());
    engine::Engine engine;
    // This test does not use the fixture, so it starts the engine and the task layer itself and
    // has to unload the task layer at the end.
    Async::Load();

    const Outcome refused = RunWebRequest(engine, std::make_shared<WebRequest>(server.HttpUrl(), "POST"));
    const auto* error = refused.Error<ConnectionErrorException>();
    ASSERT_NE(error, nullptr) << base::ExceptionTypeName(refused.error);
    EXPECT_EQ(error->Message(), "ERR_UNKNOWN");
    // The handshake failed, so no request reached the server. To the caller it is the same
    // connection error as a refused port.
    EXPECT_TRUE(server.Requests().empty());
    // The server's side of the handshake may end after the client's.
    EXPECT_TRUE(
        engine.RunUntil([&] { return server.FailedHandshakes() >= 1; }, 1000000, 5000ms, 1.0f / 60, 1ms));
    // The wait accepts one or more, while this line demands exactly one, so a repeated attempt
    // would be noticed.
    EXPECT_EQ(server.FailedHandshakes(), 1);

    auto trusting = std::make_shared<WebRequest>(server.HttpUrl(), "POST");
    // A self-signed certificate is its own issuer, so naming its file as the trusted authority is
    // enough for this request. The setting is made on the request and not for the process.
    trusting->SetCaInfo(tls.certificateFile);
    const Outcome accepted = RunWebRequest(engine, trusting);
    EXPECT_TRUE(accepted.response.has_value()) << base::ExceptionMessage(accepted.error);
    EXPECT_EQ(server.Requests().size(), 1u);
    // Comes before the engine leaves scope, in the same order as in the fixture's TearDown.
    Async::Unload();
}

TEST(HttpManager, QueryValuesArePercentEncodedWithSpaceAsPlus) {
    struct Case {
        const char* value;
        const char* escaped;
    };
    // A space becomes "+", so a real plus sign has to be escaped as "%2B" or it would be read back
    // as a space. Letters outside ASCII are escaped byte by byte in UTF-8, which makes two escapes
    // for ż. Dots stay as they are, and an empty value stays empty.
    for (const Case c :
         {Case{"1.0.0", "1.0.0"}, Case{"a b", "a+b"}, Case{"x&y=z", "x%26y%3Dz"},
          Case{"com.zk.quillmar", "com.zk.quillmar"}, Case{"ż", "%C5%BC"}, Case{"+", "%2B"}, Case{"", ""}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(HttpManager::EscapeUrl(c.value), c.escaped);
    }
}

}  // namespace
}  // namespace ql
