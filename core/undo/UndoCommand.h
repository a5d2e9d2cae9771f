#pragma once

#include <functional>
#include <memory>

namespace ql {

namespace engine {
class GameObject;
}

class UndoStack;

// One change made by an editor, applied forwards the first time and then
// backwards and forwards again as the stack undoes and redoes it. A
// subclass reads IsDo, IsUndo and IsRedo in Apply to know which way to go.
//
// Lifetime: the stack that holds the command calls Dispose once when the
// command leaves it for good (cleared, removed, or dropped with the redo
// list); a command merged into an earlier one by CollapseInto is never held
// and never disposed. Main thread only.
class UndoCommand : public std::enable_shared_from_this<UndoCommand> {
public:
    using Callback = std::function<void(UndoCommand&)>;

    virtual ~UndoCommand() = default;

    // The first application.
    bool IsDo() const { return !_isUndo && !_applied; }
    bool IsUndo() const { return _isUndo; }
    bool IsRedo() const { return _applied && !_isUndo; }

    int GroupIndex() const { return _groupIndex; }

    // The stack that last applied the command.
    UndoStack* Stack() const { return _stack; }

    virtual bool DoesModifyWorkspace() const { return true; }
    virtual void Dispose() {}

    // Returns true when this command merged its change into previousCommand
    // (an earlier command of the same group), which then stands for both.
    virtual bool CollapseInto(UndoCommand& previousCommand);

protected:
    // Performs the change in the direction the flags give.
    virtual void Apply() = 0;

    // Hands a scene object that the change took out of the scene to the undo
    // module (IUndo), which keeps it alive while the change may be undone.
    void Save(engine::GameObject& sceneObject) const;

private:
    friend class UndoStack;

    void ApplyInternal(UndoStack& stack);

    bool _applied = false;
    bool _isUndo = false;
    UndoStack* _stack = nullptr;
    Callback _callback;
    int _groupIndex = 0;
};

}  // namespace ql
