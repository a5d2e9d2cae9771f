// The world values and active states that scene objects keep between reads,
// checked after each kind of change against values recomputed from the local
// state alone; and the frame's behaviour walk under additions and removals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MonoBehaviour.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "engine/math/Matrix4x4.h"

namespace ql::engine {
namespace {

// ---- references computed from local values only ----

Matrix4x4 ReferenceMatrix(const Transform* t) {
    // The parent's matrix stands on the left, so a point goes through the local transform first
    // and then outward to the root. Reading nothing but local values and Parent() keeps an
    // outdated world value from slipping into the expectation.
    const Matrix4x4 local = Matrix4x4::TRS(t->LocalPosition(), t->LocalRotation(), t->LocalScale());
    return t->Parent() ? ReferenceMatrix(t->Parent()) * local : local;
}

// Normalised at every level below the root, so that rounding does not build up along the chain. A
// root returns its local rotation as it is.
Quaternion ReferenceRotation(const Transform* t) {
    return t->Parent() ? (ReferenceRotation(t->Parent()) * t->LocalRotation()).Normalized()
                       : t->LocalRotation();
}

// Multiplies axis by axis and takes no account of rotation, so under turned, unevenly scaled
// parents it is not the scale one would read out of the matrix. For b in Scene: (2,2,2) by (1,3,1)
// gives (2,6,2).
Vector3 ReferenceScale(const Transform* t) {
    return t->Parent() ? Vector3::Scale(ReferenceScale(t->Parent()), t->LocalScale()) : t->LocalScale();
}

bool ReferenceActive(const GameObject* go) {
    // Liveness comes first: a destroyed object counts as inactive whatever its flags and links
    // still say.
    if (!go->IsAlive())
        return false;
    // The walk begins at the object's own flag and ends at the root; a single false flag on the
    // way decides it.
    for (const Transform* t = go->transform(); t != nullptr; t = t->Parent()) {
        if (!t->gameObject()->ActiveSelf())
            return false;
    }
    return true;
}

// Float rounding grows with the magnitude of nested scales and offsets.
float Tolerance(float expected) {
    // Relative above 1 and absolute below it: an expected 200 allows 0.02, an expected 0.3 allows
    // 0.0001. The floor keeps an expected zero from demanding an exact match.
    return 1e-4f * std::max(1.0f, std::fabs(expected));
}

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance(expected.x));
    EXPECT_NEAR(actual.y, expected.y, Tolerance(expected.y));
    EXPECT_NEAR(actual.z, expected.z, Tolerance(expected.z));
}

// Every element gets its own tolerance, so a large translation does not loosen the check on the
// small rotation terms beside it. A failure prints row and column.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], Tolerance(expected.m[i][j])) << i << "," << j;
    }
}

// Every world value the transform offers, against the reference.
void ExpectWorldMatchesLocals(const Transform* t) {
    SCOPED_TRACE(t->Name());
    const Matrix4x4 reference = ReferenceMatrix(t);
    // Three different magnitudes and one negative sign, so that swapped axes or a lost sign change
    // the result.
    const Vector3 probe(0.5f, -2, 3);
    ExpectNear(t->Position(), reference.MultiplyPoint3x4(Vector3::Zero()));
    ExpectNear(t->LocalToWorldMatrix(), reference);
    ExpectNear(t->WorldToLocalMatrix(), reference.Inverse());
    EXPECT_TRUE(t->Rotation() == ReferenceRotation(t));
    ExpectNear(t->LossyScale(), ReferenceScale(t));
    ExpectNear(t->TransformPoint(probe), reference.MultiplyPoint3x4(probe));
    ExpectNear(t->TransformVector(probe), reference.MultiplyVector(probe));
    // The inverse calls are fed points produced by the reference matrix and must give the probe
    // back. That needs a matrix with an inverse, so callers must not pass a transform whose scale
    // is zero on an axis.
    ExpectNear(t->InverseTransformPoint(reference.MultiplyPoint3x4(probe)), probe);
    ExpectNear(t->InverseTransformVector(reference.MultiplyVector(probe)), probe);
}

// The results are thrown away; the calls matter because they make the transform work out its world
// values before a change. A change made to values that were never read would not show whether
// outdated ones are dropped.
void ReadEverything(const Transform* t) {
    (void)t->Position();
    (void)t->Rotation();
    (void)t->LossyScale();
    (void)t->WorldToLocalMatrix();
    (void)t->InverseTransformPoint(Vector3::One());
}

// Counts its enable and disable hooks, so that after any change the count
// must agree with what the behaviour reads as.
class Tally : public MonoBehaviour {
public:
    int enables = 0;
    int disables = 0;
    // Lets a case change the scene from inside the disabling itself.
    std::function<void(Tally&)> onDisable;

protected:
    void OnEnable() override { ++enables; }
    void OnDisable() override {
        // Counted before the callback runs, so that a callback which enables this behaviour again
        // finds the disable already in the tally.
        ++disables;
        if (onDisable)
            onDisable(*this);
    }
};

// root "a" > "b" > "c", and a second root "d", each with a pose and a Tally.
struct Scene {
    std::shared_ptr<GameObject> a = GameObject::Create("a");
    std::shared_ptr<GameObject> b = GameObject::Create("b");
    std::shared_ptr<GameObject> c = GameObject::Create("c");
    std::shared_ptr<GameObject> d = GameObject::Create("d");
    // In the order of All(), so tallies[0] to tallies[3] belong to a, b, c and d. The cases and
    // ExpectActiveStatesConsistent index by this.
    std::vector<std::shared_ptr<Tally>> tallies;

    Scene() {
        // Linked before the poses are set, and with false, so the numbers below are local values
        // relative to the parent.
        b->transform()->SetParent(A(), false);
        c->transform()->SetParent(B(), false);
        A()->SetLocalPosition({1, 2, 3});
        A()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
        A()->SetLocalScale({2, 2, 2});
        // In world space b ends at (3,2,3): (0,0,1) is scaled by 2 to (0,0,2), turned 90 degrees
        // about Y to (2,0,0), then moved by a's (1,2,3).
        B()->SetLocalPosition({0, 0, 1});
        B()->SetLocalRotation(Quaternion::Euler(30, 0, 0));
        B()->SetLocalScale({1, 3, 1});
        C()->SetLocalPosition({1, 1, 0});
        D()->SetLocalPosition({-5, 0, 0});
        D()->SetLocalRotation(Quaternion::Euler(0, 0, 45));
        D()->SetLocalScale({0.5f, 0.5f, 0.5f});
        for (const auto& go : All())
            tallies.push_back(go->AddComponent<Tally>());
    }
    // Hooks of a case refer to its scene: it goes before they could run again.
    ~Scene() {
        for (const auto& t : tallies)
            t->onDisable = nullptr;
        // Destroying a takes along whatever is still below it, so b and c may already be dead when
        // their turn comes. The handles in Scene keep them in memory for that.
        for (const auto& go : All())
            Object::DestroyImmediate(go);
    }
    // Hooks capture the scene by reference, and the destructor destroys its objects; a copy would
    // share both.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Asks the object on each call instead of keeping a pointer, because a case may replace b's
    // transform by adding a RectTransform.
    Transform* A() const { return a->transform(); }
    Transform* B() const { return b->transform(); }
    Transform* C() const { return c->transform(); }
    Transform* D() const { return d->transform(); }
    std::vector<std::shared_ptr<GameObject>> All() const { return {a, b, c, d}; }
};

class HierarchyStateTest : public ::testing::Test {
protected:
    // Built anew for each test. The scenes are locals of the test bodies, so they are torn down
    // while the engine still exists.
    Engine engine;
};

// One row of a table: the text names the row in failure messages, the function makes the change on
// a fresh scene.
struct Change {
    const char* what;
    std::function<void(Scene&)> apply;
};

TEST_F(HierarchyStateTest, WorldValuesFollowEveryChangeAfterTheyWereRead) {
    const Change changes[] = {
        {"move the root",
         [](Scene& s) {
             s.A()->SetLocalPosition({4, -1, 2});
         }},
        {"rotate the root", [](Scene& s) { s.A()->SetLocalRotation(Quaternion::Euler(10, 70, -30)); }},
        {"turn the root by euler angles",
         [](Scene& s) {
             s.A()->SetLocalEulerAngles({0, 0, 90});
         }},
        {"scale the root unevenly",
         [](Scene& s) {
             s.A()->SetLocalScale({2, 0.5f, 3});
         }},
        {"move the middle in world space",
         [](Scene& s) {
             // A world-space setter has to work back through the parent's pose to a local value.
             // The reference is then built from that local value, so this row checks that the two
             // views agree, not that b landed on (7,8,9).
             s.B()->SetPosition({7, 8, 9});
         }},
        {"rotate the middle in world space",
         [](Scene& s) { s.B()->SetRotation(Quaternion::Euler(0, 45, 0)); }},
        {"place the middle",
         [](Scene& s) {
             s.B()->SetPositionAndRotation({1, 1, 1}, Quaternion::Euler(5, 6, 7));
         }},
        {"change the leaf, read the middle, then move the root",
         [](Scene& s) {
             // The leaf is changed and left unread while the middle is read again, so the chain
             // holds fresh and outdated values side by side when the root moves. The move must
             // still reach the leaf.
             s.C()->SetLocalPosition({0, 3, 0});
             (void)s.B()->Position();
             s.A()->SetLocalPosition({-2, 0, 0});
         }},
        {"move the leaf to the other root keeping its local values",
         [](Scene& s) { s.C()->SetParent(s.D(), false); }},
        {"move the middle to the scene root keeping local values",
         [](Scene& s) { s.B()->SetParent(nullptr, false); }},
        {"put the whole chain under the other root", [](Scene& s) { s.A()->SetParent(s.D(), false); }},
        {"move the other root, which now holds the chain",
         [](Scene& s) {
             s.A()->SetParent(s.D(), false);
             // Read again after the reparenting, so that the four-level chain d, a, b, c holds
             // current values that the scale change on d must then outdate.
             ReadEverything(s.C());
             s.D()->SetLocalScale({1, 2, 3});
         }},
        {"replace the middle's transform, then move it",
         [](Scene& s) {
             // Adding a RectTransform takes the place of the plain transform. The position goes to
             // the new one, and the leaf below must follow it.
             s.b->AddComponent<RectTransform>()->SetLocalPosition({0, 5, 0});
         }},
        {"flatten the root's scale to zero on one axis",
         [](Scene& s) {
             // Flattens a, b and c, whose world x scale becomes 0; d keeps 0.5 and still gets the
             // full comparison.
             s.A()->SetLocalScale({0, 1, 1});
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        // A new scene for each row, so that no change builds on the one before.
        Scene scene;
        // Everything is read first, which gives the change something to outdate. Without this loop
        // the values would be worked out for the first time afterwards and would pass trivially.
        for (const auto& go : scene.All())
            ReadEverything(go->transform());
        change.apply(scene);
        for (const auto& go : scene.All()) {
            const Transform* t = go->transform();
            // The exact comparison holds because a product with a zero factor is exactly zero.
            // Once x is flattened, points that differ only in x fall together, so the probe could
            // not be recovered by the inverse calls.
            if (ReferenceScale(t).x == 0) {
                // Singular: only the forward values and the general inverse.
                ExpectNear(t->Position(), ReferenceMatrix(t).MultiplyPoint3x4(Vector3::Zero()));
                ExpectNear(t->LocalToWorldMatrix(), ReferenceMatrix(t));
                ExpectNear(t->WorldToLocalMatrix(), ReferenceMatrix(t).Inverse());
            } else {
                ExpectWorldMatchesLocals(t);
            }
        }
    }
}

// SetParent without its second argument keeps the world pose. The leaf is the one compared, even
// when the middle or the root is what moves, so the pose has to survive through the links between
// as well.
TEST_F(HierarchyStateTest, ReparentingThatKeepsTheWorldPoseReadsTheSameBeforeAndAfter) {
    const Change moves[] = {
        {"leaf to the other root", [](Scene& s) { s.C()->SetParent(s.D()); }},
        {"middle to the scene root", [](Scene& s) { s.B()->SetParent(nullptr); }},
        {"chain under the other root", [](Scene& s) { s.A()->SetParent(s.D()); }},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        Scene scene;
        // Reading here also leaves kept values on the leaf, which the move must not leave
        // outdated. Scale is not compared with its earlier value: under turned, unevenly scaled
        // parents three factors cannot always express it.
        const Vector3 before = scene.C()->Position();
        const Quaternion rotationBefore = scene.C()->Rotation();
        move.apply(scene);
        ExpectNear(scene.C()->Position(), before);
        EXPECT_TRUE(scene.C()->Rotation() == rotationBefore);
        // The second half of the check: the rewritten local values, composed again from the root,
        // must give what the transforms report.
        for (const auto& go : scene.All())
            ExpectWorldMatchesLocals(go->transform());
    }
}

// After a change, every object reads as its ancestors' flags say, and every
// behaviour has been told exactly once about the state it reads as.
void ExpectActiveStatesConsistent(const Scene& scene) {
    const auto all = scene.All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const GameObject& go = *all[i];
        const Tally& tally = *scene.tallies[i];
        SCOPED_TRACE(go.Name());
        const bool active = ReferenceActive(&go);
        EXPECT_EQ(go.ActiveInHierarchy(), active);
        // Three conditions together: the behaviour is alive, its own switch is on, and no object
        // above it is off.
        const bool running = tally.IsAlive() && tally.Enabled() && active;
        EXPECT_EQ(tally.IsActiveAndEnabled(), running);
        // Enables may lead disables by one at most. Switching the root off and on gives 2 and 1,
        // which is running; a destroyed behaviour gives 1 and 1. A hook left out or run twice
        // breaks the difference.
        EXPECT_EQ(tally.enables - tally.disables, running ? 1 : 0)
            << tally.enables << " enables, " << tally.disables << " disables";
    }
}

TEST_F(HierarchyStateTest, ActiveStatesFollowEveryChange) {
    const Change changes[] = {
        {"deactivate the root", [](Scene& s) { s.a->SetActive(false); }},
        {"deactivate and reactivate the root",
         [](Scene& s) {
             s.a->SetActive(false);
             s.a->SetActive(true);
         }},
        {"deactivate the middle and the root, reactivate the root",
         [](Scene& s) {
             // After this b and c are at one enable and one disable. Cycling the root must leave
             // them there, since b's own flag stays off; only a goes on to 2 and 1.
             s.b->SetActive(false);
             s.a->SetActive(false);
             s.a->SetActive(true);
         }},
        {"deactivate the leaf itself", [](Scene& s) { s.c->SetActive(false); }},
        {"move the leaf under an inactive root",
         [](Scene& s) {
             s.d->SetActive(false);
             // The leaf's own flag stays on; the new parent alone makes it inactive, so the move
             // itself has to run the disable hook.
             s.C()->SetParent(s.D());
         }},
        {"move the middle out from under a deactivated root",
         [](Scene& s) {
             s.a->SetActive(false);
             // b and c were disabled along with a and must be enabled by leaving it, without a
             // SetActive call on either.
             s.B()->SetParent(nullptr);
         }},
        {"move the chain under an inactive root, then activate that root",
         [](Scene& s) {
             s.d->SetActive(false);
             // Moving under d disables a, b and c; activating d afterwards must enable all three
             // again, which puts each at 2 and 1.
             s.A()->SetParent(s.D());
             s.d->SetActive(true);
         }},
        {"disable the leaf's behaviour, then cycle the root",
         [](Scene& s) {
             // This is c's behaviour. It is told of one disable here, and the cycle of the root
             // must bring neither a second one nor an enable.
             s.tallies[2]->SetEnabled(false);
             s.a->SetActive(false);
             s.a->SetActive(true);
         }},
        {"destroy the middle at once", [](Scene& s) { Object::DestroyImmediate(s.b); }},
        {"replace the middle's transform while the root is inactive, then reactivate",
         [](Scene& s) {
             s.a->SetActive(false);
             // The replacement happens while nothing in the chain is active. Reactivating the root
             // must still find its way through b to the leaf.
             s.b->AddComponent<RectTransform>();
             s.a->SetActive(true);
         }},
        {"a hook moves the leaf away while the root is being deactivated",
         [](Scene& s) {
             // b's hook runs in the middle of the root's deactivation and makes c a root of its
             // own. c has to end active with its enables one ahead, whether or not it was disabled
             // on the way.
             s.tallies[1]->onDisable = [&s](Tally&) { s.C()->SetParent(nullptr); };
             s.a->SetActive(false);
         }},
        {"a hook reactivates the root while it is being deactivated",
         [](Scene& s) {
             // The inner SetActive(true) runs to its end before the outer deactivation goes on.
             // The expected state is not written out here but taken from the flags as they stand
             // afterwards, so the outer call must not carry on with its old aim.
             s.tallies[2]->onDisable = [&s](Tally&) { s.a->SetActive(true); };
             s.a->SetActive(false);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        Scene scene;
        change.apply(scene);
        ExpectActiveStatesConsistent(scene);
    }
}

TEST_F(HierarchyStateTest, HooksSeeTheWholeSubtreeInItsNewState) {
    Scene scene;
    // Stays empty if the hook never runs, which fails the comparison too. It is declared after
    // scene and so is gone before ~Scene runs; clearing the hooks there keeps this one from
    // writing to it.
    std::vector<bool> seenByRoot;
    scene.tallies[0]->onDisable = [&](Tally&) {
        seenByRoot = {scene.b->ActiveInHierarchy(), scene.c->ActiveInHierarchy(),
                      scene.tallies[2]->IsActiveAndEnabled()};
    };
    // The flags of the whole subtree have to be settled before the first hook is called. Switching
    // off object by object, each with its hook, would let the root still see its children as
    // active.
    scene.a->SetActive(false);
    EXPECT_EQ(seenByRoot, (std::vector<bool>{false, false, false}));
}

TEST_F(HierarchyStateTest, DestroyedAtTheEndOfTheFrameReadsInactive) {
    Scene scene;
    ReadEverything(scene.C());
    Object::Destroy(scene.b);
    EXPECT_TRUE(scene.c->ActiveInHierarchy()) << "alive until the end of the frame";
    // The queued destruction is carried out inside this step and takes c along with b.
    engine.Step();
    EXPECT_FALSE(scene.b->ActiveInHierarchy());
    EXPECT_FALSE(scene.c->ActiveInHierarchy());
    EXPECT_FALSE(scene.tallies[2]->IsActiveAndEnabled());
    // Destruction goes downward only; the parent of the destroyed object stays as it was.
    EXPECT_TRUE(scene.a->ActiveInHierarchy());
    // Unlinked from its parent, a destroyed transform reads its local values.
    ExpectNear(scene.C()->Position(), scene.C()->LocalPosition());
}

// Random changes to a small forest; after each one every kept value must
// match the one recomputed from the local state.
TEST_F(HierarchyStateTest, RandomChangesKeepEveryKeptValueRight) {
    // A fixed seed repeats the same sequence on each run of a build, so a reported step number can
    // be reached again.
    std::mt19937 random(20240611);
    std::vector<std::shared_ptr<GameObject>> objects;
    for (int i = 0; i < 12; ++i)
        objects.push_back(GameObject::Create("o" + std::to_string(i)));
    // No object is destroyed during this test, so the returned reference stays valid through the
    // step.
    auto pick = [&]() -> GameObject& { return *objects[random() % objects.size()]; };
    // Whole numbers from -4 to 4. The inner cast comes before the subtraction because the
    // generator's type is unsigned: 1 - 4 would wrap to a huge value instead of giving -3.
    auto coordinate = [&] { return static_cast<float>(static_cast<int>(random() % 9) - 4); };
    for (int step = 0; step < 400; ++step) {
        GameObject& go = pick();
        Transform* t = go.transform();
        switch (random() % 7) {
            case 0:
                t->SetLocalPosition({coordinate(), coordinate(), coordinate()});
                break;
            case 1:
                // Angles in steps of 20 degrees, from -80 to 80 on each axis.
                t->SetLocalRotation(
                    Quaternion::Euler(coordinate() * 20, coordinate() * 20, coordinate() * 20));
                break;
            case 2:
                // Factors of 1, 1.5 or 2. Zero is left out because ExpectWorldMatchesLocals needs
                // matrices that can be inverted.
                t->SetLocalScale({1 + (random() % 3) * 0.5f, 1 + (random() % 3) * 0.5f, 1});
                break;
            case 3: {
                Transform* parent = pick().transform();
                // A parent from t's own subtree would close a cycle, and SetParent answers that
                // with an exception. Such a pick turns t into a root instead.
                if (parent->IsChildOf(t))
                    parent = nullptr;
                // Either keeps the world pose and rewrites the local values, or the other way
                // round, with even chances.
                t->SetParent(parent, random() % 2 == 0);
                break;
            }
            case 4:
                go.SetActive(!go.ActiveSelf());
                break;
            case 5:
                t->SetPosition({coordinate(), coordinate(), coordinate()});
                break;
            case 6:
                ReadEverything(t);
                break;
        }
        // All twelve are checked, not just the one picked, because a change shows in its
        // descendants too. These reads also leave every object with freshly kept values for the
        // next step to outdate.
        for (const auto& o : objects) {
            ExpectWorldMatchesLocals(o->transform());
            EXPECT_EQ(o->ActiveInHierarchy(), ReferenceActive(o.get())) << o->Name();
        }
        // Stops at the first bad step; the wrong state would otherwise carry on and bury that step
        // under repeated failures.
        if (HasFailure()) {
            ADD_FAILURE() << "at step " << step;
            return;
        }
    }
}

// ---- the frame's behaviour walk ----

std::vector<std::string> g_journal;

// Writes its hooks to the global journal and then hands over to the test's callback. Awake,
// OnEnable and OnDisable are not recorded, so the expected lists stay silent about them.
class Actor : public MonoBehaviour {
public:
    std::string label;
    std::function<void(Actor&, const std::string&)> onHook;
    int touched = 0;

protected:
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const std::string& hook) {
        // Written before the callback, so whatever the callback sets off comes later in the
        // journal: "q.Update" and then "r.OnDestroy".
        g_journal.push_back(label + "." + hook);
        if (onHook)
            onHook(*this, hook);
    }
};

// Its members are public because the case functions reach them through a plain reference to this
// class.
class BehaviourWalkTest : public ::testing::Test {
public:
    void SetUp() override { g_journal.clear(); }

    std::shared_ptr<Actor> Add(const std::string& label) {
        auto actor = GameObject::Create(label)->AddComponent<Actor>();
        actor->label = label;
        // This handle keeps the behaviour in memory after it is destroyed. A test that wants it
        // released has to take it out of made, or not come through Add at all.
        made.push_back(actor);
        return actor;
    }

    // Runs one frame and returns its journal.
    std::vector<std::string> Frame() {
        g_journal.clear();
        engine.Step(0.0f);
        return g_journal;
    }

    Engine engine;
    std::vector<std::shared_ptr<Actor>> made;
};

TEST_F(BehaviourWalkTest, ChangesDuringAPhaseTakeEffectInTheirTurn) {
    struct Case {
        const char* what;
        // Arranges for `q` to act on `p`, `r` (and may add one labelled "s").
        std::function<void(BehaviourWalkTest&, Actor& p, Actor& q, Actor& r)> arrange;
        // The journal of the frame in which q acts, followed by that of the frame after, where
        // lasting effects show.
        std::vector<std::string> frame;
        std::vector<std::string> next;
    };
    const Case cases[] = {
        {"a later behaviour destroyed in Update is not called again",
         [](BehaviourWalkTest&, Actor&, Actor& q, Actor& r) {
             // The hook fires again in the second frame, when r is already dead; the expected list
             // has no second "r.OnDestroy".
             q.onHook = [&r](Actor&, const std::string& hook) {
                 if (hook == "Update")
                     Object::DestroyImmediate(&r);
             };
         },
         {"p.Update", "q.Update", "r.OnDestroy", "p.LateUpdate", "q.LateUpdate"},
         {"p.Update", "q.Update", "p.LateUpdate", "q.LateUpdate"}},
        {"an earlier behaviour destroyed in Update misses LateUpdate",
         [](BehaviourWalkTest&, Actor& p, Actor& q, Actor&) {
             // p has had its Update by now and loses only LateUpdate. In the next frame its
             // gameObject() is null, and the repeated call must pass without effect.
             q.onHook = [&p](Actor&, const std::string& hook) {
                 if (hook == "Update")
                     Object::DestroyImmediate(p.gameObject());
             };
         },
         {"p.Update", "q.Update", "p.OnDestroy", "r.Update", "q.LateUpdate", "r.LateUpdate"},
         {"q.Update", "r.Update", "q.LateUpdate", "r.LateUpdate"}},
        {"a behaviour that destroys its own object goes on to the end of its hook",
         [](BehaviourWalkTest&, Actor&, Actor& q, Actor&) {
             q.onHook = [](Actor& self, const std::string& hook) {
                 if (hook != "Update")
                     return;
                 // The destruction runs inside q's own Update, so "q.OnDestroy" is noted before
                 // that Update has returned.
                 Object::DestroyImmediate(self.gameObject());
                 self.touched = 1;  // still in memory
             };
         },
         {"p.Update", "q.Update", "q.OnDestroy", "r.Update", "p.LateUpdate", "r.LateUpdate"},
         {"p.Update", "r.Update", "p.LateUpdate", "r.LateUpdate"}},
        {"a behaviour whose ancestor is deactivated in Update is skipped",
         [](BehaviourWalkTest&, Actor&, Actor& q, Actor& r) {
             auto root = GameObject::Create("root");
             r.transform()->SetParent(root->transform());
             // The flag is flipped in each Update. In the first frame r is switched off before its
             // turn; in the second it is switched on before its turn and so runs in that same
             // frame.
             q.onHook = [root](Actor&, const std::string& hook) {
                 if (hook == "Update")
                     root->SetActive(!root->ActiveSelf());
             };
         },
         {"p.Update", "q.Update", "p.LateUpdate", "q.LateUpdate"},
         {"p.Update", "q.Update", "r.Update", "p.LateUpdate", "q.LateUpdate", "r.LateUpdate"}},
        {"one added in Update waits for the next frame's Start",
         [](BehaviourWalkTest& test, Actor&, Actor& q, Actor&) {
             // The flag lives in the stored closure, so it lasts from one frame to the next and
             // lets only one "s" be made.
             q.onHook = [&test, added = false](Actor&, const std::string& hook) mutable {
                 if (hook == "Update" && !added) {
                     added = true;
                     test.Add("s");
                 }
             };
         },
         {"p.Update", "q.Update", "r.Update", "p.LateUpdate", "q.LateUpdate", "r.LateUpdate"},
         {"s.Start", "p.Update", "q.Update", "r.Update", "s.Update", "p.LateUpdate", "q.LateUpdate",
          "r.LateUpdate", "s.LateUpdate"}},
        {"one destroyed and one added in the same Update",
         [](BehaviourWalkTest& test, Actor& p, Actor& q, Actor&) {
             q.onHook = [&test, &p, added = false](Actor&, const std::string& hook) mutable {
                 if (hook == "Update" && !added) {
                     added = true;
                     // A removal from the front and an addition in the same walk: s has to queue
                     // up behind r rather than take over p's place.
                     Object::DestroyImmediate(&p);
                     test.Add("s");
                 }
             };
         },
         {"p.Update", "q.Update", "p.OnDestroy", "r.Update", "q.LateUpdate", "r.LateUpdate"},
         {"s.Start", "q.Update", "r.Update", "s.Update", "q.LateUpdate", "r.LateUpdate", "s.LateUpdate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Add("p");
        auto q = Add("q");
        auto r = Add("r");
        Frame();  // everyone starts
        c.arrange(*this, *p, *q, *r);
        EXPECT_EQ(Frame(), c.frame);
        EXPECT_EQ(Frame(), c.next);
        // Some of these are dead already and hand over a null object. Clearing the list afterwards
        // lets the next case begin with its own p, q and r.
        for (const auto& actor : made)
            Object::DestroyImmediate(actor->gameObject());
        made.clear();
    }
}

// Held by nothing but its scene object, which it destroys from its own
// hook: it must stay in memory until the hook has returned.
TEST_F(BehaviourWalkTest, ABehaviourHeldOnlyByItsObjectMayDestroyItFromAHook) {
    std::weak_ptr<Actor> watched;
    {
        // Made without Add, because the handle in made would keep the behaviour alive and defeat
        // the test. The local handle ends with this block.
        auto actor = GameObject::Create("lone")->AddComponent<Actor>();
        actor->label = "lone";
        actor->onHook = [](Actor& self, const std::string& hook) {
            if (hook != "Update")
                return;
            Object::DestroyImmediate(self.gameObject());
            // Writes to the behaviour after its object is gone, which is valid only as long as the
            // walk itself still holds it.
            ++self.touched;
        };
        watched = actor;
    }
    Add("after");
    EXPECT_EQ(Frame(), (std::vector<std::string>{"lone.Start", "after.Start", "lone.Update", "lone.OnDestroy",
                                                 "after.Update", "after.LateUpdate"}));
    EXPECT_TRUE(watched.expired()) << "let go of once the walk is over";
}

TEST_F(BehaviourWalkTest, StartWalkSkipsWhatItsHooksDestroyAndDefersWhatTheyAdd) {
    auto p = Add("p");
    auto q = Add("q");
    std::shared_ptr<Actor> s;
    p->onHook = [&](Actor&, const std::string& hook) {
        if (hook != "Start")
            return;
        // q is destroyed before its turn, so it gets OnDestroy without ever having had Start. s,
        // added in the same walk, gets neither Start nor Update until the next frame.
        Object::DestroyImmediate(q);
        s = Add("s");
    };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"p.Start", "q.OnDestroy", "p.Update", "p.LateUpdate"}));
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{"s.Start", "p.Update", "s.Update", "p.LateUpdate", "s.LateUpdate"}));
}

// Removals leave gaps that are closed between phases; later removals and
// additions must still find their own entries, in the original order, and a
// released behaviour must never be reached.
TEST_F(BehaviourWalkTest, OrderSurvivesManyRemovalsAndAdditions) {
    for (int i = 1; i <= 6; ++i)
        Add("a" + std::to_string(i));
    // Uses up the Start hooks; the journal it returns is not needed.
    Frame();
    // Destroys the behaviour's object and lets go of every handle to it.
    auto release = [this](const std::string& label) {
        auto it = std::find_if(made.begin(), made.end(), [&](const auto& a) { return a->label == label; });
        // The assertion leaves only this lambda, not the test, and needs the lambda to return
        // nothing.
        ASSERT_NE(it, made.end());
        Object::DestroyImmediate((*it)->gameObject());
        made.erase(it);
    };
    auto updates = [](const std::vector<std::string>& journal) {
        std::vector<std::string> result;
        for (const auto& entry : journal) {
            // "a1.LateUpdate" does not match, because the dot is part of the ending looked for.
            if (entry.ends_with(".Update"))
                result.push_back(entry.substr(0, entry.find('.')));
        }
        return result;
    };
    release("a2");
    release("a4");
    // Added while the places of a2 and a4 are vacant, yet it must run after a6, not in one of
    // those places.
    Add("a7");
    EXPECT_EQ(updates(Frame()), (std::vector<std::string>{"a1", "a3", "a5", "a6", "a7"}));

    std::weak_ptr<Actor> first = made[0];
    // With a2 and a4 erased, made[0] is a1 and made[1] is a3. a3 therefore removes a behaviour
    // whose turn in this walk is over, which is why a1 still shows up in this frame's list.
    made[1]->onHook = [&, done = false](Actor&, const std::string& hook) mutable {
        if (hook != "Update" || done)
            return;
        // Without this the next frame would look for a1 again and fail the assertion in release.
        done = true;
        release("a1");
        Add("a8");
    };
    EXPECT_EQ(updates(Frame()), (std::vector<std::string>{"a1", "a3", "a5", "a6", "a7"}));
    EXPECT_TRUE(first.expired()) << "let go of once the walk is over";
    EXPECT_EQ(updates(Frame()), (std::vector<std::string>{"a3", "a5", "a6", "a7", "a8"}));
    release("a6");  // after the gaps were closed, so its entry has moved
    EXPECT_EQ(updates(Frame()), (std::vector<std::string>{"a3", "a5", "a7", "a8"}));
    // The last entry and then the first, so both ends of the order are covered.
    release("a8");
    release("a3");
    EXPECT_EQ(updates(Frame()), (std::vector<std::string>{"a5", "a7"}));
}

}  // namespace
}  // namespace ql::engine
