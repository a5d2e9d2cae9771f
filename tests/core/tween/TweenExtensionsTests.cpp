/*
 * Checks the ready-made tween functions against engine objects: a function is called with a target
 * and an end value, the engine is stepped, and the member is read back from the target. Where a
 * call gives no start value the tween takes the target's own, so several tests set that first.
 * Tweens last 1 s unless told otherwise and run linearly, which makes a step of 1 land on the end
 * value and a step of 0.5 on the midpoint. Further tests reach members by name, including those of
 * a class registered here.
 */
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/reflection/MemberRegistry.h"
#include "core/tween/TweenContext.h"
#include "core/tween/TweenExtensions.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Material.h"
#include "engine/MaterialPropertyBlock.h"
#include "engine/RectTransform.h"
#include "engine/Shader.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Style.h"
#include "tests/core/tween/TweenTestSupport.h"

namespace ql::tweening {

using engine::Quaternion;

// A class of the client's own, tweened by member name.
struct Counter {
    int shown = 0;
    std::uint64_t total = 0;
    Quaternion facing;
};

// The strings are the names that TweenInt, TweenULong and TweenQuaternion are given further down,
// so renaming one here means changing that call too.
void RegisterMembers(base::MemberTypeBuilder<Counter>& type) {
    type.Field("shown", &Counter::shown).Field("total", &Counter::total).Field("facing", &Counter::facing);
}

namespace {

using engine::Color;
using engine::Length;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using TE = TweenExtensions;

// Adds a fresh scene object per test to the engine, provider and box of the base fixture.
class TweenExtensionsTest : public test::TweenTest {
protected:
    // Plays a tween and steps the engine past its end.
    void Run(Tween t, float seconds = 1) {
        // One step covers the whole default duration, so the tween goes from its first write
        // straight to its end value. A longer tween needs a larger seconds.
        t.Play();
        Step(seconds);
    }
    std::shared_ptr<engine::GameObject> go = engine::GameObject::Create("target");
};

TEST_F(TweenExtensionsTest, TransformFunctionsMoveTheirMembers) {
    engine::Transform* t = go->transform();
    auto parent = engine::GameObject::Create("parent");
    // The offset of 10 keeps world and local positions apart: a world target of x = 0 has to come
    // out as local x = -10.
    parent->transform()->SetLocalPosition({10, 0, 0});
    t->SetParent(parent->transform(), false);

    Run(TE::TweenLocalPosition(t, Vector3(1, 2, 3)));
    EXPECT_EQ(t->LocalPosition(), Vector3(1, 2, 3));
    Run(TE::TweenPosition(t, Vector3(0, 0, 0)));
    EXPECT_EQ(t->LocalPosition(), Vector3(-10, 0, 0)) << "the world position";
    Run(TE::TweenLocalScale(t, 2.0f));
    EXPECT_EQ(t->LocalScale(), Vector3(2, 2, 2));
    Run(TE::TweenLocalRotation(t, Vector3(0, 90, 0)));
    EXPECT_EQ(t->LocalRotation(), Quaternion::Euler(0, 90, 0));
    // The position tween above left the object at the world origin, where the point (1, 0, 0) and
    // the direction to it are the same vector, so keep this after it.
    Run(TE::TweenLookAt(t, Vector3(1, 0, 0)));
    EXPECT_EQ(t->Forward(), Vector3(1, 0, 0));
    Run(TE::TweenRotation(t, Quaternion::Euler(0, 0, 45)));
    EXPECT_EQ(t->Rotation(), Quaternion::Euler(0, 0, 45));
}

TEST_F(TweenExtensionsTest, LocalPositionWithIgnoreOptionsKeepsTheOtherAxes) {
    engine::Transform* t = go->transform();
    TE::TweenLocalPosition(t, Vector3(0, 0, 0), Vector3(4, 4, 4), Vector3Options::IgnoreY).Play();
    Step(0.5f);
    // Y changes under the running tween while x and z are put back as they were. At 0.75 s x and z
    // reach 0.75 * 4 = 3 and y must still be 7, so the value written to the ignored axis cannot be
    // one remembered from the start.
    t->SetLocalPosition({t->LocalPosition().x, 7, t->LocalPosition().z});
    Step(0.25f);
    EXPECT_EQ(t->LocalPosition(), Vector3(3, 7, 3));
}

TEST_F(TweenExtensionsTest, RectTransformFunctionsMoveTheirMembers) {
    auto* rect = go->AddComponent<engine::RectTransform>().get();
    // The functions are called through the base type, so they have to reach the RectTransform
    // behind the pointer themselves.
    engine::Transform* asTransform = rect;
    Run(TE::TweenAnchorPosition(asTransform, Vector2(5, 6)));
    EXPECT_EQ(rect->AnchoredPosition(), Vector2(5, 6));
    Run(TE::TweenAnchorPosition3D(asTransform, Vector3(1, 2, 3)));
    EXPECT_EQ(rect->AnchoredPosition3D(), Vector3(1, 2, 3));
    Run(TE::TweenAnchorMin(asTransform, Vector2(0, 0)));
    Run(TE::TweenAnchorMax(asTransform, Vector2(1, 1)));
    EXPECT_EQ(rect->AnchorMin(), Vector2(0, 0));
    EXPECT_EQ(rect->AnchorMax(), Vector2(1, 1));
    Run(TE::TweenSizeDelta(asTransform, Vector2(40, 20)));
    EXPECT_EQ(rect->SizeDelta(), Vector2(40, 20));
    Run(TE::TweenPivot(asTransform, Vector2(0, 0)));
    EXPECT_EQ(rect->Pivot(), Vector2(0, 0));
    Run(TE::TweenOffsetMax(asTransform, Vector2(50, 30)));
    EXPECT_EQ(rect->OffsetMax(), Vector2(50, 30));
    // Runs after the OffsetMax tween so that the far corner has a known value of (50, 30) to hold
    // while the near one moves.
    Run(TE::TweenOffsetMin(asTransform, Vector2(-5, -5)));
    EXPECT_EQ(rect->OffsetMin(), Vector2(-5, -5));
    EXPECT_EQ(rect->OffsetMax(), Vector2(50, 30)) << "moving one corner keeps the other";
}

TEST_F(TweenExtensionsTest, ComponentFunctionsMoveTheirMembers) {
    auto camera = go->AddComponent<engine::Camera>();
    auto audio = go->AddComponent<engine::AudioSource>();
    auto group = go->AddComponent<engine::CanvasGroup>();
    auto sprite = go->AddComponent<engine::SpriteRenderer>();
    auto animator = go->AddComponent<engine::Animator>();
    // The parameters are declared first, as the tweens take their start values from them. Below,
    // one is addressed by name and the other by hash, which covers both forms.
    animator->AddFloatParameter("speed");
    animator->AddIntegerParameter("state");
    TE::TweenFieldOfView(camera.get(), 30).Play();
    TE::TweenVolume(audio.get(), 0.5f).Play();
    TE::TweenPitch(audio.get(), 2).Play();
    TE::TweenAlpha(group.get(), 0).Play();
    TE::TweenColor(sprite.get(), Color(1, 0, 0, 1)).Play();
    TE::TweenFloat(animator.get(), "speed", 4).Play();
    TE::TweenInteger(animator.get(), engine::Animator::StringToHash("state"), 9).Play();
    // All seven tweens run side by side and finish in this one step.
    Step(1);
    EXPECT_EQ(camera->FieldOfView(), 30);
    EXPECT_EQ(audio->Volume(), 0.5f);
    EXPECT_EQ(audio->Pitch(), 2);
    EXPECT_EQ(group->Alpha(), 0);
    EXPECT_EQ(sprite->GetColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(animator->GetFloat(engine::Animator::StringToHash("speed")), 4);
    EXPECT_EQ(animator->GetInteger(engine::Animator::StringToHash("state")), 9);
}

TEST_F(TweenExtensionsTest, AlphaLeavesTheOtherChannelsAloneEvenWhenTheyChange) {
    auto graphic = go->AddComponent<engine::Graphic>();
    graphic->SetColor({0.2f, 0.4f, 0.6f, 1});
    TE::TweenAlpha(graphic.get(), 0).Play();
    Step(0.5f);
    EXPECT_EQ(graphic->GetColor(), Color(0.2f, 0.4f, 0.6f, 0.5f));
    graphic->SetColor({1, 1, 1, graphic->GetColor().a});  // someone else recolours it
    Step(0.25f);
    // Alpha is at 1 - 0.75 = 0.25 and the white set in between is still there: a write starts from
    // the colour of the moment and replaces just its alpha.
    EXPECT_EQ(graphic->GetColor(), Color(1, 1, 1, 0.25f));

    engine::Image image;
    image.SetTintColor({0.5f, 0.5f, 0.5f, 1});
    // This overload has a start value: the fade runs from 0 to 1 and is at 0.5 half-way, although
    // the image's own alpha was 1.
    TE::TweenAlpha(&image, 0, 1).Play();
    Step(0.5f);
    EXPECT_EQ(image.TintColor(), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(TweenExtensionsTest, MaterialPropertiesByIdAndName) {
    auto material = engine::Material::Create({"_Color", "_Glow", "_Offset"});
    engine::MaterialPropertyBlock block;
    // A tween on a property that the block lacks is refused, as the next test shows, so the
    // property is brought into being with a 0 first.
    block.SetFloat(engine::Shader::PropertyToID("_Glow"), 0);
    TE::TweenFloat(material.get(), "_Glow", 2).Play();
    TE::TweenVector(material.get(), engine::Shader::PropertyToID("_Offset"), Vector4(1, 2, 3, 4)).Play();
    TE::TweenAlpha(material.get(), 0.5f).Play();
    TE::TweenFloat(&block, "_Glow", 3).Play();
    Step(1);
    EXPECT_EQ(material->GetFloat(engine::Shader::PropertyToID("_Glow")), 2);
    EXPECT_EQ(material->GetVector(engine::Shader::PropertyToID("_Offset")), Vector4(1, 2, 3, 4));
    EXPECT_EQ(material->MainColor().a, 0.5f);
    EXPECT_EQ(block.GetFloat(engine::Shader::PropertyToID("_Glow")), 3);
}

TEST_F(TweenExtensionsTest, AMissingMaterialPropertyMakesNoTween) {
    auto material = engine::Material::Create({"_Color"});
    engine::MaterialPropertyBlock block;
    const int before = internals::TweenContext::GetStateCount(internals::TweenContext::State::Created);
    // The cases are a float and a colour missing from the material, and a vector on an empty
    // block, where it does not help that the material has a property of that name.
    for (auto call : std::vector<std::function<void()>>{
             [&] { TE::TweenFloat(material.get(), "_Missing", 1); },
             [&] { TE::TweenColor(material.get(), "_Missing", Color()); },
             [&] { TE::TweenVector(&block, "_Color", Vector4()); },
         }) {
        try {
            call();
            ADD_FAILURE() << "no refusal";
        } catch (const base::InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "Specified material property does not exist");
        }
    }
    // A refused call leaves no unstarted tween behind for the updater to free, unlike a refused
    // duration in TweenHandleTests.cpp.
    EXPECT_EQ(internals::TweenContext::GetStateCount(internals::TweenContext::State::Created), before);
}

TEST_F(TweenExtensionsTest, OpacityFadesInLinearly) {
    engine::Style style;
    TE::TweenOpacity(&style, 0, 1).Play();
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        Step(0.25f);
        // The last step ends the tween; its value is checked below together with the keyword.
        if (i < 3)
            seen.push_back(style.opacity.value);
    }
    // Quarters are exact in binary floating point, so plain equality holds here.
    EXPECT_EQ(seen, std::vector<float>({0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(style.opacity.value, 1);
    EXPECT_EQ(style.opacity.keyword, engine::StyleKeyword::Undefined);
}

TEST_F(TweenExtensionsTest, TranslateFromPercentagesWritesPixels) {
    engine::Style style;
    // The start is 50 percent, but the tween takes the bare number and writes pixels: x goes from
    // 50 to 0 and passes 25 half-way, y goes from 0 to 100 and passes 50. No layout size enters
    // into it.
    style.translate = engine::StyleTranslate(engine::Translate(Length::Percent(50), Length::Percent(0), 0));
    TE::TweenTranslate(&style, Vector3(0, 100, 0)).Play();
    Step(0.5f);
    EXPECT_EQ(style.translate.value, engine::Translate(Length(25), Length(50), 0));
    Step(0.5f);
    EXPECT_EQ(style.translate.value, engine::Translate(Length(0), Length(100), 0));
}

TEST_F(TweenExtensionsTest, ScaleByFactorsKeepsDepthAtOneAndRotateTurns) {
    engine::Style style;
    // The two factors are the start and the end for x and y alike. Without a delay Play itself
    // writes the start value, so the first check needs no step.
    TE::TweenScale(&style, 0.5f, 1).Play();
    EXPECT_EQ(style.scale.value.value, Vector3(0.5f, 0.5f, 1)) << "the first write";
    Step(1);
    EXPECT_EQ(style.scale.value.value, Vector3(1, 1, 1));
    // Gives the rotate tween a start of 0, so that half-way to 90 is 45.
    style.rotate = engine::StyleRotate(engine::Rotate(engine::Angle(0)));
    TE::TweenRotate(&style, engine::StyleRotate(engine::Rotate(engine::Angle(90)))).Play();
    Step(0.5f);
    EXPECT_EQ(style.rotate.value.angle.value, 45);
}

TEST_F(TweenExtensionsTest, MembersByNameOfAnyType) {
    engine::Style style;
    style.width = engine::StyleLength(Length(10));
    // Both ends are given, so width runs from 10 to 30 and stands at 20 half-way.
    TE::TweenLength(&style, "width", 10, 30).Play();
    TE::TweenColor(&style, "color", engine::StyleColor(Color(1, 1, 1, 1)), ColorOptions::None).Play();
    Step(0.5f);
    EXPECT_EQ(style.width.value, Length(20));
    EXPECT_EQ(style.color.value, Color(0.5f, 0.5f, 0.5f, 1)) << "from the style's own (0, 0, 0, 1)";
}

TEST_F(TweenExtensionsTest, MembersOfTheClientsOwnClasses) {
    Counter counter;
    TE::TweenInt(&counter, "shown", 10, IntOptions::RoundUp).Play();
    TE::TweenULong(&counter, "total", 100).Play();
    TE::TweenQuaternion(&counter, "facing", Quaternion::Euler(0, 90, 0)).Play();
    // A quarter of the way: 10 * 0.25 = 2.5, which RoundUp turns into 3, 100 * 0.25 = 25, and 90 *
    // 0.25 = 22.5 degrees.
    Step(0.25f);
    EXPECT_EQ(counter.shown, 3) << "2.5 rounded up";
    EXPECT_EQ(counter.total, 25u);
    EXPECT_EQ(counter.facing, Quaternion::Euler(0, 22.5f, 0));
}

TEST_F(TweenExtensionsTest, WaitDefaultsToOneSecondAndStopMatchesTargetAndId) {
    Tween wait = TE::TweenWait(&box).Play();
    Tween seven = TE::TweenWait(&box, 5).Id(7).Play();
    Tween other = TE::TweenWait(&box, 5).Play();
    // One second in all ends the wait of default length and leaves the two of 5 s running, to be
    // stopped by hand below.
    Step(0.5f, 2);
    EXPECT_FALSE(wait.isValid());
    // Target and id must both match, so the tween without that id lives on until the call by
    // target alone.
    TE::TweenStop(&box, 7);
    EXPECT_FALSE(seven.isValid());
    EXPECT_TRUE(other.isValid());
    TE::TweenStop(&box);
    EXPECT_FALSE(other.isValid());
}

}  // namespace
}  // namespace ql::tweening
