/*
 * Measures heap use of the tween system while it runs: both tests build a population of tweens,
 * step the engine through a warm-up, then count allocations over many more frames and expect none.
 * The first mixes endless loops with short sequences that the test remakes from outside; the
 * second lets stop callbacks start the next tween from inside. A check on the restart count guards
 * against a zero that comes from nothing happening. Both end with Tween::Reset, as their tweens
 * and callbacks point at locals of the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/tween/Tween.h"
#include "core/tween/TweenContext.h"
#include "core/tween/TweenExtensions.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Transform.h"
#include "engine/ui/Style.h"
#include "tests/support/AllocationCounter.h"

namespace ql::tweening {
namespace {

using internals::TweenContext;
using TE = TweenExtensions;

TEST(TweenAllocation, SteadyAnimationWithChurnAllocatesNothing) {
    engine::Engine engine;
    Tween::Reset();
    constexpr int kObjects = 64;
    std::vector<std::shared_ptr<engine::GameObject>> objects;
    std::vector<std::shared_ptr<engine::Graphic>> graphics;
    std::vector<engine::Style> styles(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(engine::GameObject::Create("o"));
        graphics.push_back(objects.back()->AddComponent<engine::Graphic>());
    }
    // Looping tweens of every common kind, and short ones that end and are
    // made again from the pool every few frames.
    int restarts = 0;
    const auto makeShort = [&](int i) {
        Tween::Sequence(objects[i])
            .Element(TE::TweenLocalScale(objects[i]->transform(), 0.5f, 1.5f).Duration(0.05f))
            .Element(TE::TweenWait(objects[i], 0.05f))
            .OnStop([&restarts] { ++restarts; })
            .Play();
    };
    // Five loops per object stay in the Playing state for the whole test, which run relies on when
    // it subtracts 5 * kObjects. Add a kind here and that factor has to change too.
    for (int i = 0; i < kObjects; ++i) {
        TE::TweenLocalPosition(objects[i]->transform(), {0, 0, 0}, {1, 2, 3}).Loop().PingPong().Play();
        TE::TweenLocalRotation(objects[i]->transform(), engine::Vector3(0, 90, 0))
            .Loop()
            .EaseInOutSine()
            .Play();
        TE::TweenAlpha(graphics[i].get(), 0).Loop().Play();
        TE::TweenOpacity(&styles[i], 0, 1).Loop().EaseOutBack().Play();
        TE::TweenTranslate(&styles[i], {0, 0, 0}, {10, 20, 0}).Loop().Play();
        makeShort(i);
    }
    const auto run = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            engine.Step(1.0f / 60);  // the updater's three phases, and the engine's own work
            // Replace the sequences that ended this frame.
            const int ended =
                kObjects - (TweenContext::GetStateCount(TweenContext::State::Playing) - 5 * kObjects);
            // Counts instead of tracking: with 320 loops and 64 sequences, a Playing count of 374
            // means 10 sequences are gone. Objects 0 to 9 then get new ones, whether or not theirs
            // were the ones that ended; it is the number of live sequences that is kept up.
            for (int i = 0; i < ended; ++i)
                makeShort(i);
        }
    };
    run(120);  // warm-up: the pool, the registry and the scratch list reach their size
    const std::int64_t before = ql::test::AllocationCount();
    const int restartsBefore = restarts;
    run(600);
    EXPECT_EQ(ql::test::AllocationCount() - before, 0);
    // A sequence lasts 0.1 s, about 6 frames, so 600 frames leave room for some 100 rounds per
    // object, twice the bound.
    EXPECT_GT(restarts - restartsBefore, kObjects * 50) << "the short tweens kept ending and being remade";
    Tween::Reset();
}

TEST(TweenAllocation, OneShotTweensRestartedByTheirStopCallbackAllocateNothing) {
    // Each stop callback names what it restarts (48 bytes of capture), as
    // a game's callbacks do; handing it to the new tween must not allocate.
    engine::Engine engine;
    Tween::Reset();
    constexpr int kObjects = 256;
    std::vector<std::shared_ptr<engine::GameObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(engine::GameObject::Create("o"));
    struct Restarter {
        std::vector<std::shared_ptr<engine::GameObject>>* objects;
        int* restarts;
        int index;
        float duration;
        engine::Vector3 from;
        engine::Vector3 to;

        void operator()() const {
            ++*restarts;
            // Runs while the old tween is still ending, so the next one is made in the middle of
            // the engine's step.
            Start(*this);
        }
        static void Start(const Restarter& r) {
            TE::TweenLocalPosition((*r.objects)[r.index]->transform(), r.from, r.to)
                .Duration(r.duration)
                .OnStop(r)
                .Play();
        }
    };
    // Two pointers, two 4-byte numbers and two 12-byte vectors: 16 + 8 + 24 on a 64-bit build.
    static_assert(sizeof(Restarter) == 48);
    int restarts = 0;
    // Durations run from 0.05 s to 0.12 s, so the tweens do not all end in the same frame. The
    // longest needs 8 frames, which gives 37 restarts in 300 frames and clears the bound of 30.
    for (int i = 0; i < kObjects; ++i)
        Restarter::Start({&objects, &restarts, i, 0.05f + static_cast<float>(i % 8) * 0.01f, {0, 0, 0}, {1, 2, 3}});
    const auto run = [&](int frames) {
        for (int f = 0; f < frames; ++f)
            engine.Step(1.0f / 60);
    };
    run(60);
    const std::int64_t before = ql::test::AllocationCount();
    const int restartsBefore = restarts;
    run(300);
    EXPECT_EQ(ql::test::AllocationCount() - before, 0);
    EXPECT_GT(restarts - restartsBefore, kObjects * 30) << "the tweens kept ending and starting again";
    Tween::Reset();
}

}  // namespace
}  // namespace ql::tweening
