#pragma once

#include <memory>

#include "core/undo/UndoCommand.h"

namespace ql {

namespace engine {
class GameObject;
}

class UndoStack;

// The undo module's face: applies commands on the stack a client sets, and
// keeps scene objects that a command took out of the scene alive.
class IUndo {
public:
    virtual ~IUndo() = default;

    virtual std::shared_ptr<UndoStack> Stack() const = 0;
    virtual void SetStack(std::shared_ptr<UndoStack> stack) = 0;

    virtual void Do(std::shared_ptr<UndoCommand> command, bool group, UndoCommand::Callback callback) = 0;
    virtual void Undo() = 0;

    // Parks the scene object, inactive, under the module's holder, where it
    // stays alive while a command may bring it back.
    virtual void Save(engine::GameObject& sceneObject) = 0;

    virtual void BeginGroup() = 0;
};

}  // namespace ql
