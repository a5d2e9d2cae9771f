/*
 * Drives the text field, toggle and scroll view directly from code, without a panel or input
 * events. Editing is checked by a table: each row sets up a fresh TextField, runs one edit and
 * compares text, value and both ends of the selection. The other tests follow what a table row
 * can't show, such as events, delayed commits and masks, and controls built from a template.
 * Positions in the text are byte offsets into UTF-8, while length limits count code points.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/ScrollView.h"
#include "engine/ui/TemplateContainer.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VisualTreeAsset.h"

namespace ql::engine {
namespace {

using Move = TextField::Move;

// Each case: a start (text, caret, other end of the selection), the edits,
// and the text, caret and selection end it leaves.
struct EditCase {
    const char* name;
    const char* start;
    // Byte offsets, the caret first. The caret may lie before or after the other end; when both
    // are equal nothing is selected.
    int cursor, select;
    std::function<void(TextField&)> edit;
    const char* text;
    int wantCursor, wantSelect;
    // Counted in code points, with -1 for no limit. This and multiline come last, so most rows can
    // leave them out.
    int maxLength = -1;
    bool multiline = false;
};

TEST(UiControlEditingTests, EditsOfTheTextAndTheSelection) {
    // Some rows turn on byte counts. In the one that snaps back, each character takes two bytes,
    // so 3 and 1 both fall inside one and move back to 2 and 0; the "-" then replaces the first
    // character. In the one that replaces at the limit of 4, removing two characters makes room
    // for two, so the Z is dropped. In many lines "\r" and "\n" each become a line break, which is
    // why "x\r\n" leaves two.
    const EditCase cases[] = {
        {"typing at the caret", "held", 2, 2, [](TextField& f) { f.ReplaceSelection("XY"); }, "heXYld", 4, 4},
        {"typing replaces the selection", "hello", 1, 4, [](TextField& f) { f.ReplaceSelection("a"); }, "hao",
         2, 2},
        {"selection given backwards", "hello", 4, 1, [](TextField& f) { f.ReplaceSelection(""); }, "ho", 1,
         1},
        {"backspace takes a whole code point", "h\xC3\xA9!", 3, 3, [](TextField& f) { f.DeleteBackward(); },
         "h!", 1, 1},
        {"backspace at the start", "ab", 0, 0, [](TextField& f) { f.DeleteBackward(); }, "ab", 0, 0},
        {"delete at the end", "ab", 2, 2, [](TextField& f) { f.DeleteForward(); }, "ab", 2, 2},
        {"delete removes the selection only", "abcd", 1, 3, [](TextField& f) { f.DeleteForward(); }, "ad", 1,
         1},
        {"left collapses to the start", "abcd", 3, 1, [](TextField& f) { f.MoveCursor(Move::Left, false); },
         "abcd", 1, 1},
        {"shift+right grows", "abcd", 1, 1,
         [](TextField& f) {
             // With true the caret moves alone, from 1 to 3, and the other end stays at 1.
             f.MoveCursor(Move::Right, true);
             f.MoveCursor(Move::Right, true);
         },
         "abcd", 3, 1},
        {"right over a 4-byte emoji", "a\xF0\x9F\x98\x80z", 1, 1,
         [](TextField& f) { f.MoveCursor(Move::Right, false); }, "a\xF0\x9F\x98\x80z", 5, 5},
        {"shift+home selects to the start", "abcd", 2, 2,
         [](TextField& f) { f.MoveCursor(Move::Home, true); }, "abcd", 0, 2},
        {"end", "abcd", 0, 0, [](TextField& f) { f.MoveCursor(Move::End, false); }, "abcd", 4, 4},
        {"select all then type", "abcd", 2, 2,
         [](TextField& f) {
             f.SelectAll();
             // The whole text is selected, so "z" replaces it and the caret lands after it, at 1.
             f.ReplaceSelection("z");
         },
         "z", 1, 1},
        {"a range inside a code point snaps back", "\xC3\xA9\xC3\xA9", 3, 1,
         [](TextField& f) { f.ReplaceSelection("-"); }, "-\xC3\xA9", 1, 1},
        {"line breaks dropped in one line", "ab", 1, 1, [](TextField& f) { f.ReplaceSelection("x\ny\r"); },
         "axyb", 3, 3},
        {"line breaks kept in many lines", "ab", 1, 1, [](TextField& f) { f.ReplaceSelection("x\r\n"); },
         "ax\n\nb", 4, 4, -1, true},
        {"home and end keep to the line", "one\ntwo", 5, 5,
         [](TextField& f) {
             // From 5, inside "two", Home stops at 4, just after the line break, not at 0. End
             // with true then moves the caret to 7 and leaves the other end at 4.
             f.MoveCursor(Move::Home, false);
             f.MoveCursor(Move::End, true);
         },
         "one\ntwo", 7, 4, -1, true},
        {"typing past the limit is dropped", "abc", 3, 3, [](TextField& f) { f.ReplaceSelection("defg"); },
         "abcd", 4, 4, 4},
        {"the limit counts code points", "\xC3\xA9\xC3\xA9", 4, 4,
         [](TextField& f) { f.ReplaceSelection("xy"); }, "\xC3\xA9\xC3\xA9x", 5, 5, 3},
        {"at the limit a selection can be replaced", "abcd", 0, 2,
         [](TextField& f) { f.ReplaceSelection("XYZ"); }, "XYcd", 2, 2, 4},
    };
    for (const auto& c : cases) {
        TextField f;
        // The settings go in before the text, so that the start text and the edit both meet them,
        // and the text before the range, whose offsets point into it.
        f.maxLength = c.maxLength;
        f.multiline = c.multiline;
        f.SetValueWithoutNotify(c.start);
        f.SelectRange(c.cursor, c.select);
        c.edit(f);
        EXPECT_EQ(f.text(), c.text) << c.name;
        EXPECT_EQ(f.value(), c.text) << c.name;  // not delayed: every edit is the value
        EXPECT_EQ(f.cursorIndex(), c.wantCursor) << c.name;
        EXPECT_EQ(f.selectIndex(), c.wantSelect) << c.name;
    }
}

TEST(UiControlEditingTests, ValueChangesDelayingPasswordsAndReadOnly) {
    TextField f;
    std::vector<std::string> changes;
    // Records each event as "old>new", so one comparison checks the number of events, their order
    // and both values.
    f.RegisterCallback<ChangeEvent<std::string>>(
        [&](const ChangeEvent<std::string>& e) { changes.push_back(e.previousValue + ">" + e.newValue); });
    // The field starts empty, so the first entry has nothing before the ">".
    f.ReplaceSelection("ab");
    f.DeleteBackward();
    f.MoveCursor(Move::Home, false);  // no change: no event
    EXPECT_EQ(changes, (std::vector<std::string>{">ab", "ab>a"}));

    // Delayed: edits stay in the text until committed.
    changes.clear();
    f.isDelayed = true;
    // Home left the caret at 0; without this move the text would become "bca".
    f.SelectTextEnd();
    f.ReplaceSelection("bc");
    EXPECT_EQ(f.text(), "abc");
    EXPECT_EQ(f.value(), "a");
    EXPECT_TRUE(changes.empty());
    f.Commit();
    // The first commit made text and value equal, so this one has nothing to send and the list
    // keeps a single entry.
    f.Commit();
    EXPECT_EQ(f.value(), "abc");
    EXPECT_EQ(changes, (std::vector<std::string>{"a>abc"}));

    // Written from code: the text follows and the caret stays inside it.
    f.SelectTextEnd();
    // The caret stood at 3, past the end of the new text, and is pulled back to 1.
    f.SetValueWithoutNotify("x");
    EXPECT_EQ(f.text(), "x");
    EXPECT_EQ(f.cursorIndex(), 1);

    // A password shows one mask per code point and keeps the real text.
    TextField p(-1, false, true, U'\u2022');
    // Five bytes but four code points, so four masks are expected, each of them three bytes long
    // in UTF-8.
    p.ReplaceSelection("p\xC3\xA4ss");
    EXPECT_EQ(p.value(), "p\xC3\xA4ss");
    EXPECT_EQ(p.textInputElement()->text(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");

    // Read-only: moving and selecting, but no edit.
    TextField r;
    r.SetValueWithoutNotify("fixed");
    r.isReadOnly = true;
    // Selecting everything first gives each of the three edits something to remove, so an edit
    // that got through would change both the value and the selection.
    r.SelectAll();
    r.ReplaceSelection("x");
    r.DeleteBackward();
    r.DeleteForward();
    EXPECT_EQ(r.value(), "fixed");
    EXPECT_EQ(r.SelectedText(), "fixed");

    // A value longer than the limit written from code is cut.
    TextField l(3, false, false, U'*');
    // The first constructor argument is the limit, here 3, so just "abc" is kept.
    l.SetValue("abcdef");
    EXPECT_EQ(l.value(), "abc");
}

TEST(UiControlEditingTests, TogglesAndScrollViewsFromTemplates) {
    // Covers the way from attribute text to typed state: a boolean, enum names in lower case and a
    // number out of range.
    auto asset = VisualTreeAsset::Parse(R"(<Template>
  <Toggle name="notify" text="Notify me" value="true" />
  <ScrollView name="list" mode="horizontal" touch-scroll-type="elastic" elasticity="-1">
    <Label name="cell" text="a" />
  </ScrollView>
</Template>)",
                                        "controls");
    // The message is built just when the check fails, and then there is at least one error, so
    // reading the first is valid.
    ASSERT_TRUE(asset->Errors().empty()) << asset->Errors()[0].message;
    auto root = asset->Instantiate();
    auto* toggle = root->Q<Toggle>("notify");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->value());
    // The value set in the template must also reach the pseudo-state, with no click involved.
    EXPECT_TRUE(HasAll(toggle->pseudoStates(), PseudoStates::Checked));
    EXPECT_EQ(toggle->text(), "Notify me");
    auto* list = root->Q<ScrollView>("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mode(), ScrollViewMode::Horizontal);
    EXPECT_EQ(list->touchScrollBehavior, ScrollView::TouchScrollBehavior::Elastic);
    EXPECT_EQ(list->elasticity(), 0);  // never below zero
    // Children land in the content container.
    EXPECT_EQ(root->Q("cell")->hierarchyParent(), list->contentContainer());
}

}  // namespace
}  // namespace ql::engine
