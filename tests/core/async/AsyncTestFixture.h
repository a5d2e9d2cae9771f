#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/ThreadPool.h"
#include "core/async/Async.h"
#include "engine/Engine.h"

namespace ql::test {

// A headless engine whose thread is the main thread, with the task layer
// loaded. Frames are stepped by the test.
class AsyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        _engine = std::make_unique<engine::Engine>();
        Async::Load();
    }

    void TearDown() override {
        Async::Unload();
        _engine.reset();
        base::ThreadPool::SetProcessorCount(0);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) _engine->Step();
    }

    // Steps frames until the predicate holds; fails rather than hangs.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 100000,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        return _engine->RunUntil(done, maxFrames, limit, 1.0f / 60, std::chrono::milliseconds(1));
    }

    engine::Engine& Engine() { return *_engine; }

private:
    std::unique_ptr<engine::Engine> _engine;
};

}  // namespace ql::test
