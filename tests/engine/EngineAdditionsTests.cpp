/*
 * Checks the math types, components and render data that sit on top of the engine, mostly by
 * setting values and reading them back. Tests that create game objects or materials use a fixture
 * holding an Engine, while those for matrices, textures and angles run without one. Several cases
 * cover values that are refused quietly: a write to an undeclared property or parameter, or to a
 * pixel out of range, raises no error.
 */
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/MaterialPropertyBlock.h"
#include "engine/Mesh.h"
#include "engine/MeshFilter.h"
#include "engine/MeshRenderer.h"
#include "engine/RectTransform.h"
#include "engine/Shader.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "engine/math/Matrix4x4.h"
#include "engine/ui/Angle.h"

namespace ql::engine {
namespace {

TEST(Matrix4x4Test, TrsMatchesTheTransformAndInvertsBack) {
    const Vector3 t(1, 2, 3), s(2, 3, 4);
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    const Matrix4x4 m = Matrix4x4::TRS(t, q, s);
    const Vector3 p(0.5f, -1, 2);
    // TRS scales first, then rotates, then translates. A vector, checked next, takes the same path
    // without the translation.
    EXPECT_EQ(m.MultiplyPoint3x4(p), q * Vector3::Scale(s, p) + t);
    EXPECT_EQ(m.MultiplyVector(p), q * Vector3::Scale(s, p));
    EXPECT_EQ(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    // A zero x scale flattens space onto a plane, so the determinant is 0 and no true inverse
    // exists.
    Matrix4x4 singular = Matrix4x4::TRS(t, q, {0, 1, 1});
    EXPECT_EQ(singular.Inverse().m[0][0], 0.0f) << "a singular matrix inverts to zero";
}

class EngineAdditionsTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(EngineAdditionsTest, RectTransformTakesThePlaceOfTheTransformKeepingPoseAndLinks) {
    auto parent = GameObject::Create("parent");
    auto go = GameObject::Create("panel");
    auto child = GameObject::Create("child");
    // Links are made both above and below the panel before the swap, so the parent's child list
    // and the child's parent pointer both have to be redirected.
    go->transform()->SetParent(parent->transform(), false);
    child->transform()->SetParent(go->transform(), false);
    go->transform()->SetLocalPosition({1, 2, 3});

    // This replaces the object's transform with a new one, so a pointer taken from go->transform()
    // earlier no longer refers to the current transform.
    auto rect = go->AddComponent<RectTransform>();
    EXPECT_EQ(go->transform(), rect.get());
    EXPECT_EQ(go->Components().front(), rect);
    EXPECT_EQ(go->AddComponent<RectTransform>(), rect) << "a second add returns the same";
    EXPECT_EQ(rect->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(rect->Parent(), parent->transform());
    EXPECT_EQ(parent->transform()->GetChild(0), rect.get());
    EXPECT_EQ(child->transform()->Parent(), rect.get());
    EXPECT_EQ(go->GetComponent<Transform>(), rect);
}

TEST_F(EngineAdditionsTest, RectTransformOffsetsMoveOneCornerAndKeepTheOther) {
    auto rect = GameObject::Create("panel")->AddComponent<RectTransform>();
    rect->SetSizeDelta({100, 50});
    rect->SetPivot({0.5f, 0.5f});
    // With the pivot in the middle, the corners lie half the size either side of the position: -50
    // and 50 in x, -25 and 25 in y.
    rect->SetAnchoredPosition({0, 0});
    EXPECT_EQ(rect->OffsetMin(), Vector2(-50, -25));
    EXPECT_EQ(rect->OffsetMax(), Vector2(50, 25));
    // Moving the left edge from -50 to -60 widens the rect to 110. To hold the right edge at 50
    // with a centred pivot, the anchored x must become -5: -5 - 55 = -60 and -5 + 55 = 50.
    rect->SetOffsetMin({-60, -25});
    EXPECT_EQ(rect->OffsetMin(), Vector2(-60, -25));
    EXPECT_EQ(rect->OffsetMax(), Vector2(50, 25));
    EXPECT_EQ(rect->SizeDelta(), Vector2(110, 50));
    rect->SetAnchoredPosition3D({1, 2, 7});
    EXPECT_EQ(rect->LocalPosition().z, 7);
}

TEST_F(EngineAdditionsTest, MeshRendererBoundsFollowTheTransform) {
    auto go = GameObject::Create("mesh");
    go->transform()->SetPosition({10, 0, 0});
    go->transform()->SetLocalScale({2, 1, 1});
    go->transform()->SetLocalEulerAngles({0, 90, 0});
    auto renderer = go->AddComponent<MeshRenderer>();
    EXPECT_EQ(renderer->GetBounds().center, Vector3(10, 0, 0)) << "no mesh: a zero box at the object";
    // The scale turns center (1, 0, 0) and size (2, 2, 2) into (2, 0, 0) and (4, 2, 2). The 90
    // degree turn about y carries +x to -z, giving center (0, 0, -2) and size (2, 2, 4), and the
    // position then adds 10 to x.
    go->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::Create(Bounds({1, 0, 0}, {2, 2, 2})));
    const Bounds b = renderer->GetBounds();
    EXPECT_EQ(b.center, Vector3(10, 0, -2));
    EXPECT_EQ(b.Size(), Vector3(2, 2, 4));
}

TEST_F(EngineAdditionsTest, MaterialsStoreOnlyTheirShadersProperties) {
    auto material = Material::Create({"_Color", "_Glow"});
    const int glow = Shader::PropertyToID("_Glow");
    EXPECT_EQ(Shader::PropertyToID("_Glow"), glow);
    EXPECT_NE(Shader::PropertyToID("_Other"), glow);
    EXPECT_TRUE(material->HasProperty("_Glow"));
    EXPECT_FALSE(material->HasProperty("_Other"));
    material->SetFloat(glow, 2);
    // The name has a valid id but was not declared by this material, so the write is dropped and
    // the read below gives 0.
    material->SetFloat(Shader::PropertyToID("_Other"), 5);
    EXPECT_EQ(material->GetFloat(glow), 2);
    EXPECT_EQ(material->GetFloat(Shader::PropertyToID("_Other")), 0);
    material->SetMainColor({1, 0, 0, 1});
    EXPECT_EQ(material->GetColor(Shader::PropertyToID("_Color")), Color(1, 0, 0, 1));

    // A block has no declared list: a property exists in it once it has been set.
    MaterialPropertyBlock block;
    EXPECT_FALSE(block.HasProperty(glow));
    block.SetVector(glow, {1, 2, 3, 4});
    EXPECT_TRUE(block.HasProperty(glow));
    EXPECT_EQ(block.GetVector(glow), Vector4(1, 2, 3, 4));
}

TEST_F(EngineAdditionsTest, AnimatorParametersMustBeDeclared) {
    auto animator = GameObject::Create("a")->AddComponent<Animator>();
    animator->AddIntegerParameter("state", 2);
    const int state = Animator::StringToHash("state");
    EXPECT_EQ(animator->GetInteger(state), 2);
    animator->SetInteger(state, 5);
    // Ignored without an error, since only declared parameters hold values; reading it back gives
    // 0 and not 3.
    animator->SetFloat(Animator::StringToHash("undeclared"), 3);
    EXPECT_EQ(animator->GetInteger(state), 5);
    EXPECT_EQ(animator->GetFloat(Animator::StringToHash("undeclared")), 0);
}

TEST(Texture2DTest, PixelsAreKeptOnTheCpuAndBoundsAreChecked) {
    auto texture = Texture2D::Create(3, 2);
    // Pixels are indexed as y * width + x, so (2, 1) in a texture 3 wide is 1 * 3 + 2 = 5.
    texture->SetPixel(2, 1, Color::White());
    // One past the right edge. Without the range check this would land on index 3, which is pixel
    // (0, 1).
    texture->SetPixel(3, 0, Color::White());
    EXPECT_EQ(texture->Pixels()[5], Color::White()) << "row by row from the bottom";
    EXPECT_EQ(texture->GetPixel(-1, 0), Color::Clear());
    EXPECT_THROW(Texture2D::Create(0, 1), base::ArgumentOutOfRangeException);
}

TEST(AngleTest, UnitsConvertToDegrees) {
    EXPECT_FLOAT_EQ(Angle(0.5f, AngleUnit::Turn).ToDegrees(), 180);
    EXPECT_FLOAT_EQ(Angle(100, AngleUnit::Gradian).ToDegrees(), 90);
    // Pi is rounded to a float here, so the result is compared with a tolerance.
    EXPECT_NEAR(Angle(3.14159265f, AngleUnit::Radian).ToDegrees(), 180, 1e-4f);
}

}  // namespace
}  // namespace ql::engine
