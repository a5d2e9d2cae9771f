/*
 * Checks how a child's local values, its parent's values and its world values follow from each
 * other. The fixture gives the parent a move, a quarter turn about Y and a scale of 2, so a part
 * left out or applied in the wrong order shows in the result. The child starts without a parent,
 * and the tests that need the link make it themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/Exceptions.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace ql::engine {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TransformTest : public ::testing::Test {
protected:
    // Declared first, so the engine exists before the objects are created and goes after them. The
    // shared pointers below come before the raw transforms for the same reason.
    Engine engine;
    std::shared_ptr<GameObject> parentObject = GameObject::Create("parent");
    std::shared_ptr<GameObject> childObject = GameObject::Create("child");
    Transform* parent = parentObject->transform();
    Transform* child = childObject->transform();

    void SetUp() override {
        parent->SetLocalPosition({1, 0, 0});
        parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
        parent->SetLocalScale({2, 2, 2});
    }
};

TEST_F(TransformTest, WorldValuesComposeScaleRotationAndPosition) {
    child->SetParent(parent, false);
    child->SetLocalPosition({0, 0, 1});
    // (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0), then moved by (1, 0, 0).
    ExpectNear(child->Position(), {3, 0, 0});
    ExpectNear(child->Forward(), Vector3::Right());
    ExpectNear(child->LossyScale(), {2, 2, 2});
    ExpectNear(parent->TransformVector({1, 0, 0}), {0, 0, -2});
    ExpectNear(parent->TransformDirection({1, 0, 0}), {0, 0, -1});
    ExpectNear(parent->InverseTransformPoint(parent->TransformPoint({0.5f, -2, 7})), {0.5f, -2, 7});

    child->SetPosition({-4, 5, 6});
    ExpectNear(child->Position(), {-4, 5, 6});
    child->SetRotation(Quaternion::Euler(0, 0, 30));
    EXPECT_TRUE(child->Rotation() == Quaternion::Euler(0, 0, 30));
    // The local rotation is the inverse of the parent's times the world rotation, in that order.
    EXPECT_TRUE(child->LocalRotation() == Quaternion::Euler(0, -90, 0) * Quaternion::Euler(0, 0, 30));
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    child->SetLocalPosition({5, 0, 0});
    child->SetParent(parent);
    ExpectNear(child->Position(), {5, 0, 0});
    // (5, 0, 0) less the parent's (1, 0, 0) is (4, 0, 0); turned back it is (0, 0, 4), and halved
    // (0, 0, 2).
    ExpectNear(child->LocalPosition(), {0, 0, 2});
    ExpectNear(child->LossyScale(), {1, 1, 1});
    EXPECT_TRUE(child->Rotation() == Quaternion::Identity());

    child->SetParent(nullptr, false);
    // Local values kept, now relative to the world.
    ExpectNear(child->Position(), {0, 0, 2});
}

TEST_F(TransformTest, ZeroScaleDoesNotProduceInfinities) {
    parent->SetLocalScale({0, 1, 1});
    child->SetLocalPosition({3, 4, 5});
    // Undoing the parent's move and turn gives (-5, 4, 2); dividing that x by the scale of 0 would
    // make it infinite.
    child->SetParent(parent);
    const Vector3 local = child->LocalPosition();
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
}

TEST_F(TransformTest, Layers) {
    parentObject->SetLayer(31);
    EXPECT_EQ(parentObject->Layer(), 31);
    EXPECT_THROW(parentObject->SetLayer(32), base::ArgumentOutOfRangeException);
    EXPECT_THROW(parentObject->SetLayer(-1), base::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace ql::engine
