// The descriptor manager over the real session, signed in against the
// loopback main server, which answers GetDescriptorsRequest from fixtures,
// fails a batch with an error response and pushes DescriptorsUpdatedEvent.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "app/networking/ServerErrorException.h"
#include "base/Task.h"
#include "core/async/AsyncTask.h"
#include "engine/Debug.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorManager.h"
#include "model/items/SessionDescriptorRequestSender.h"
#include "net/HttpManager.h"
#include "net/Session.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/items/DescriptorFixtures.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/MainServer.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace user = fbs::networking::socket::user;
using Ids = std::vector<std::string>;
using Task = std::shared_ptr<AsyncTask<DescriptorList>>;
using Reaction = test::MainServer::Reaction;

// Used both to script the server's reactions and to pick descriptor requests out of everything it
// received.
constexpr auto kRequestTag = static_cast<uint8_t>(user::AnyClientContent::GetDescriptorsRequest);

bool AnyKind(const IItemDescriptor&) {
    return true;
}

// Entries must not be null here; they are dereferenced without a check.
Ids IdsOf(const DescriptorList& descriptors) {
    Ids ids;
    for (const auto& descriptor : descriptors)
        ids.push_back(descriptor->Id());
    return ids;
}

// Puts a real signed-in session under the manager. SetUp binds core, settings, HTTP and session in
// that order, then the descriptor modules, and signs in; TearDown takes them down in reverse.
// Tests script the server with AnswerWith and read back what it received with Requests.
class DescriptorSessionTest : public test::DescriptorTest {
protected:
    void SetUp() override {
        DescriptorTest::SetUp();
        // The login answer and the loopback address have to be in place before Connect.
        _server.AnswerLoginsWith("user-1");
        test::UseLoopbackServer(_server, _persistent.Path());
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        // Shorter than the 10 seconds RunUntil waits by default, so an unanswered request can end
        // as a failed task before the test gives up.
        _session->SetRequestTimeout(2s);
        // The real session, not the fixture sender.
        _sender.reset();
        ASSERT_TRUE(BindModules());
        // Needs the manager that BindModules set up, and comes before Connect so that loads in the
        // session go through the real sender.
        _manager->SetRequestSender(std::make_shared<SessionDescriptorRequestSender>());
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        // A failed assertion here skips the test body but not TearDown.
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
        ASSERT_FALSE(_manager->IsRegistrationFlow());
    }

    void TearDown() override {
        _session->Disconnect();
        // SetUp may have stopped before the manager existed. It is unbound while the session is
        // still bound.
        if (_manager)
            _manager->Unbind();
        _manager.reset();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        DescriptorTest::TearDown();
        test::ForgetLoopbackServer();
    }

    template <class M>
    std::shared_ptr<M> BindNow() {
        // No frames run here, so binding has to complete within the call; a module that needed
        // longer would fail the expectation.
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    void AnswerWith(const std::string& fixture) {
        _server.React(socket::ClientServiceType::User, kRequestTag,
                      Reaction::Answer(socket::ServerServiceType::User, test::ReadFixture(fixture)));
    }

    // The ids of every descriptor request the server received, in order.
    std::vector<Ids> Requests() const {
        // One entry per request, even if its content cannot be read as a descriptor request. The
        // size is therefore the number of requests sent.
        std::vector<Ids> requests;
        for (const auto& received : _server.ReceivedOf(socket::ClientServiceType::User, kRequestTag)) {
            const auto* content = flatbuffers::GetRoot<user::ClientContent>(received.payload.data());
            Ids ids;
            if (const auto* request = content->content_as_GetDescriptorsRequest())
                for (const auto* id : *request->descriptor_ids())
                    ids.push_back(id->str());
            requests.push_back(ids);
        }
        return requests;
    }

    Task Load(Ids ids) { return _manager->LoadDescriptors(std::move(ids), &AnyKind); }
    bool Finish(const Task& task) {
        return RunUntil([&] { return task->IsCompleted(); });
    }
    // Reads the cache only and never sends, so it does not disturb the request counts.
    DescriptorPtr Held(const std::string& id) {
        DescriptorPtr found;
        CachedDescriptorLookups::TryGetDescriptor(_manager.get(), id, &AnyKind, found);
        return found;
    }

    test::MainServer _server{std::chrono::seconds(60)};
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
};

TEST_F(DescriptorSessionTest, LoadsInOneWindowShareOneRequestAndAnOmittedIdIsMissing) {
    AnswerWith("user_descriptors_x");
    engine::LogRecorder log;
    // Two loads with x three times over become the single request {"x", "y"}. The server leaves
    // out y, so both results hold just x.
    const auto onlyX = Load({"x"});
    const auto both = Load({"x", "y", "x"});
    ASSERT_TRUE(Finish(onlyX));
    ASSERT_TRUE(Finish(both));

    ASSERT_TRUE(both->IsSuccess());
    EXPECT_EQ(IdsOf(onlyX->Result()), (Ids{"x"}));
    EXPECT_EQ(IdsOf(both->Result()), (Ids{"x"}));
    EXPECT_EQ(Requests(), (std::vector<Ids>{{"x", "y"}}));
    EXPECT_TRUE(_manager->IsDescriptorMissing("y"));
    EXPECT_EQ(log.Messages(engine::LogType::Warning),
              (Ids{"DescriptorManager.ExecuteLoadRequestsAsync: Descriptor not found = y"}));

    // Now y is answered at once, and x from the cache: nothing is sent.
    const auto again = Load({"x", "y"});
    // Complete at once: x is cached and y is known to be missing.
    ASSERT_TRUE(again->IsCompleted());
    EXPECT_EQ(IdsOf(again->Result()), (Ids{"x"}));
    // Outlasts the 250 ms window in which a queued request would go out.
    RunFor(300ms);
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(DescriptorSessionTest, AnErrorResponseFailsTheWholeBatch) {
    _server.React(socket::ClientServiceType::User, kRequestTag,
                  Reaction::Error({.message = "No descriptors"}));
    const auto first = Load({"x"});
    const auto second = Load({"y"});
    ASSERT_TRUE(Finish(first));
    ASSERT_TRUE(Finish(second));

    ASSERT_TRUE(first->IsFaulted());
    // Both tasks hold the same exception object, as there was one response for the batch.
    EXPECT_EQ(first->Error(), second->Error());
    // Rethrowing is the way to see the type behind the pointer. Any other type is reported by
    // name.
    try {
        std::rethrow_exception(first->Error());
    } catch (const ServerErrorException&) {
    } catch (...) {
        ADD_FAILURE() << base::ExceptionTypeName(first->Error());
    }
    EXPECT_FALSE(_manager->IsDescriptorMissing("x"));
    // One request shows that the loads were batched and that the error was not followed by a
    // retry.
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(DescriptorSessionTest, TheServersUpdateEventMakesTheNextLoadFetchAgain) {
    // Reactions are taken in the order given, the last staying in force.
    AnswerWith("user_descriptors_x_y");
    // The first answer serves the initial load of x and y, this one the reload after the event.
    AnswerWith("user_descriptors_x_v2");
    ASSERT_TRUE(Finish(Load({"x", "y"})));
    const DescriptorPtr old = Held("x");
    ASSERT_NE(old, nullptr);

    _server.Push(socket::ServerServiceType::User, test::ReadFixture("user_descriptors_updated_x"));
    // The event travels over the socket, so frames must run until it has been handled; checking
    // directly after Push would be too early.
    ASSERT_TRUE(RunUntil([&] { return _manager->IsInvalidated("x"); }));
    // Until something loads it again, the stale object is still the one returned.
    EXPECT_EQ(Held("x"), old);

    const auto reload = Load({"x"});
    ASSERT_TRUE(Finish(reload));
    ASSERT_EQ(reload->Result().size(), 1u);
    EXPECT_EQ(reload->Result()[0]->Name(), "Shirt X, reworked");
    EXPECT_FALSE(_manager->IsInvalidated("x"));
    // Two requests in total: the event only marks x, and the fetch waits for the load that asks
    // for it.
    EXPECT_EQ(Requests(), (std::vector<Ids>{{"x", "y"}, {"x"}}));
}

}  // namespace
}  // namespace ql
