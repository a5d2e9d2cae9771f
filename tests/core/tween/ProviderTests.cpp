/*
 * Checks the interpolation and write rules of the typed tween providers with small concrete
 * subclasses. Some tests call Evaluate or Evalulate directly with start, end and progress; others
 * go through the type-erased TweenTarget and Variant forms, which must end up in the same typed
 * accessors. Progress may lie outside 0 to 1, so several cases check what happens past the ends.
 * Option flags arrive as plain integers in the erased forms, hence the casts.
 */
#include <gtest/gtest.h>

#include "core/tween/ColorProvider.h"
#include "core/tween/IntProvider.h"
#include "core/tween/StyleLengthProvider.h"
#include "core/tween/StyleRotateProvider.h"
#include "core/tween/StyleTranslateProvider.h"
#include "core/tween/UIntProvider.h"
#include "core/tween/Vector3Provider.h"
#include "tests/core/tween/TweenTestSupport.h"

namespace ql::tweening {
namespace {

using engine::Color;
using engine::Vector3;
using test::Box;

struct Holder {
    Vector3 v;
    Color c;
};

// The using declarations bring back the base's erased overloads, which the typed overrides would
// otherwise hide; the ignored components test calls those.
class HolderVectorProvider final : public Vector3Provider<Holder> {
public:
    using Vector3Provider<Holder>::GetValue;
    using Vector3Provider<Holder>::SetValue;
    Vector3 GetValue(Holder* h) override { return h->v; }
    void SetValue(Holder* h, const Vector3& v) override { h->v = v; }
};

class HolderColorProvider final : public ColorProvider<Holder> {
public:
    using ColorProvider<Holder>::GetValue;
    using ColorProvider<Holder>::SetValue;
    Color GetValue(Holder* h) override { return h->c; }
    void SetValue(Holder* h, const Color& c) override { h->c = c; }
};

// Interpolation does not touch a target, so an empty type and stub accessors are enough to make
// the integer providers concrete.
struct NoTarget {};
class IntOnly final : public IntProvider<NoTarget> {
public:
    using IntProvider<NoTarget>::GetValue;
    using IntProvider<NoTarget>::SetValue;
    std::int32_t GetValue(NoTarget*) override { return 0; }
    void SetValue(NoTarget*, const std::int32_t&) override {}
};
class UIntOnly final : public UIntProvider<NoTarget> {
public:
    using UIntProvider<NoTarget>::GetValue;
    using UIntProvider<NoTarget>::SetValue;
    std::uint32_t GetValue(NoTarget*) override { return 0; }
    void SetValue(NoTarget*, const std::uint32_t&) override {}
};

TEST(ProviderTest, IntegerInterpolationTruncatesAndRoundsUp) {
    IntOnly ints;
    struct Case {
        int from, to;
        float t;
        IntOptions options;
        int expected;
    } cases[] = {
        {0, 10, 0.55f, IntOptions::None, 5},   {0, 10, 0.55f, IntOptions::RoundUp, 6},
        {10, 0, 0.55f, IntOptions::None, 4},   {10, 0, 0.55f, IntOptions::RoundUp, 5},
        {0, -10, 0.55f, IntOptions::None, -5}, {0, 10, 1.2f, IntOptions::None, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ints.Evalulate(c.from, c.to, c.t, c.options), c.expected)
            << c.from << "->" << c.to << " at " << c.t;
        // The variant form gives the same.
        EXPECT_EQ(ints.Evalulate(Variant(c.from), Variant(c.to), c.t, static_cast<std::uint32_t>(c.options))
                      .As<std::int32_t>(),
                  c.expected);
    }
    // Far outside the range the result saturates rather than wrapping.
    EXPECT_EQ(ints.Evalulate(0, 2000000000, 5.0f, IntOptions::None), 2147483647);
}

TEST(ProviderTest, UnsignedInterpolationRunsFromTheSmallerEnd) {
    UIntOnly uints;
    // 10 down to 0 at 0.25 is 7.5, giving 7 or, with RoundUp, 8. Subtracting 10 from 0 in unsigned
    // arithmetic would wrap, which is why the direction needs its own cases.
    EXPECT_EQ(uints.Evalulate(10u, 0u, 0.25f, UIntOptions::None), 7u);
    EXPECT_EQ(uints.Evalulate(10u, 0u, 0.25f, UIntOptions::RoundUp), 8u);
    EXPECT_EQ(uints.Evalulate(0u, 10u, 0.25f, UIntOptions::None), 2u);
    // 4000000000 does not fit in int32_t, so a detour through a signed 32-bit value would break
    // this.
    EXPECT_EQ(uints.Evalulate(4000000000u, 0u, 0.5f, UIntOptions::None), 2000000000u);
    EXPECT_EQ(uints.Evalulate(0u, 10u, -0.5f, UIntOptions::None), 0u) << "undershoot saturates at zero";
}

TEST(ProviderTest, FloatExtrapolatesBeyondTheEnds) {
    test::BoxProvider p;
    EXPECT_FLOAT_EQ(p.Evaluate(0, 10, 1.2f), 12.0f);
    // -0.375 is what the Back curve yields at its midpoint with amplitude 1. Clamping progress
    // here would flatten such curves.
    EXPECT_FLOAT_EQ(p.Evaluate(0, 10, -0.375f), -3.75f);
}

TEST(ProviderTest, IgnoredComponentsKeepWhatTheTargetHolds) {
    Holder h{{1, 2, 3}, {0.1f, 0.2f, 0.3f, 0.4f}};
    HolderVectorProvider vectors;
    // An ignored component is taken from the target's current value: y stays 2 while x and z are
    // replaced.
    vectors.SetValue(TweenTarget(&h), Variant(Vector3(7, 8, 9)),
                     static_cast<std::uint32_t>(Vector3Options::IgnoreY));
    EXPECT_EQ(h.v.x, 7);
    EXPECT_EQ(h.v.y, 2);
    EXPECT_EQ(h.v.z, 9);
    // Continues from the state left above, so x and z must still be 7 and 9 while y becomes 0.
    vectors.SetValue(TweenTarget(&h), Variant(Vector3(0, 0, 0)),
                     static_cast<std::uint32_t>(Vector3Options::IgnoreXZ));
    EXPECT_EQ(h.v.x, 7);
    EXPECT_EQ(h.v.y, 0);
    EXPECT_EQ(h.v.z, 9);

    HolderColorProvider colors;
    // With the color channels ignored, the black in the new value is discarded and its alpha of 1
    // alone is written.
    colors.SetValue(TweenTarget(&h), Variant(Color(0, 0, 0, 1)),
                    static_cast<std::uint32_t>(ColorOptions::IgnoreRGB));
    EXPECT_EQ(h.c, Color(0.1f, 0.2f, 0.3f, 1));
}

TEST(ProviderTest, ATargetOfAnotherTypeArrivesAsNull) {
    Box box{5, {}};
    Holder holder;
    test::BoxProvider p;
    EXPECT_EQ(p.GetValue(TweenTarget(&box), 0).As<float>(), 5.0f);
    // The target wraps a Holder, not the Box this provider works on. The mismatch must come
    // through as a null pointer, for which the test provider answers -1, and not as a
    // reinterpreted object.
    EXPECT_EQ(p.GetValue(TweenTarget(&holder), 0).As<float>(), -1.0f) << "the provider saw a null target";
}

TEST(ProviderTest, StyleLengthsTakeTheEndUnitAndTranslationsWritePixels) {
    using engine::Length;
    using engine::LengthUnit;
    struct Lengths final : StyleLengthProvider<NoTarget> {
        using StyleLengthProvider<NoTarget>::GetValue;
        using StyleLengthProvider<NoTarget>::SetValue;
        engine::StyleLength GetValue(NoTarget*) override { return {}; }
        void SetValue(NoTarget*, const engine::StyleLength&) override {}
    } l;
    // The numbers are blended without converting units: halfway from 10 to 50 is 30, and the
    // percent unit comes from the end value.
    const engine::StyleLength mid = l.Evaluate(engine::StyleLength(Length(10)), Length::Percent(50), 0.5f);
    EXPECT_FLOAT_EQ(mid.value.value, 30.0f);
    EXPECT_EQ(mid.value.unit, LengthUnit::Percent);
    EXPECT_EQ(mid.keyword, engine::StyleKeyword::Undefined);

    struct Translates final : StyleTranslateProvider<NoTarget> {
        using StyleTranslateProvider<NoTarget>::GetValue;
        using StyleTranslateProvider<NoTarget>::SetValue;
        engine::StyleTranslate GetValue(NoTarget*) override { return {}; }
        void SetValue(NoTarget*, const engine::StyleTranslate&) override {}
    } tr;
    const engine::StyleTranslate from(engine::Translate(Length::Percent(0), Length::Percent(10), 0));
    const engine::StyleTranslate to(engine::Translate(Length::Percent(100), Length::Percent(20), 4));
    // The blended numbers are 50, 15 and 2. Although both ends are percentages, the result carries
    // the default length unit, unlike the StyleLength case above.
    const engine::StyleTranslate r = tr.Evaluate(from, to, 0.5f);
    EXPECT_EQ(r.value, engine::Translate(Length(50), Length(15), 2));

    struct Rotates final : StyleRotateProvider<NoTarget> {
        using StyleRotateProvider<NoTarget>::GetValue;
        using StyleRotateProvider<NoTarget>::SetValue;
        engine::StyleRotate GetValue(NoTarget*) override { return {}; }
        void SetValue(NoTarget*, const engine::StyleRotate&) override {}
    } rot;
    // 0 degrees to 1 turn at the midpoint yields 0.5 degrees: the raw numbers 0 and 1 are blended
    // and the result is labelled in degrees, so it is not half a turn.
    const engine::StyleRotate turned = rot.Evaluate(
        engine::Rotate(engine::Angle(0)), engine::Rotate(engine::Angle(1, engine::AngleUnit::Turn)), 0.5f);
    EXPECT_FLOAT_EQ(turned.value.angle.value, 0.5f) << "the numbers, not the converted angles";
    EXPECT_EQ(turned.value.angle.unit, engine::AngleUnit::Degree);
}

TEST(ProviderTest, VariantsZeroWhatTheValueDoesNotFill) {
    const Variant v(engine::Vector2(1, 2));
    // Reading a Vector3 from a variant filled with a Vector2 reaches past the stored bytes, so z
    // is 0 only because the rest of the buffer was cleared.
    EXPECT_EQ(v.As<Vector3>().z, 0.0f);
    // Starts right after the stored value and covers the remainder of the buffer.
    for (std::size_t i = sizeof(engine::Vector2); i < sizeof(v.bytes); ++i)
        EXPECT_EQ(v.bytes[i], 0) << i;
    // All eight bytes differ, so a truncated or reordered 64-bit value would not compare equal.
    EXPECT_EQ(Variant(std::uint64_t{0x1122334455667788}).As<std::uint64_t>(), 0x1122334455667788u);
}

}  // namespace
}  // namespace ql::tweening
