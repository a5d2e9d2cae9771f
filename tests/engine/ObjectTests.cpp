/*
 * Follows objects and behaviours through their life by comparing the order in which hooks run with
 * a written list. Behaviours note their hooks in a journal, and a test clears it between phases so
 * that each list covers one phase. Journaled picks up the global journal in its constructor, early
 * enough to catch the hooks that run while it is being added. A callback on the behaviour lets a
 * test spawn, destroy or throw from inside a hook. The fixture empties the global journal before a
 * test and gives it its own engine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MonoBehaviour.h"
#include "engine/ScriptableObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace ql::engine {
namespace {

// Records each hook as "<name>.<hook>" into a shared journal.
class Recorder : public MonoBehaviour {
public:
    // Not owned. Left null, hooks go unrecorded; the target has to outlive the last hook,
    // including those run when the engine shuts down.
    std::vector<std::string>* journal = nullptr;
    std::string label = "r";
    std::function<void(Recorder&, const std::string&)> onHook;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const std::string& hook) {
        // Noted before the callback, so the entry stands even if the callback throws, and anything
        // it causes is listed after it.
        if (journal) journal->push_back(label + "." + hook);
        if (onHook) onHook(*this, hook);
    }
};

// Awake and OnEnable run inside AddComponent (journal is set after them, so a
// behaviour added to an active object is checked through a static journal).
std::vector<std::string> g_journal;
// Read by the constructor of the next Journaled. A label assigned after AddComponent would come
// too late for Awake and OnEnable.
std::string g_nextLabel = "r";

class Journaled : public Recorder {
public:
    Journaled() {
        journal = &g_journal;
        label = g_nextLabel;
    }
};

class ObjectTest : public ::testing::Test {
protected:
    // These globals outlast a single test, so they are reset before each one.
    void SetUp() override {
        g_journal.clear();
        g_nextLabel = "r";
    }
    Engine engine;
};

TEST_F(ObjectTest, HooksRunInLifecycleOrderAcrossFrames) {
    auto go = GameObject::Create("hero");
    auto b = go->AddComponent<Journaled>();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    g_journal.clear();

    // Time passes in this step and FixedUpdate runs once; the steps of zero length below run none.
    engine.Step(0.02f);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    g_journal.clear();

    engine.Step(0.0f);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.Update", "r.LateUpdate"}));
    g_journal.clear();

    b->SetEnabled(false);
    // Setting the value it already has must not run OnDisable a second time. The step that follows
    // adds nothing either, as the behaviour is off.
    b->SetEnabled(false);
    engine.Step(0.0f);
    b->SetEnabled(true);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));
    g_journal.clear();

    Object::Destroy(b);
    EXPECT_TRUE(b->IsAlive()) << "destroy waits for the end of the frame";
    engine.Step(0.0f);
    // The queued behaviour still gets its whole frame, and only then is it disabled and destroyed.
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
    EXPECT_FALSE(b->IsAlive());
    EXPECT_EQ(go->GetComponent<Journaled>(), nullptr);
    g_journal.clear();
    engine.Step(0.0f);
    EXPECT_TRUE(g_journal.empty());
}

TEST_F(ObjectTest, BehavioursRunInTheOrderTheyWereAdded) {
    auto go = GameObject::Create();
    auto a = go->AddComponent<Journaled>();
    a->label = "a";
    auto other = GameObject::Create();
    auto b = other->AddComponent<Journaled>();
    b->label = "b";
    // Goes onto the first object but after b, which shows that the order follows the adding and
    // not the grouping by object.
    auto c = go->AddComponent<Journaled>();
    c->label = "c";
    // The entries so far were made during adding, under the default label, and would not match.
    g_journal.clear();
    engine.Step(0.0f);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a.Start", "b.Start", "c.Start", "a.Update", "b.Update", "c.Update",
                                                   "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"}));
}

TEST_F(ObjectTest, ABehaviourAddedDuringAFrameStartsNextFrame) {
    auto go = GameObject::Create();
    auto spawner = go->AddComponent<Journaled>();
    std::shared_ptr<Journaled> spawned;
    spawner->onHook = [&](Recorder&, const std::string& hook) {
        if (hook == "Update" && !spawned) {
            // Set just before the spawn, so that Awake and OnEnable are already noted as "s". They
            // appear between "r.Update" and "r.LateUpdate" because they run inside the spawner's
            // Update.
            g_nextLabel = "s";
            spawned = GameObject::Create()->AddComponent<Journaled>();
        }
    };
    engine.Step(0.0f);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "s.Awake",
                                                   "s.OnEnable", "r.LateUpdate"}));
    g_journal.clear();
    engine.Step(0.0f);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"s.Start", "r.Update", "s.Update", "r.LateUpdate", "s.LateUpdate"}))
        << "Start runs at the start of the next frame, before the next Update";
}

TEST_F(ObjectTest, InactiveObjectsDeferAwakeAndSkipUpdates) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());

    auto b = child->AddComponent<Journaled>();
    EXPECT_TRUE(g_journal.empty()) << "no Awake while inactive";
    engine.Step(0.0f);
    EXPECT_TRUE(g_journal.empty());
    EXPECT_FALSE(b->IsActiveAndEnabled());

    // The postponed Awake comes now, directly before OnEnable.
    parent->SetActive(true);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    g_journal.clear();
    // The parent is active at this moment, so leaving it changes nothing for the child.
    child->transform()->SetParent(nullptr);
    parent->SetActive(false);
    EXPECT_TRUE(g_journal.empty()) << "no longer under the deactivated parent";
    auto hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    child->transform()->SetParent(hidden->transform());
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.OnDisable"})) << "moving under an inactive parent disables";
}

TEST_F(ObjectTest, DestroyedObjectsStayInMemoryButReadAsDead) {
    // Watches the object without holding it, to show who else does.
    std::weak_ptr<GameObject> released;
    std::shared_ptr<Journaled> kept;
    {
        auto go = GameObject::Create("temp");
        kept = go->AddComponent<Journaled>();
        released = go;
        Object::Destroy(go);
        // Queued twice on purpose; the journal below has a single "r.OnDestroy".
        Object::Destroy(go);
    }
    EXPECT_FALSE(released.expired()) << "the scene holds it until the end of the frame";
    EXPECT_TRUE(Object::IsAlive(released.lock()));
    g_journal.clear();
    engine.Step(0.0f);
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(g_journal, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}))
        << "a queued object lives through its frame and is destroyed once";
    EXPECT_FALSE(Object::IsAlive(kept));
    EXPECT_EQ(kept->gameObject(), nullptr);
    EXPECT_FALSE(Object::IsAlive(static_cast<Object*>(nullptr)));
    // Refers to a behaviour already destroyed: the count stays at the five entries listed above.
    kept->SetEnabled(false);
    EXPECT_EQ(g_journal.size(), 5u) << "a dead behaviour runs no hooks";
}

TEST_F(ObjectTest, DestroyingAParentTakesItsChildren) {
    auto root = GameObject::Create("root");
    std::vector<std::shared_ptr<GameObject>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(GameObject::Create("child" + std::to_string(i)));
        children.back()->transform()->SetParent(root->transform());
    }
    EXPECT_EQ(root->transform()->ChildCount(), 3u);
    EXPECT_EQ(children[2]->transform()->Root(), root->transform());
    Object::Destroy(root);
    EXPECT_EQ(root->transform()->ChildCount(), 3u) << "children are still counted during the frame";
    engine.Step(0.0f);
    for (const auto& c : children) {
        EXPECT_FALSE(c->IsAlive()) << c->Name();
        EXPECT_FALSE(c->transform()->IsAlive());
        // The links are undone as well, so a handle kept on a child does not lead back to the
        // destroyed root.
        EXPECT_EQ(c->transform()->Parent(), nullptr);
    }
    EXPECT_FALSE(root->IsAlive());
    EXPECT_FALSE(root->ActiveInHierarchy());
    EXPECT_THROW(root->AddComponent<Journaled>(), base::InvalidOperationException);
}

TEST_F(ObjectTest, DestroyImmediateActsAtOnceAndDestroyQueuedDuringTeardownRunsTheSameFrame) {
    auto go = GameObject::Create();
    auto b = go->AddComponent<Journaled>();
    Object::DestroyImmediate(b);
    EXPECT_FALSE(b->IsAlive());

    auto first = GameObject::Create("first");
    auto second = GameObject::Create("second");
    auto r = first->AddComponent<Journaled>();
    r->onHook = [&](Recorder&, const std::string& hook) {
        // Queued while the end-of-frame destruction is already under way. The same step has to
        // take it in, or second would still be alive after it.
        if (hook == "OnDestroy") Object::Destroy(second);
    };
    Object::Destroy(first);
    engine.Step(0.0f);
    EXPECT_FALSE(second->IsAlive());
}

TEST_F(ObjectTest, TheTransformGoesOnlyWithItsObject) {
    LogRecorder log;
    auto go = GameObject::Create();
    Object::Destroy(go->transform());
    Object::DestroyImmediate(go->transform());
    engine.Step(0.0f);
    EXPECT_TRUE(go->transform()->IsAlive());
    // One error for the delayed call and one for the immediate call; both leave the transform
    // alone.
    EXPECT_EQ(log.Messages(LogType::Error).size(), 2u);
    // Asking for a second transform returns the one in place, so the component count below stays
    // at 1.
    EXPECT_EQ(go->AddComponent<Transform>().get(), go->transform());
    EXPECT_EQ(go->GetComponents<Component>().size(), 1u);
}

TEST_F(ObjectTest, HierarchyRejectsCycles) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    b->transform()->SetParent(a->transform());
    // b is already below a, so this would close a loop, and walks up the parents would never end.
    // Being one's own parent is the shortest such loop.
    EXPECT_THROW(a->transform()->SetParent(b->transform()), base::ArgumentException);
    EXPECT_THROW(a->transform()->SetParent(a->transform()), base::ArgumentException);
    EXPECT_TRUE(b->transform()->IsChildOf(a->transform()));
    EXPECT_FALSE(a->transform()->IsChildOf(b->transform()));
}

TEST_F(ObjectTest, AFailingHookIsLoggedAndOthersStillRun) {
    LogRecorder log;
    auto go = GameObject::Create();
    auto failing = go->AddComponent<Journaled>();
    failing->label = "f";
    failing->onHook = [](Recorder&, const std::string& hook) {
        if (hook == "Update") throw std::runtime_error("update failed");
    };
    // Added second, so its Update comes after the throwing one. It keeps the label "r", which is
    // what the search below looks for.
    auto healthy = go->AddComponent<Journaled>();
    g_journal.clear();
    engine.Step(0.0f);
    EXPECT_NE(std::find(g_journal.begin(), g_journal.end(), "r.Update"), g_journal.end());
    EXPECT_TRUE(log.Contains(LogType::Exception, "std::runtime_error: update failed"));
}

TEST_F(ObjectTest, NamesFlagsAndIdentity) {
    auto go = GameObject::Create("CoroutineUtility");
    go->SetHideFlags(HideFlags::HideInHierarchy | HideFlags::DontSave);
    EXPECT_TRUE(HasFlags(go->GetHideFlags(), HideFlags::HideInHierarchy));
    EXPECT_TRUE(HasFlags(go->GetHideFlags(), HideFlags::DontSave));
    EXPECT_FALSE(HasFlags(go->GetHideFlags(), HideFlags::NotEditable));
    auto b = go->AddComponent<Journaled>();
    // A component answers with the name of its object but has an id of its own.
    EXPECT_EQ(b->Name(), "CoroutineUtility");
    EXPECT_NE(b->InstanceId(), go->InstanceId());
    EXPECT_FALSE(go->IsDontDestroyOnLoad());
    // Marking the component marks the object that carries it.
    Object::DontDestroyOnLoad(b);
    EXPECT_TRUE(go->IsDontDestroyOnLoad());
    // Asking for the base type finds the derived behaviour.
    EXPECT_EQ(go->GetComponent<MonoBehaviour>(), b);
    EXPECT_EQ(b->GetComponent<Transform>().get(), go->transform());
}

class Settings : public ScriptableObject {
public:
    int value = 7;
};

TEST(ScriptableObjectTest, CreatedAndDestroyedWithOrWithoutAnEngine) {
    auto asset = ScriptableObject::CreateInstance<Settings>();
    EXPECT_TRUE(asset->IsAlive());
    Object::Destroy(asset);
    EXPECT_FALSE(asset->IsAlive()) << "without an engine there is no frame to wait for";

    Engine engine;
    auto other = ScriptableObject::CreateInstance<Settings>();
    Object::Destroy(other);
    EXPECT_TRUE(other->IsAlive());
    engine.Step();
    EXPECT_FALSE(other->IsAlive());
    // Destroyed is not released: the handle keeps the fields readable.
    EXPECT_EQ(other->value, 7);
}

TEST(SceneShutdownTest, EngineShutdownDestroysTheScene) {
    // Both are declared outside the block because the engine's destructor still writes to the
    // journal, and the behaviour is looked at afterwards.
    std::vector<std::string> journal;
    std::shared_ptr<Recorder> kept;
    {
        Engine engine;
        auto parent = GameObject::Create("p");
        auto child = GameObject::Create("c");
        child->transform()->SetParent(parent->transform());
        kept = child->AddComponent<Recorder>();
        // Set after adding, so Awake and OnEnable are not in the list. No frame is run, hence no
        // Start.
        kept->journal = &journal;
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_FALSE(kept->IsAlive());
}

}  // namespace
}  // namespace ql::engine
