#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/tween/FloatProvider.h"
#include "core/tween/Tween.h"
#include "engine/Engine.h"

namespace ql::tweening::test {

// A plain target whose provider records every value written to it.
struct Box {
    float value = 0;
    std::vector<float> writes;
};

class BoxProvider final : public FloatProvider<Box> {
public:
    using FloatProvider<Box>::GetValue;
    using FloatProvider<Box>::SetValue;
    float GetValue(Box* box) override { return box ? box->value : -1.0f; }
    void SetValue(Box* box, float v) override {
        if (!box)
            return;
        box->value = v;
        box->writes.push_back(v);
    }
};

// A running engine and a clean tween system for each test; the engine's
// shutdown stops whatever a test left running.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Tween::Reset(); }
    void TearDown() override { Tween::Reset(); }

    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Step(dt);
    }

    engine::Engine engine;
    BoxProvider provider;
    Box box;
    std::vector<std::string> events;
};

}  // namespace ql::tweening::test
