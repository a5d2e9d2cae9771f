/*
 * Runs the descriptor modules in tests against recorded answers in place of a server.
 * FixtureSender notes the ids of each request and answers with queued fixtures or errors in the
 * order they were queued. DescriptorTest starts an engine on its own folders, binds the file,
 * registration and descriptor managers in that order, and turns the engine until a condition
 * holds. Queue the answers before the request that should get them.
 */
#include "tests/model/items/DescriptorFixtures.h"

#include <flatbuffers/flatbuffers.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "app/networking/LogoutException.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "base/Task.h"
#include "base/ThreadPool.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/content/FileManager.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/items/DescriptorManager.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "protocol/User_generated.h"

namespace ql::test {

namespace user = fbs::networking::socket::user;

std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QL_DESCRIPTOR_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    if (!in)
        throw std::runtime_error("no fixture " + name);
    // Stream buffer iterators copy the bytes untouched; formatted reading would skip those that
    // look like whitespace.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFixtureText(const std::string& name) {
    const auto bytes = ReadFixture(name);
    return {bytes.begin(), bytes.end()};
}

// The ids are read back from the finished request and copied as strings, so the record does not
// depend on the pooled builder.
base::Task<TableView<FixtureSender::Response>> FixtureSender::SendAsync(
    std::shared_ptr<AsyncContext> ctx, PooledBuilder builder, flatbuffers::Offset<Request> request) {
    builder->Finish(request);
    std::vector<std::string> ids;
    if (const auto* asked = flatbuffers::GetRoot<Request>(builder->GetBufferPointer())->descriptor_ids())
        for (const auto* id : *asked)
            ids.push_back(id->str());
    Reply reply;
    {
        // Request and reply are handled under one lock, which is released before the coroutine
        // yields. With no reply queued, the empty Reply leads to the "descriptors_empty" fixture.
        std::lock_guard lock(_mutex);
        _requests.push_back(ids);
        if (!_replies.empty()) {
            reply = std::move(_replies.front());
            _replies.erase(_replies.begin());
        }
    }
    // An answer arrives on a later turn, as the socket's would.
    co_await ctx->Yield();
    if (reply.error)
        std::rethrow_exception(reply.error);
    // The view is given shared ownership of the bytes, because the root table points into them and
    // is used after this coroutine ends.
    auto bytes = std::make_shared<std::vector<uint8_t>>(
        ReadFixture(reply.fixture.empty() ? "descriptors_empty" : reply.fixture));
    flatbuffers::Verifier verifier(bytes->data(), bytes->size());
    if (!verifier.VerifyBuffer<Response>(nullptr))
        throw std::runtime_error("fixture " + reply.fixture + " is not a GetDescriptorsResponse");
    const auto* root = flatbuffers::GetRoot<Response>(bytes->data());
    co_return TableView<Response>(bytes, root);
}

void FixtureSender::AnswerWith(const std::string& fixture) {
    std::lock_guard lock(_mutex);
    _replies.push_back({fixture, nullptr});
}

void FixtureSender::FailWith(std::exception_ptr error) {
    std::lock_guard lock(_mutex);
    _replies.push_back({std::string(), std::move(error)});
}

std::vector<std::vector<std::string>> FixtureSender::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

std::size_t FixtureSender::RequestCount() const {
    std::lock_guard lock(_mutex);
    return _requests.size();
}

void DescriptorTest::SetUp() {
    engine::Engine::Options options;
    options.temporaryCachePath = _cache.Path();
    options.persistentDataPath = _persistent.Path();
    options.streamingAssetsPath = _streaming.Path();
    _engine = std::make_unique<engine::Engine>(options);
    Async::Load();
}

// Modules are unbound while engine and Async still run, then the engine turns for a moment so late
// completions find their targets alive. Only then are the objects released, and Async is unloaded
// before its engine goes.
void DescriptorTest::TearDown() {
    if (_manager)
        _manager->Unbind();
    if (_registration)
        _registration->Unbind();
    if (_files)
        _files->Unbind();
    // Completions posted to the pool may still be on their way.
    RunFor(std::chrono::milliseconds(20));
    _manager.reset();
    _registration.reset();
    _files.reset();
    Async::Unload();
    _engine.reset();
    ModuleInjector::ResetForTests();
    base::ThreadPool::SetProcessorCount(0);
}

bool DescriptorTest::BindModules() {
    return BindModules(QL_BUILTIN_ARCHIVE);
}

bool DescriptorTest::BindModules(const std::filesystem::path& archive) {
    std::filesystem::copy_file(archive, _streaming.Path() / FileManager::BuiltInArchiveName,
                               std::filesystem::copy_options::overwrite_existing);
    _files = engine::ScriptableObject::CreateInstance<FileManager>();
    _registration = engine::ScriptableObject::CreateInstance<RegistrationDescriptorManager>();
    _manager = engine::ScriptableObject::CreateInstance<DescriptorManager>();
    // Set before binding, so that requests made while binding already reach the fixtures.
    _manager->SetRequestSender(_sender);
    bool done = false;
    auto ctx = Async::Run([this, &done](AsyncContext::Ptr c) -> base::Task<> {
        try {
            co_await _files->BindAsync(c);
            co_await _registration->BindAsync(c);
            co_await _manager->BindAsync(c);
        } catch (...) {
            // Keeping the error lets done be set on failure too; otherwise the wait below would
            // run to its limit. Callers get false and can look at _loadFailure.
            _loadFailure = std::current_exception();
        }
        done = true;
    });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    return done && !_loadFailure;
}

bool DescriptorTest::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, std::chrono::milliseconds(1));
}

void DescriptorTest::RunFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    // The limit is five seconds longer than the duration, so the clock check normally ends the run
    // and not the limit.
    RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration + std::chrono::seconds(5));
}

void DescriptorTest::BeginSession() {
    Signal<>::Dispatch(SessionBegin{true});
}

void DescriptorTest::EndSession(bool logout) {
    SessionEnd end;
    // A session that ends without logout carries no exception; that is how listeners can tell the
    // two apart.
    if (logout)
        end.Exception = std::make_exception_ptr(LogoutException());
    Signal<>::Dispatch(end);
}

}  // namespace ql::test
