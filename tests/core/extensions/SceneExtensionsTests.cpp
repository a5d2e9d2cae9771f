/*
 * Exercises the helpers for behaviours, game objects, transforms and textures on real scene
 * objects rather than mocks. The fixture owns the engine that a test runs under, and Child builds
 * the hierarchies. Two small behaviours turn engine callbacks into something a test can compare:
 * Toggle into counts, DestroyRecorder into an ordered list of names. Deferred destruction becomes
 * visible only after engine.Step(), so the checks before and after that call expect different
 * states.
 */
#include <gtest/gtest.h>

#include "core/extensions/BehaviourExtensions.h"
#include "core/extensions/GameObjectExtensions.h"
#include "core/extensions/TextureExtensions.h"
#include "core/extensions/TransformExtensions.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"
#include "engine/MeshFilter.h"
#include "engine/MeshRenderer.h"
#include "engine/MonoBehaviour.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"

namespace ql {
namespace {

using engine::Bounds;
using engine::GameObject;
using engine::Vector3;

// Counts the callbacks, which lets a test tell a real change of state from a repeated request for
// the same state.
class Toggle final : public engine::MonoBehaviour {
public:
    int enables = 0, disables = 0;

protected:
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

// Components are created through AddComponent without arguments, so a recorder cannot be handed
// the test's local list and finds it through this global. The pointer does not own the list; null
// means nobody is recording.
std::vector<std::string>* g_destroyed = nullptr;

class DestroyRecorder final : public engine::MonoBehaviour {
protected:
    void OnDestroy() override {
        // Objects carrying a recorder may be destroyed while no list is set, and must then pass
        // silently.
        if (g_destroyed)
            g_destroyed->push_back(Name());
    }
};

class SceneExtensionsTest : public ::testing::Test {
protected:
    std::shared_ptr<GameObject> Child(GameObject* parent, const std::string& name) {
        auto go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    // GoogleTest constructs a new fixture for each TEST_F, so the engine exists before the body
    // creates its first object and is not shared between tests.
    engine::Engine engine;
};

TEST_F(SceneExtensionsTest, SetEnabledOnlyActsOnAChange) {
    auto go = GameObject::Create("a");
    auto toggle = go->AddComponent<Toggle>();
    BehaviourExtensions::SetEnabled(toggle.get(), true);
    EXPECT_EQ(toggle->enables, 1) << "only the enable of its creation";
    BehaviourExtensions::SetEnabled(toggle.get(), false);
    EXPECT_EQ(toggle->disables, 1);
    // The shared pointer keeps the C++ object in memory after the engine has destroyed it. The
    // helper therefore gets a valid pointer to a dead component and must ignore it, just as it
    // ignores null.
    engine::Object::DestroyImmediate(toggle);
    EXPECT_NO_THROW(BehaviourExtensions::SetEnabled(toggle.get(), true));
    EXPECT_FALSE(toggle->Enabled());
    EXPECT_NO_THROW(BehaviourExtensions::SetEnabled(nullptr, true));
}

TEST_F(SceneExtensionsTest, DestroyAllChildrenLastToFirstAtTheEndOfTheFrame) {
    auto root = GameObject::Create("root");
    // Holding the children here keeps them readable after their destruction, which the IsAlive
    // checks at the end rely on.
    std::vector<std::shared_ptr<GameObject>> children;
    for (const char* name : {"a", "b", "c"}) {
        children.push_back(Child(root.get(), name));
        children.back()->AddComponent<DestroyRecorder>();
    }
    std::vector<std::string> destroyed;
    g_destroyed = &destroyed;
    TransformExtensions::DestroyAllChildren(root->transform());
    EXPECT_EQ(root->transform()->ChildCount(), 3u) << "still counted during the frame";
    // Ending the frame carries out the pending destructions, and the recorders fill the list
    // during this call.
    engine.Step();
    // Must be cleared before the local list goes out of scope, or a later OnDestroy would write
    // through a dangling pointer.
    g_destroyed = nullptr;
    EXPECT_EQ(root->transform()->ChildCount(), 0u);
    EXPECT_EQ(destroyed, std::vector<std::string>({"c", "b", "a"}));
    for (const auto& c : children)
        EXPECT_FALSE(c->IsAlive());
    // This child is already destroyed, so the call covers a second destroy of the same object.
    EXPECT_NO_THROW(GameObjectExtensions::DestroySafe(children[0].get()));
    EXPECT_NO_THROW(GameObjectExtensions::DestroySafe(nullptr));
}

TEST_F(SceneExtensionsTest, PathsAndAncestry) {
    auto root = GameObject::Create("root");
    auto mid = Child(root.get(), "mid");
    auto leaf = Child(mid.get(), "leaf");
    EXPECT_EQ(TransformExtensions::GetPath(leaf->transform()), "root/mid/leaf");
    // The given ancestor is left out of the path, which starts with the child below it.
    EXPECT_EQ(TransformExtensions::GetPath(leaf->transform(), mid->transform()), "leaf");
    EXPECT_EQ(TransformExtensions::GetPath(root->transform()), "root");
    EXPECT_TRUE(TransformExtensions::IsDescendentOf(leaf->transform(), root->transform()));
    // Ancestry is strict here: a transform does not descend from itself. IsChildOf differs, as it
    // accepts a component sitting on the transform itself.
    EXPECT_FALSE(TransformExtensions::IsDescendentOf(leaf->transform(), leaf->transform()));
    EXPECT_FALSE(TransformExtensions::IsDescendentOf(leaf->transform(), nullptr));
    auto camera = leaf->AddComponent<engine::Camera>();
    EXPECT_TRUE(TransformExtensions::IsChildOf(leaf->transform(), {camera.get()})) << "its own component";
    EXPECT_FALSE(TransformExtensions::IsChildOf(root->transform(), {camera.get()}));
}

TEST_F(SceneExtensionsTest, LayersAndComponentsThroughTheHierarchy) {
    auto root = GameObject::Create("root");
    auto child = Child(root.get(), "child");
    auto grandchild = Child(child.get(), "grandchild");
    GameObjectExtensions::SetLayerRecursively(root.get(), 5);
    // Checking two levels down shows that the layer goes past the direct children.
    EXPECT_EQ(grandchild->Layer(), 5);
    auto first = GameObjectExtensions::GetOrAddComponent<engine::Camera>(root.get());
    EXPECT_EQ(GameObjectExtensions::GetOrAddComponent<engine::Camera>(root.get()), first);
}

TEST_F(SceneExtensionsTest, LocalBoundsAlwaysHoldTheOrigin) {
    auto go = GameObject::Create("mesh");
    go->transform()->SetPosition({100, 0, 0});
    // The mesh box has centre 3 and size 2, so it covers x from 2 to 4. The expected minimum of 0
    // comes from the origin being included, and the object's position at x = 100 must not show up
    // in a local result.
    go->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Create(Bounds({3, 0, 0}, {2, 2, 2})));
    auto renderer = go->AddComponent<engine::MeshRenderer>();
    const std::vector<engine::MeshRenderer*> renderers{renderer.get()};
    const Bounds local = GameObjectExtensions::GetLocalBounds(go.get(), &renderers);
    EXPECT_NEAR(local.Min().x, 0, 1e-4f);
    EXPECT_NEAR(local.Max().x, 4, 1e-4f);
    EXPECT_NEAR(local.Min().y, -1, 1e-4f);
    const std::vector<engine::MeshRenderer*> none;
    EXPECT_EQ(GameObjectExtensions::GetLocalBounds(go.get(), &none).Size(), Vector3::Zero());
}

TEST_F(SceneExtensionsTest, MaxRendererBoundsOverActiveRenderers) {
    auto root = GameObject::Create("root");
    root->transform()->SetPosition({1, 2, 3});
    EXPECT_EQ(GameObjectExtensions::GetMaxRendererBounds(root.get()).center, Vector3(1, 2, 3))
        << "no renderers: a zero box at the object";
    // Passing null explicitly is a different request from leaving the argument out: the fallback
    // is then the world origin, not the object's position.
    EXPECT_EQ(GameObjectExtensions::GetMaxRendererBounds(root.get(), nullptr).center, Vector3::Zero());
    auto a = Child(root.get(), "a")->AddComponent<engine::SpriteRenderer>();
    a->SetBounds(Bounds({0, 0, 0}, {2, 2, 2}));
    auto hidden = Child(root.get(), "hidden");
    // If this box were counted, the maximum x would be 51.
    hidden->AddComponent<engine::SpriteRenderer>()->SetBounds(Bounds({50, 0, 0}, {2, 2, 2}));
    hidden->SetActive(false);
    auto b = Child(root.get(), "b")->AddComponent<engine::SpriteRenderer>();
    b->SetBounds(Bounds({5, 0, 0}, {2, 2, 2}));
    // The boxes of a and b cover x from -1 to 1 and from 4 to 6, which join to -1 to 6. The root's
    // own position (1, 2, 3) takes no part once a renderer is found, or the maximum y would be 2.
    const Bounds all = GameObjectExtensions::GetMaxRendererBounds(root.get());
    EXPECT_EQ(all.Min(), Vector3(-1, -1, -1));
    EXPECT_EQ(all.Max(), Vector3(6, 1, 1)) << "the inactive child is left out";
}

TEST_F(SceneExtensionsTest, LookAtXzTurnsAboutTheVerticalOnly) {
    auto go = GameObject::Create("walker");
    // With the height removed, the direction to this target has zero length and gives no heading
    // to turn to.
    TransformExtensions::LookAtXZ(go->transform(), {0, 5, 0});
    EXPECT_EQ(go->transform()->Rotation(), engine::Quaternion::Identity()) << "straight above: unchanged";
    TransformExtensions::LookAtXZ(go->transform(), {2, 7, 0});
    EXPECT_EQ(go->transform()->Forward(), Vector3(1, 0, 0));
}

TEST_F(SceneExtensionsTest, ScaledAxesAndCopy) {
    auto go = GameObject::Create("scaled");
    go->transform()->SetLocalScale({2, 3, 1});
    go->transform()->SetLocalEulerAngles({0, 0, 90});
    go->transform()->SetPosition({9, 9, 9});
    // The quarter turn about z sends right to +y and up to -x, and each is then stretched by its
    // own scale, 2 and 3. The position of 9 on each axis must not leak in, as these are
    // directions.
    EXPECT_EQ(TransformExtensions::GetScaledRight(go->transform()), Vector3(0, 2, 0));
    EXPECT_EQ(TransformExtensions::GetScaledUp(go->transform()), Vector3(-3, 0, 0));
    auto copy = GameObject::Create("copy");
    TransformExtensions::CopyFrom(copy->transform(), go->transform());
    EXPECT_EQ(copy->transform()->Position(), Vector3(9, 9, 9));
    EXPECT_EQ(copy->transform()->LocalScale(), Vector3(2, 3, 1));
}

TEST_F(SceneExtensionsTest, FillSolidColor) {
    auto texture = engine::Texture2D::Create(4, 2);
    const engine::Color red(1, 0, 0, 1);
    TextureExtensions::FillSolidColor(texture.get(), red);
    for (const auto& pixel : texture->Pixels())
        EXPECT_EQ(pixel, red);
    // Without this check the loop above would also pass on an empty pixel list.
    EXPECT_EQ(texture->Pixels().size(), 8u);
    const engine::Color blue(0, 0, 1, 1);
    // The 5 by 5 block starts at (3, 1) in a 4 by 2 texture, so just one pixel lies inside and the
    // rest must be clipped.
    TextureExtensions::FillSolidColor(texture.get(), 3, 1, 5, 5, blue);
    EXPECT_EQ(texture->GetPixel(3, 1), blue);
    EXPECT_EQ(texture->GetPixel(2, 1), red);
    // Filling changes the pixel data alone; uploading it with an apply remains the caller's step.
    EXPECT_EQ(texture->ApplyCount(), 0) << "nothing uploaded";
}

}  // namespace
}  // namespace ql
