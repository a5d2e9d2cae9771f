#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/undo/UndoCommand.h"

namespace ql {

// Applies commands and undoes and redoes them by group. Do with group false
// starts a new group; with group true the command joins the current one
// (BeginGroup starts a new one for it). Undo and Redo work on a whole group.
// There is no limit on commands or groups.
//
// Lifetime: the stack holds the commands it applied until they are undone
// and replaced, cleared or removed, and disposes each once when it lets it
// go; destroying the stack clears it. Main thread only; a command's Apply
// must not change the stack that applies it.
class UndoStack {
public:
    using Command = std::shared_ptr<UndoCommand>;

    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    ~UndoStack();

    void Do(Command cmd, bool group = false, UndoCommand::Callback callback = {});
    void Undo();
    void Redo();
    void UndoAll();

    void BeginGroup() { ++_groupIndex; }

    int UndoCount() const { return static_cast<int>(_undo.size()); }
    int RedoCount() const { return static_cast<int>(_redo.size()); }
    bool IsEmpty() const { return _undo.empty(); }
    Command UndoTop() const { return _undo.empty() ? nullptr : _undo.back(); }
    Command RedoTop() const { return _redo.empty() ? nullptr : _redo.back(); }

    bool HasAny(const std::function<bool(const UndoCommand&)>& condition) const;

    int CurrentGroupIndex() const { return _currentGroupIndex; }

    void ClearRedo();
    void RemoveTopUndo();
    void RemoveTopRedo();
    void Clear();
    void Dispose() { Clear(); }

private:
    static void DisposeAll(std::vector<Command>& commands);

    std::vector<Command> _undo;
    std::vector<Command> _redo;
    int _groupIndex = 1;
    int _currentGroupIndex = 0;
};

}  // namespace ql
