/*
 * Tests the undo module, which forwards undo calls to whichever stack is attached and parks saved
 * game objects under an inactive holder object. The fixture binds a new manager before each test
 * and unbinds it afterwards, with the module injector reset at both ends. Commands reach the
 * manager through Do, call Save from their Apply, and so move their object under the holder until
 * an undo takes it out.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "core/undo/IUndo.h"
#include "core/undo/UndoManager.h"
#include "core/undo/UndoStack.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/HideFlags.h"
#include "engine/ScriptableObject.h"
#include "engine/Transform.h"

namespace ql {
namespace {

// Takes a piece of furniture out of the room on do and redo, and puts it
// back on undo; the module keeps it alive meanwhile.
class RemoveFurniture : public UndoCommand {
public:
    explicit RemoveFurniture(std::shared_ptr<engine::GameObject> furniture)
        : _furniture(std::move(furniture)) {}

protected:
    // One method serves all directions: undo takes the first branch, do and redo share the second.
    // Undo moves the object to the scene root instead of a remembered parent, which suits these
    // tests because their objects start without one.
    void Apply() override {
        if (IsUndo())
            _furniture->transform()->SetParent(nullptr);
        else
            Save(*_furniture);
    }

private:
    std::shared_ptr<engine::GameObject> _furniture;
};

class UndoManagerTests : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleInjector::ResetForTests();
        manager = engine::ScriptableObject::CreateInstance<UndoManager>();
        // The bind has to finish synchronously, since the tests use the manager straight away and
        // do not await anything.
        ASSERT_TRUE(manager->BindAsync(nullptr).IsCompletedSuccessfully());
    }
    void TearDown() override {
        // UnloadDestroysTheHolder has already unbound the manager by the time this runs, so Unbind
        // must bear a second call.
        manager->Unbind();
        ModuleInjector::ResetForTests();
    }

    // Declared before manager so that it is built first and destroyed last; the manager's
    // reference is dropped while the engine still exists.
    engine::Engine engine;
    std::shared_ptr<UndoManager> manager;
};

TEST_F(UndoManagerTests, SavedObjectWaitsInactiveUnderTheHolderUntilUndone) {
    auto undo = Module<>::Get<IUndo>();
    // The cast matters: the comparison is between IUndo pointers, and a base subobject need not
    // share the address of the whole object.
    EXPECT_EQ(undo.get(), static_cast<IUndo*>(manager.get()));
    auto stack = std::make_shared<UndoStack>();
    undo->SetStack(stack);

    auto chair = engine::GameObject::Create("Chair");
    undo->Do(std::make_shared<RemoveFurniture>(chair), false, {});
    ASSERT_NE(chair->transform()->Parent(), nullptr);
    // Kept as a raw pointer so that the end of the test can show that redo uses the same holder
    // again.
    engine::GameObject* holder = chair->transform()->Parent()->gameObject();
    EXPECT_EQ(holder->Name(), "Undo");
    EXPECT_FALSE(holder->ActiveSelf());
    EXPECT_TRUE(engine::HasFlags(holder->GetHideFlags(), engine::HideFlags::DontSave));
    EXPECT_TRUE(engine::HasFlags(holder->GetHideFlags(), engine::HideFlags::DontUnloadUnusedAsset));
    // The chair is inactive through its parent. Undo does nothing but change the parent, and the
    // chair is active again afterwards, so its own active flag was left set.
    EXPECT_FALSE(chair->ActiveInHierarchy());

    // A frame passes while the chair is parked, so a destruction queued by Save would show up in
    // the IsAlive check below.
    engine.Step();
    undo->Undo();
    EXPECT_TRUE(chair->IsAlive());
    EXPECT_EQ(chair->transform()->Parent(), nullptr);
    EXPECT_TRUE(chair->ActiveInHierarchy());

    stack->Redo();
    EXPECT_EQ(chair->transform()->Parent()->gameObject(), holder);
}

TEST_F(UndoManagerTests, UnloadDestroysTheHolder) {
    auto chair = engine::GameObject::Create("Chair");
    manager->Save(*chair);
    // Shared ownership keeps the C++ object readable after the engine has destroyed it, so IsAlive
    // can still be asked.
    auto holder = std::static_pointer_cast<engine::GameObject>(
        chair->transform()->Parent()->gameObject()->shared_from_this());
    manager->Unbind();
    // The holder is checked after a step, which gives a deferred destruction the frame it needs.
    engine.Step();
    EXPECT_FALSE(holder->IsAlive());
    EXPECT_FALSE(UndoManager::IsLoaded());
    EXPECT_THROW(manager->Save(*engine::GameObject::Create("Lamp")), base::InvalidOperationException);
}

TEST_F(UndoManagerTests, ForwardingWithoutAStackIsAClearError) {
    EXPECT_EQ(manager->Stack(), nullptr);
    EXPECT_THROW(manager->Undo(), base::InvalidOperationException);
    EXPECT_THROW(manager->BeginGroup(), base::InvalidOperationException);
    EXPECT_THROW(
        manager->Do(std::make_shared<RemoveFurniture>(engine::GameObject::Create("Lamp")), false, {}),
        base::InvalidOperationException);
}

TEST_F(UndoManagerTests, BeginGroupStartsANewGroupOnTheStack) {
    auto stack = std::make_shared<UndoStack>();
    manager->SetStack(stack);
    auto first = std::make_shared<RemoveFurniture>(engine::GameObject::Create("A"));
    auto second = std::make_shared<RemoveFurniture>(engine::GameObject::Create("B"));
    manager->Do(first, false, {});
    manager->BeginGroup();
    // Passing true asks to join the current group, but BeginGroup has just opened a new one. The
    // second command therefore gets the first one's index plus 1.
    manager->Do(second, true, {});
    EXPECT_EQ(second->GroupIndex(), first->GroupIndex() + 1);
}

}  // namespace
}  // namespace ql
