/*
 * Tests an undo stack that keeps applied commands in an undo list and undone ones in a redo list.
 * Do applies a command, and its flag decides whether the command opens a new group or joins the
 * current one; Undo and Redo then move a whole group at a time. A recording command writes its
 * applications and collapse questions into a shared log, so most tests compare that log with an
 * expected sequence. Disposal counters show when the stack gives a command up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Signal.h"
#include "core/undo/CommandApplied.h"
#include "core/undo/UndoCommand.h"
#include "core/undo/UndoStack.h"

namespace ql {
namespace {

using Log = std::vector<std::string>;

// Writes "<name>:do", ":undo" or ":redo" on each application, and counts
// its disposals. CollapseInto answers from `collapse`, recording whom it
// was asked about.
class Recorder : public UndoCommand {
public:
    Recorder(std::string name, Log& log) : _name(std::move(name)), _log(log) {}

    std::function<bool(const Recorder& previous)> collapse;
    int disposed = 0;
    const std::string& Name() const { return _name; }

    void Dispose() override { ++disposed; }

    // The question is logged before it is answered, so refusals show up too. An unset collapse
    // function counts as a refusal. The cast relies on these tests putting nothing but Recorders
    // on a stack.
    bool CollapseInto(UndoCommand& previousCommand) override {
        auto& previous = static_cast<Recorder&>(previousCommand);
        _log.push_back(_name + ":asks " + previous._name);
        return collapse && collapse(previous);
    }

protected:
    void Apply() override {
        // A "?" in the log would mean that Apply ran with none of the three flags set.
        const char* way = IsDo() ? "do" : IsUndo() ? "undo" : IsRedo() ? "redo" : "?";
        _log.push_back(_name + ":" + way);
    }

private:
    std::string _name;
    Log& _log;
};

class UndoStackTests : public ::testing::Test {
protected:
    std::shared_ptr<Recorder> Make(const std::string& name) { return std::make_shared<Recorder>(name, log); }

    // Declared before stack so that it is destroyed after it: commands still held by the stack
    // keep a reference to this log.
    Log log;
    UndoStack stack;
};

TEST_F(UndoStackTests, GroupIsUndoneInReverseAndRedoneInOriginalOrder) {
    auto a = Make("a");
    auto b = Make("b");
    stack.Do(a);
    // The flag true joins b to a's group. As a member of the same group, a is then asked whether b
    // can collapse into it; it is asked after b has been applied.
    stack.Do(b, true);
    EXPECT_EQ(a->GroupIndex(), b->GroupIndex());
    EXPECT_EQ(stack.CurrentGroupIndex(), a->GroupIndex());

    stack.Undo();
    EXPECT_EQ(stack.UndoCount(), 0);
    EXPECT_EQ(stack.RedoCount(), 2);
    // With the undo list empty there is no current group, which is reported as 0.
    EXPECT_EQ(stack.CurrentGroupIndex(), 0);

    stack.Redo();
    // The single Undo runs b before a, and the single Redo runs a before b, so dependent commands
    // are unwound and replayed in a valid order.
    EXPECT_EQ(log, (Log{"a:do", "b:do", "b:asks a", "b:undo", "a:undo", "a:redo", "b:redo"}));
    EXPECT_EQ(stack.CurrentGroupIndex(), a->GroupIndex());
    EXPECT_EQ(stack.UndoTop(), b);
    EXPECT_EQ(b->Stack(), &stack);
}

TEST_F(UndoStackTests, UndoStopsAtTheGroupBoundary) {
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    stack.Do(a);
    // Without the flag b opens a second group, and c then joins it. One Undo takes back c and b
    // and stops at a.
    stack.Do(b);
    stack.Do(c, true);
    stack.Undo();
    EXPECT_EQ(log, (Log{"a:do", "b:do", "c:do", "c:asks b", "c:undo", "b:undo"}));
    EXPECT_EQ(stack.UndoTop(), a);
    EXPECT_EQ(stack.CurrentGroupIndex(), a->GroupIndex());
    EXPECT_EQ(stack.RedoTop(), b) << "the group's first command is on top of the redo list";
}

TEST_F(UndoStackTests, ApplicationFlagsAlternateAfterTheFirstDo) {
    auto a = Make("a");
    stack.Do(a);
    stack.Undo();
    stack.Redo();
    stack.Undo();
    EXPECT_EQ(log, (Log{"a:do", "a:undo", "a:redo", "a:undo"}));
}

TEST_F(UndoStackTests, DoAfterUndoDisposesTheRedoList) {
    auto a = Make("a");
    stack.Do(a);
    stack.Undo();
    // A new command makes the undone ones unreachable, so a is disposed here and the redo list is
    // emptied.
    stack.Do(Make("b"));
    EXPECT_EQ(a->disposed, 1);
    EXPECT_EQ(stack.RedoCount(), 0);
    EXPECT_EQ(stack.UndoCount(), 1);
}

TEST_F(UndoStackTests, CollapsedCommandIsAppliedButNotAdded) {
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    // Accepts a but not b, so the search has to go past the top command to find a taker.
    c->collapse = [](const Recorder& previous) { return previous.Name() == "a"; };
    stack.Do(a);
    stack.Do(b, true);
    // The group goes through undo and redo first, which shows that redone commands can still be
    // collapsed into and are asked in the same order.
    stack.Undo();
    stack.Redo();
    log.clear();

    stack.Do(c, true);
    // Asked top-down within the group, stopping at the first that takes it.
    EXPECT_EQ(log, (Log{"c:do", "c:asks b", "c:asks a"}));
    // The count stays at 2 because c was applied and merged into a; b remains on top.
    EXPECT_EQ(stack.UndoCount(), 2);
    EXPECT_EQ(stack.UndoTop(), b);
    EXPECT_EQ(c->disposed, 0) << "a collapsed command is merged, not disposed";
}

TEST_F(UndoStackTests, OnlyCommandsOfTheSameGroupAreAskedToCollapse) {
    auto a = Make("a");
    auto b = Make("b");
    // This b would collapse into anything. The log has no "asks" entry because b opens its own
    // group and the question is never put.
    b->collapse = [](const Recorder&) { return true; };
    stack.Do(a);
    stack.Do(b);
    EXPECT_EQ(log, (Log{"a:do", "b:do"}));
    EXPECT_EQ(stack.UndoCount(), 2);
}

TEST_F(UndoStackTests, BeginGroupThenJoiningStartsANewGroup) {
    UndoStack other;
    auto a1 = Make("a1");
    auto a2 = Make("a2");
    auto b1 = Make("b1");
    auto b2 = Make("b2");
    stack.Do(a1);
    stack.BeginGroup();
    stack.Do(a2, true);
    other.Do(b1);
    other.Do(b2);
    // On stack, BeginGroup plus a joining Do gives the same index as a plain second Do on other.
    // The match also shows that group numbers are counted per stack.
    EXPECT_EQ(a2->GroupIndex(), b2->GroupIndex());
    EXPECT_NE(a1->GroupIndex(), a2->GroupIndex());
    stack.Undo();
    EXPECT_EQ(stack.UndoTop(), a1);
}

TEST_F(UndoStackTests, UndoAndRedoOnEmptyListsChangeNothing) {
    stack.Undo();
    stack.Redo();
    EXPECT_EQ(stack.CurrentGroupIndex(), 0);

    stack.Do(Make("a"));
    const int group = stack.CurrentGroupIndex();
    // Nothing has been undone, so this Redo finds an empty list and must leave the current group
    // as it is.
    stack.Redo();
    EXPECT_EQ(stack.CurrentGroupIndex(), group);
    stack.Undo();
    stack.Undo();
    EXPECT_EQ(stack.CurrentGroupIndex(), 0);
    EXPECT_EQ(log, (Log{"a:do", "a:undo"}));
}

TEST_F(UndoStackTests, EachApplicationCallsTheCallbackAndDispatchesOneSignal) {
    std::vector<UndoCommand*> signalled;
    SignalDelegate<CommandApplied> listener(
        [&signalled](const CommandApplied& applied) { signalled.push_back(applied.Command.get()); });
    // The listener is registered outside the stack and captures a local vector, so it has to be
    // removed before the test returns.
    Signal<>::AddListener(listener);

    auto a = Make("a");
    int callbacks = 0;
    // The callback stays with the command: it is handed over once here, yet runs for the do, the
    // undo and the redo, three times in all.
    stack.Do(a, false, [&](UndoCommand& cmd) {
        EXPECT_EQ(&cmd, a.get());
        ++callbacks;
    });
    stack.Undo();
    stack.Redo();
    Signal<>::RemoveListener(listener);

    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(signalled, (std::vector<UndoCommand*>{a.get(), a.get(), a.get()}));
}

TEST_F(UndoStackTests, ClearDisposesEveryCommandOnceAndResetsGroups) {
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    stack.Do(a);
    stack.Do(b);
    stack.Do(c);
    // Moves c to the redo list, so that Clear has to dispose commands from both lists, a and b
    // from one and c from the other.
    stack.Undo();
    stack.Clear();
    EXPECT_EQ(a->disposed + b->disposed + c->disposed, 3);
    EXPECT_EQ(c->disposed, 1);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.RedoCount(), 0);
    EXPECT_EQ(stack.CurrentGroupIndex(), 0);

    auto d = Make("d");
    stack.Do(d);
    EXPECT_EQ(d->GroupIndex(), 2) << "the group index restarts at 1, and Do starts a new group";

    stack.Dispose();
    EXPECT_EQ(d->disposed, 1);
}

TEST_F(UndoStackTests, RemovingTopsUndoAllAndHasAny) {
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    stack.Do(a);
    stack.Do(b);
    stack.Do(c);
    EXPECT_TRUE(
        stack.HasAny([](const UndoCommand& cmd) { return static_cast<const Recorder&>(cmd).Name() == "a"; }));
    // Recorder does not override DoesModifyWorkspace, so this checks the base class default of
    // true.
    EXPECT_FALSE(stack.HasAny([](const UndoCommand& cmd) { return !cmd.DoesModifyWorkspace(); }));

    stack.Undo();
    stack.RemoveTopRedo();
    EXPECT_EQ(c->disposed, 1);
    // The redo list is already empty after c was removed, so this call does nothing and the undo
    // list keeps its commands.
    stack.RemoveTopRedo();
    stack.RemoveTopUndo();
    EXPECT_EQ(b->disposed, 1);
    EXPECT_EQ(stack.UndoTop(), a);

    stack.Do(Make("d"));
    // UndoAll crosses group boundaries: a and d are in separate groups and both end up in the redo
    // list. They are undone, not disposed.
    stack.UndoAll();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.RedoCount(), 2);
    EXPECT_EQ(a->disposed, 0);
}

TEST(UndoStackLifetimeTests, DestroyingTheStackDisposesItsCommands) {
    Log log;
    auto a = std::make_shared<Recorder>("a", log);
    auto b = std::make_shared<Recorder>("b", log);
    {
        // The inner scope ends the stack's life with a in the undo list and b in the redo list.
        // The outer shared pointers keep both commands alive so their counters can be read.
        UndoStack stack;
        stack.Do(a);
        stack.Do(b);
        stack.Undo();
    }
    EXPECT_EQ(a->disposed, 1);
    EXPECT_EQ(b->disposed, 1);
}

}  // namespace
}  // namespace ql
