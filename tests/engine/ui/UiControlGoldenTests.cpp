/*
 * Drives real controls through simulated mouse and key input, then compares the rendered panel
 * with stored golden images. Each test builds a fresh form, adds its controls and runs a frame
 * before reading their bounds. Input is queued on the device and takes effect when the engine
 * steps. The state is asserted before each render, so a failed interaction stops the test ahead of
 * the image comparison.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/InputDevice.h"
#include "engine/ui/DropdownField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/TextField.h"
#include "tests/engine/ui/Golden.h"

namespace ql::engine {
namespace {

// The look of a form, as an app's sheet would give it.
constexpr const char* kFormSheet = R"(
    :root { background-color: #f2f2f7; padding: 12px; font-size: 14px; color: #1c1c1e; }
    .text-field { height: 32px; margin-bottom: 10px; }
    .text-field__input { flex-grow: 1; padding: 6px 8px; background-color: white; border-width: 1px;
                         border-color: #c7c7cc; border-radius: 6px; }
    .text-field__input:focus { border-color: #0a84ff; border-width: 2px; }
    .text-field__selection { background-color: rgba(10, 132, 255, 0.35); }
    .text-field__cursor { width: 2px; background-color: #0a84ff; }
    .dropdown { height: 32px; padding: 6px 8px; background-color: white; border-radius: 6px;
                border-width: 1px; border-color: #c7c7cc; }
    .dropdown-menu__box { background-color: white; border-width: 1px; border-color: #c7c7cc;
                          border-radius: 6px; padding: 4px 0; }
    .dropdown-menu__item { padding: 6px 10px; }
    .dropdown-menu__item--highlighted { background-color: #e5e5ea; }
    .dropdown-menu__item:checked { color: #0a84ff; }
)";

struct Form {
    Engine engine;
    // At scale 2, the 480 x 400 pixel screen set below is 240 x 200 panel units.
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize, 2}};
    InputDevice& input = InputDevice::Current();
    Form() {
        // The device is reached through Current() and outlives the form, so it is reset here and
        // in the destructor to keep one test's input out of the next.
        input.Reset();
        panel.SetScreenSize(480, 400);
        panel.visualTree()->AddStyleSheet(StyleSheet::Parse(kFormSheet));
    }
    ~Form() { input.Reset(); }
    // The fixed 0.02 second step keeps elapsed time the same on every run.
    void Frame() { engine.Step(0.02f); }
};

TEST(UiControlGoldenTests, FocusedTextFieldWithASelection) {
    Form f;
    auto field = std::make_shared<TextField>("name");
    field->SetValueWithoutNotify("Quillmar island");
    auto other = std::make_shared<TextField>("other");
    other->SetValueWithoutNotify("Not focused");
    f.panel.visualTree()->Add(field);
    f.panel.visualTree()->Add(other);
    f.Frame();
    // Click into it (all selected on release), then keep only "island":
    // End, then Shift+Left six times.
    const Rect r = field->worldBound();
    // Bounds are in panel units but the mouse takes screen pixels, hence the doubling: a left edge
    // at 12 gives x = (12 + 20) * 2 = 64.
    f.input.MoveMouse({(r.x + 20) * 2, (r.y + r.height / 2) * 2});
    f.input.PressMouse();
    f.input.ReleaseMouse();
    f.Frame();
    ASSERT_EQ(field->SelectedText(), "Quillmar island");
    f.input.PressKey(KeyCode::End);
    f.input.ReleaseKey(KeyCode::End);
    f.input.PressKey(KeyCode::LeftShift);
    // Shift stays down throughout, so the anchor holds at 15, the end of the text, while the caret
    // moves back to 9.
    for (int i = 0; i < 6; ++i) {
        f.input.PressKey(KeyCode::LeftArrow);
        f.input.ReleaseKey(KeyCode::LeftArrow);
    }
    f.input.ReleaseKey(KeyCode::LeftShift);
    f.Frame();
    f.Frame();
    ASSERT_EQ(field->SelectedText(), "island");
    test::ExpectMatchesGolden(f.panel.Render(), "text-field-selection");
}

TEST(UiControlGoldenTests, OpenDropdown) {
    Form f;
    auto dropdown = std::make_shared<DropdownField>("sort");
    dropdown->choices = {"Newest first", "Oldest first", "Most popular"};
    // The checked row differs from the one hovered later, so the image shows both styles
    // separately.
    dropdown->SetIndex(1);
    f.panel.visualTree()->Add(dropdown);
    f.Frame();
    const Rect r = dropdown->worldBound();
    f.input.MoveMouse({(r.x + 20) * 2, (r.y + r.height / 2) * 2});
    f.input.PressMouse();
    f.input.ReleaseMouse();
    f.Frame();
    ASSERT_TRUE(dropdown->isOpen());
    // The pointer over the last item highlights it.
    f.Frame();
    const Rect item = dropdown->menuItems()[2]->worldBound();
    // Only a move, with no press, so the menu stays open for the render.
    f.input.MoveMouse({(item.x + 30) * 2, (item.y + item.height / 2) * 2});
    f.Frame();
    f.Frame();
    ASSERT_EQ(dropdown->highlightedIndex(), 2);
    test::ExpectMatchesGolden(f.panel.Render(), "dropdown-open");
}

}  // namespace
}  // namespace ql::engine
