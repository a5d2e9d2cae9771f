#pragma once

// What the world suites share: the world service's answers that flatc wrote
// at build time from hand-written JSON, serving them from the loopback main
// server, and running a directory call to its end.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "protocol/Socket_generated.h"
#include "protocol/World_generated.h"
#include "tests/support/MainServer.h"

namespace ql::test {

inline std::vector<uint8_t> WorldFixture(const std::string& name) {
    std::ifstream in(std::string(QL_WORLD_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Verified fixture roots, valid as long as their holder: the models read
// from them may keep no copy, and a deque never moves what it holds.
class WorldFixtureRoots {
public:
    template <class T>
    const T& Load(const std::string& name) {
        const auto& bytes = _held.emplace_back(WorldFixture(name));
        flatbuffers::Verifier verifier(bytes.data(), bytes.size());
        EXPECT_TRUE(verifier.VerifyBuffer<T>(nullptr)) << name;
        return *flatbuffers::GetRoot<T>(bytes.data());
    }

private:
    std::deque<std::vector<uint8_t>> _held;
};

inline void AnswerWorldRequest(MainServer& server, fbs::networking::socket::world::AnyClientContent tag,
                               const std::string& fixture) {
    server.React(fbs::networking::socket::ClientServiceType::World, static_cast<uint8_t>(tag),
                 MainServer::Reaction::Answer(fbs::networking::socket::ServerServiceType::World,
                                              WorldFixture(fixture)));
}

inline void RefuseWorldRequest(MainServer& server, fbs::networking::socket::world::AnyClientContent tag,
                               const std::string& message) {
    MainServer::ErrorFields error;
    error.message = message;
    server.React(fbs::networking::socket::ClientServiceType::World, static_cast<uint8_t>(tag),
                 MainServer::Reaction::Error(error));
}

// Runs the call in a context of its own and drives the engine until it
// ends; its failure, if any, lands in failure, which is cleared first. The
// result and the end flag are shared, so a call that outlives a timed-out
// wait writes nothing freed.
template <class T, class RunUntil>
T CallToEnd(RunUntil&& runUntil, std::function<base::Task<T>(std::shared_ptr<AsyncContext>)> call,
            std::exception_ptr& failure) {
    failure = nullptr;
    auto result = std::make_shared<T>();
    auto done = std::make_shared<bool>(false);
    Async::Run([&failure, result, done, call](std::shared_ptr<AsyncContext> ctx) -> base::Task<> {
        try {
            *result = co_await call(ctx);
        } catch (...) {
            failure = std::current_exception();
        }
        *done = true;
    });
    EXPECT_TRUE(runUntil([done] { return *done; }));
    return std::move(*result);
}

inline base::DateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return base::DateTime(year, month, day, hour, minute, second, base::DateTimeKind::Utc);
}

}  // namespace ql::test
