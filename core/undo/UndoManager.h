#pragma once

#include <memory>

#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "core/undo/IUndo.h"

namespace ql {

namespace engine {
class GameObject;
}

// The undo module, registered under IUndo. Its load step makes the inactive
// holder scene object "Undo" (never saved, never unloaded as unused), under
// which saved scene objects wait; its unload step destroys the holder.
// Do, Undo and BeginGroup need a stack set through SetStack and throw
// InvalidOperationException without one; Save needs the module loaded.
// Main thread only.
class UndoManager final : public Module<UndoManager>, public IModule, public IUndo {
public:
    using Interfaces = ModuleInterfaces<IUndo>;

    std::shared_ptr<UndoStack> Stack() const override { return _stack; }
    void SetStack(std::shared_ptr<UndoStack> stack) override { _stack = std::move(stack); }

    void Do(std::shared_ptr<UndoCommand> command, bool group, UndoCommand::Callback callback) override;
    void Undo() override;
    void Save(engine::GameObject& sceneObject) override;
    void BeginGroup() override;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    UndoStack& RequireStack() const;

    std::shared_ptr<engine::GameObject> _saved;
    std::shared_ptr<UndoStack> _stack;
};

}  // namespace ql
