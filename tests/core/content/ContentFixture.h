#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/Task.h"
#include "base/ThreadPool.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/content/FileManager.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "tests/support/TempDirectory.h"

namespace ql::test {

// A headless engine whose three file roots are temporary folders of the
// test, with the task layer loaded and a file manager bound once the test
// calls BindFileManager (after it has put a built-in archive in place).
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        options.streamingAssetsPath = _streaming.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
    }

    void TearDown() override {
        if (_files)
            _files->Unbind();
        _files.reset();
        Async::Unload();
        _engine.reset();
        ModuleInjector::ResetForTests();
        base::ThreadPool::SetProcessorCount(0);
    }

    // Binds the file manager and runs its load step to its end; returns
    // whether the load step succeeded.
    bool BindFileManager() {
        _files = engine::ScriptableObject::CreateInstance<FileManager>();
        base::Task<> bind;
        auto ctx = Async::Run([this, &bind](AsyncContext::Ptr c) -> base::Task<> {
            bind = _files->BindAsync(c);
            try {
                co_await bind;
            } catch (...) {
            }
        });
        EXPECT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
        return bind.IsCompletedSuccessfully();
    }

    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, std::chrono::milliseconds(1));
    }

    // Runs body in a context on the main thread and steps frames until it
    // ends; returns the context (its run's outcome is the test's to check).
    AsyncContext::Ptr RunInContext(std::function<base::Task<>(AsyncContext::Ptr)> body,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        auto ctx = Async::Run([body](AsyncContext::Ptr c) -> base::Task<> { co_await body(c); });
        EXPECT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }, limit));
        return ctx;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            _engine->Step();
    }

    FileManager& Files() { return *_files; }

    TempDirectory _cache;
    TempDirectory _persistent;
    TempDirectory _streaming;
    std::unique_ptr<engine::Engine> _engine;
    std::shared_ptr<FileManager> _files;
};

}  // namespace ql::test
