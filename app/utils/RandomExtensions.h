#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <utility>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace ql {

namespace engine {
class GameObject;
}

// The random source the client draws from when no generator is given: one
// seeded generator for the main thread.
class RandomSource {
public:
    explicit RandomSource(uint32_t seed) : _engine(seed) {}

    // A uniform integer from 0 to maxExclusive - 1; 0 when maxExclusive is
    // below 1.
    int Next(int maxExclusive);
    // A uniform float from min to max, both included, in either order.
    float Range(float min, float max);

    // Seeded from the device once; main thread only.
    static RandomSource& Shared();

private:
    std::mt19937 _engine;
};

class RandomExtensions {
public:
    // Between the range's x and y, both included.
    static float GetRandomValueFromRange(engine::Vector2 range,
                                         RandomSource& random = RandomSource::Shared());
    // Per axis, x then y then z, between the smaller and the larger
    // component.
    static engine::Vector3 GetRandomPositionInBox(engine::Vector3 a, engine::Vector3 b,
                                                  RandomSource& random = RandomSource::Shared());
    // Between the two objects' world positions; zero when either is missing.
    static engine::Vector3 GetRandomPositionInBox(const engine::GameObject* a, const engine::GameObject* b,
                                                  RandomSource& random = RandomSource::Shared());

    // The default value for an empty sequence.
    template <class T>
    static T GetRandomElement(std::span<const T> items, RandomSource& random = RandomSource::Shared()) {
        if (items.empty())
            return T{};
        return items[static_cast<std::size_t>(random.Next(static_cast<int>(items.size())))];
    }

    // Fisher-Yates from the end: for n from the count down to 2 the element
    // at n - 1 swaps with the one at generator.Next(n). Any generator with
    // `int Next(int maxExclusive)` will do, so a test can choose the draws.
    template <class Generator, class T>
    static void Shuffle(Generator& generator, std::span<T> items) {
        for (auto n = static_cast<int>(items.size()); n > 1; --n) {
            const int k = generator.Next(n);
            std::swap(items[static_cast<std::size_t>(n - 1)], items[static_cast<std::size_t>(k)]);
        }
    }
};

}  // namespace ql
