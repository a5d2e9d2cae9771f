/*
 * Draws random numbers, values and positions from a Mersenne Twister, either the caller's or one
 * shared instance. The helpers build on RandomSource::Range and trim its result, and a given seed
 * and order of calls determine the sequence.
 */
#include "app/utils/RandomExtensions.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace ql {

int RandomSource::Next(int maxExclusive) {
    // Guards the distribution, whose bounds must not be reversed: 0 would ask for 0 to -1. Both
    // its bounds are included, so Next(3) draws 0, 1 or 2.
    if (maxExclusive < 1)
        return 0;
    return std::uniform_int_distribution<int>(0, maxExclusive - 1)(_engine);
}

float RandomSource::Range(float min, float max) {
    if (max < min)
        std::swap(min, max);
    // The closed interval: nextafter lets max itself be drawn.
    return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(_engine);
}

RandomSource& RandomSource::Shared() {
    static RandomSource shared{std::random_device{}()};
    return shared;
}

float RandomExtensions::GetRandomValueFromRange(engine::Vector2 range, RandomSource& random) {
    // Range widens its upper bound by one float step, so the clamp keeps the result within the
    // given ends, whichever is larger.
    return std::clamp(random.Range(range.x, range.y), std::min(range.x, range.y), std::max(range.x, range.y));
}

engine::Vector3 RandomExtensions::GetRandomPositionInBox(engine::Vector3 a, engine::Vector3 b,
                                                         RandomSource& random) {
    const float x = random.Range(std::min(a.x, b.x), std::max(a.x, b.x));
    const float y = random.Range(std::min(a.y, b.y), std::max(a.y, b.y));
    const float z = random.Range(std::min(a.z, b.z), std::max(a.z, b.z));
    // Only the upper end needs trimming; where both corners share a coordinate, the result is
    // exactly that coordinate.
    return {std::min(x, std::max(a.x, b.x)), std::min(y, std::max(a.y, b.y)),
            std::min(z, std::max(a.z, b.z))};
}

engine::Vector3 RandomExtensions::GetRandomPositionInBox(const engine::GameObject* a,
                                                         const engine::GameObject* b, RandomSource& random) {
    // Returns before drawing, so a missing object does not advance the generator.
    if (!a || !b)
        return {};
    return GetRandomPositionInBox(a->transform()->Position(), b->transform()->Position(), random);
}

}  // namespace ql
