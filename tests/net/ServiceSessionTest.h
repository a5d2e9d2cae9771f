#pragma once

// The suites of the socket's services share this fixture: a session signed
// in to the loopback main server by device, and a way to send one request the
// way a manager does and read its answer inside the request.

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "protocol/FlatBufferBuilderPool.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::test::sessiontest {

struct Outcome {
    bool done = false;
    std::exception_ptr error;
    std::string read;
};

// `AnswerOf<Request>` names the answer the request waits for (the service's
// pairing, e.g. `FeedAnswer`).
template <template <class> class AnswerOf>
class ServiceSessionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        UseEnvironment(server->SocketUrl());
        server->AnswerLoginsWith("user-7");
        LoginCredentials device;
        device.LoginType = AnyLoginType::LoginDeviceId;
        device.AccessToken = "device-1";
        session->Connect(device);
        ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    }

    // Sends what `write` builds and waits for its answer, then reads the
    // answer with `read` inside the request, as a manager would: a throw
    // there fails the request like an error response.
    template <class Request>
    std::shared_ptr<Outcome> Send(std::function<flatbuffers::Offset<Request>(flatbuffers::FlatBufferBuilder&)> write,
                                  std::function<std::string(const AnswerOf<Request>&)> read) {
        auto outcome = std::make_shared<Outcome>();
        auto s = session;
        Async::Run([outcome, s, write, read](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                const auto request = write(*fbb);
                const auto answer = co_await s->SendAsync<Request, AnswerOf<Request>>(ctx, std::move(fbb), request);
                outcome->read = read(*answer);
            } catch (...) {
                outcome->error = std::current_exception();
            }
            outcome->done = true;
        });
        return outcome;
    }

    void Await(const std::shared_ptr<Outcome>& outcome) {
        ASSERT_TRUE(RunUntil([&] { return outcome->done; }));
    }
};

}  // namespace ql::test::sessiontest
