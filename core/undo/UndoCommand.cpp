/*
 * Runs one step of a command, then turns it round for the next.
 */
#include "core/undo/UndoCommand.h"

#include "core/Signal.h"
#include "core/modules/Module.h"
#include "core/undo/CommandApplied.h"
#include "core/undo/IUndo.h"

namespace ql {

bool UndoCommand::CollapseInto(UndoCommand&) {
    return false;
}

void UndoCommand::Save(engine::GameObject& sceneObject) const {
    Module<>::Get<IUndo>()->Save(sceneObject);
}

void UndoCommand::ApplyInternal(UndoStack& stack) {
    _stack = &stack;
    Apply();
    if (_callback)
        _callback(*this);
    Signal<>::Dispatch(CommandApplied{shared_from_this()});
    // Flipped last, so Apply and the callback still see the direction being taken; successive
    // calls go do, undo, redo, undo.
    _applied = true;
    _isUndo = !_isUndo;
}

}  // namespace ql
