/*
 * Keeps applied commands in one list and undone ones in another, newest or next at the back, and
 * moves whole groups between them. Commands of a group share an index and lie side by side, so a
 * group ends where the index changes.
 */
#include "core/undo/UndoStack.h"

#include <exception>
#include <utility>

#include "engine/Debug.h"

namespace ql {

UndoStack::~UndoStack() {
    try {
        Clear();
    } catch (...) {
        // An exception leaving a destructor would end the program, so one thrown by a command's
        // Dispose is logged instead.
        engine::Debug::LogException(std::current_exception());
    }
}

void UndoStack::Do(Command cmd, bool group, UndoCommand::Callback callback) {
    if (!group)
        ++_groupIndex;
    cmd->_callback = std::move(callback);
    cmd->_groupIndex = _groupIndex;
    // Applied before either list changes: if Apply throws, the command is not recorded and the
    // redo list stays.
    cmd->ApplyInternal(*this);

    // Offers the command to its own group only, newest first. The first one that absorbs it ends
    // the call, and the command is not pushed.
    for (auto it = _undo.rbegin(); it != _undo.rend() && (*it)->_groupIndex == cmd->_groupIndex; ++it) {
        if (cmd->CollapseInto(**it))
            return;
    }
    _undo.push_back(std::move(cmd));
    ClearRedo();
    _currentGroupIndex = _groupIndex;
}

void UndoStack::Undo() {
    if (_undo.empty())
        return;
    const int group = _undo.back()->_groupIndex;
    // With groups 2, 3, 3 this undoes both 3s, the later one first, and leaves 2 current. The
    // reversal puts the group's first command at the back of _redo, so Redo replays the original
    // order.
    while (!_undo.empty() && _undo.back()->_groupIndex == group) {
        Command cmd = std::move(_undo.back());
        _undo.pop_back();
        cmd->ApplyInternal(*this);
        _redo.push_back(std::move(cmd));
    }
    _currentGroupIndex = _undo.empty() ? 0 : _undo.back()->_groupIndex;
}

void UndoStack::Redo() {
    if (_redo.empty())
        return;
    const int group = _redo.back()->_groupIndex;
    while (!_redo.empty() && _redo.back()->_groupIndex == group) {
        Command cmd = std::move(_redo.back());
        _redo.pop_back();
        cmd->ApplyInternal(*this);
        _undo.push_back(std::move(cmd));
    }
    _currentGroupIndex = group;
}

void UndoStack::UndoAll() {
    while (!_undo.empty())
        Undo();
}

bool UndoStack::HasAny(const std::function<bool(const UndoCommand&)>& condition) const {
    for (const auto& cmd : _undo) {
        if (condition(*cmd))
            return true;
    }
    return false;
}

void UndoStack::DisposeAll(std::vector<Command>& commands) {
    // Taken out first, so a Dispose that looks at the stack sees it empty.
    std::vector<Command> taken;
    taken.swap(commands);
    for (auto& cmd : taken)
        cmd->Dispose();
}

void UndoStack::ClearRedo() {
    DisposeAll(_redo);
}

// Drops a single command, not its group, and disposes it without undoing its change.
void UndoStack::RemoveTopUndo() {
    if (_undo.empty())
        return;
    Command cmd = std::move(_undo.back());
    _undo.pop_back();
    cmd->Dispose();
}

void UndoStack::RemoveTopRedo() {
    if (_redo.empty())
        return;
    Command cmd = std::move(_redo.back());
    _redo.pop_back();
    cmd->Dispose();
}

void UndoStack::Clear() {
    DisposeAll(_undo);
    DisposeAll(_redo);
    // Back to the initial values: the next ungrouped Do gets index 2, and 0 means no current
    // group.
    _groupIndex = 1;
    _currentGroupIndex = 0;
}

}  // namespace ql
