#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "model/items/IDescriptorRequestSender.h"
#include "tests/support/TempDirectory.h"

namespace ql {

class DescriptorManager;
class FileManager;
class RegistrationDescriptorManager;

namespace test {

// The bytes of a fixture written by flatc from tests/model/items/fixtures.
std::vector<uint8_t> ReadFixture(const std::string& name);
std::string ReadFixtureText(const std::string& name);

// Answers descriptor requests from fixtures, in the order the test scripts
// them (an empty answer once the script is used up), and records the ids of
// every request: the manager's batching without a socket, for the suite
// that also runs under ThreadSanitizer. The requests it gets are the tables
// the manager built.
class FixtureSender final : public IDescriptorRequestSender {
public:
    base::Task<TableView<Response>> SendAsync(std::shared_ptr<AsyncContext> ctx, PooledBuilder builder,
                                              flatbuffers::Offset<Request> request) override;

    void AnswerWith(const std::string& fixture);
    void FailWith(std::exception_ptr error);

    std::vector<std::vector<std::string>> Requests() const;
    std::size_t RequestCount() const;

private:
    struct Reply {
        std::string fixture;
        std::exception_ptr error;
    };
    mutable std::mutex _mutex;
    std::vector<Reply> _replies;
    std::vector<std::vector<std::string>> _requests;
};

// A headless engine whose streaming assets hold a built-in archive, with
// the task layer, the file manager and both descriptor modules bound.
class DescriptorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the archive the build packed in place (the default) or one of
    // the test's own, then binds the modules; returns whether every load
    // step succeeded.
    bool BindModules(const std::filesystem::path& archive);
    bool BindModules();

    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    // Runs frames for the given wall time.
    void RunFor(std::chrono::milliseconds duration);

    void BeginSession();
    void EndSession(bool logout);

    TempDirectory _cache;
    TempDirectory _persistent;
    TempDirectory _streaming;
    std::unique_ptr<engine::Engine> _engine;
    std::shared_ptr<FileManager> _files;
    std::shared_ptr<RegistrationDescriptorManager> _registration;
    std::shared_ptr<DescriptorManager> _manager;
    std::shared_ptr<FixtureSender> _sender = std::make_shared<FixtureSender>();
    std::exception_ptr _loadFailure;
};

}  // namespace test
}  // namespace ql
