/*
 * Forwards undo requests to the stack a client has set, and owns the holder under which saved
 * scene objects are parked. The two are independent: Save needs LoadAsync to have run, while Do,
 * Undo and BeginGroup need SetStack.
 */
#include "core/undo/UndoManager.h"

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/undo/UndoStack.h"
#include "engine/GameObject.h"
#include "engine/HideFlags.h"
#include "engine/Transform.h"

namespace ql {

base::Task<> UndoManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    _saved = engine::GameObject::Create("Undo");
    _saved->SetHideFlags(engine::HideFlags::DontSave | engine::HideFlags::DontUnloadUnusedAsset);
    _saved->SetActive(false);
    return base::Task<>::CompletedTask();
}

void UndoManager::Unload() {
    if (engine::Object::IsAlive(_saved))
        engine::Object::Destroy(_saved);
    // Dropped even when the holder was no longer alive, so a stale one is not kept.
    _saved.reset();
}

void UndoManager::Save(engine::GameObject& sceneObject) {
    if (!engine::Object::IsAlive(_saved))
        throw base::InvalidOperationException("The undo module is not loaded.");
    sceneObject.transform()->SetParent(_saved->transform());
}

void UndoManager::Do(std::shared_ptr<UndoCommand> command, bool group, UndoCommand::Callback callback) {
    RequireStack().Do(std::move(command), group, std::move(callback));
}

void UndoManager::Undo() {
    RequireStack().Undo();
}

void UndoManager::BeginGroup() {
    RequireStack().BeginGroup();
}

// The reference is borrowed from _stack; use it at once and don't keep it across SetStack.
UndoStack& UndoManager::RequireStack() const {
    if (!_stack)
        throw base::InvalidOperationException("No undo stack is set.");
    return *_stack;
}

}  // namespace ql
