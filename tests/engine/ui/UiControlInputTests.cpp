#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/InputDevice.h"
#include "engine/ui/DropdownField.h"
#include "engine/ui/FocusController.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SliderInt.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/text/TextLayout.h"
#include "tests/engine/ui/BoxFont.h"

namespace ql::engine {
namespace {

const std::string& BoxFamily() {
    static const std::string family = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("ql-box-font-c-" + std::to_string(::getpid()) + ".ttf");
        test::WriteBoxFont(path);
        const bool ok = TextLayout::RegisterFontFamily("Boxes", path.string());
        std::filesystem::remove(path);
        return ok ? std::string("Boxes") : std::string();
    }();
    return family;
}

// A 400 x 300 panel at scale 1 (screen pixels are panel units) driven by the
// engine's input device, one frame per step; text in the box font, 10 units
// a character.
struct Screen {
    Engine engine;
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize, 1}};
    InputDevice& input = InputDevice::Current();

    explicit Screen(std::string_view css = {}) {
        input.Reset();
        panel.SetScreenSize(400, 300);
        auto sheet = StyleSheet::Parse(std::string(":root { font-family: \"") + BoxFamily() +
                                       "\"; font-size: 10px; } " + std::string(css));
        EXPECT_TRUE(sheet->Errors().empty()) << sheet->Errors()[0].message;
        panel.visualTree()->AddStyleSheet(sheet);
    }
    ~Screen() { input.Reset(); }
    template <class T>
    T& Add(std::shared_ptr<T> e) {
        panel.visualTree()->Add(e);
        return *e;
    }
    void Frame() { engine.Step(0.02f); }
    void Settle() {
        Frame();
        Frame();
    }
    // The centre of an element, or a point relative to its top-left.
    static Vector2 Centre(const VisualElement& e) {
        const Rect r = e.worldBound();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    static Vector2 At(const VisualElement& e, float x, float y) {
        const Rect r = e.worldBound();
        return {r.x + x, r.y + y};
    }
    void Click(Vector2 p, MouseButton button = MouseButton::LeftMouse) {
        input.MoveMouse(p);
        input.PressMouse(button);
        input.ReleaseMouse(button);
        Frame();
    }
    void Drag(Vector2 from, Vector2 to) {
        input.MoveMouse(from);
        input.PressMouse();
        Frame();
        input.MoveMouse(to);
        Frame();
        input.ReleaseMouse();
        Frame();
    }
    void Key(KeyCode key, char32_t character = 0) {
        input.PressKey(key, character);
        input.ReleaseKey(key);
        Frame();
    }
    void ShiftKey(KeyCode key) {
        input.PressKey(KeyCode::LeftShift);
        input.PressKey(key);
        input.ReleaseKey(key);
        input.ReleaseKey(KeyCode::LeftShift);
        Frame();
    }
    void Type(std::string text) {
        input.TypeText(std::move(text));
        Frame();
    }
    VisualElement* Focused() { return panel.focusController().focusedElement(); }
};

// ---- button ----

TEST(UiControlInputTests, ButtonClicksOnlyOnAReleaseOverIt) {
    struct Case {
        const char* name;
        std::function<void(Screen&, Button&, Button&)> act;
        int clicks;
    };
    const Case cases[] = {
        {"press and release over it", [](Screen& s, Button& b, Button&) { s.Click(Screen::Centre(b)); }, 1},
        {"a tap of a finger",
         [](Screen& s, Button& b, Button&) {
             s.input.BeginTouch(0, Screen::Centre(b));
             s.Frame();
             s.input.EndTouch(0);
             s.Frame();
         },
         1},
        {"released elsewhere",
         [](Screen& s, Button& b, Button& other) { s.Drag(Screen::Centre(b), Screen::Centre(other)); }, 0},
        {"dragged off and back",
         [](Screen& s, Button& b, Button& other) {
             s.input.MoveMouse(Screen::Centre(b));
             s.input.PressMouse();
             s.Frame();
             s.input.MoveMouse(Screen::Centre(other));
             s.Frame();
             s.input.MoveMouse(Screen::Centre(b));
             s.input.ReleaseMouse();
             s.Frame();
         },
         1},
        {"the right button",
         [](Screen& s, Button& b, Button&) { s.Click(Screen::Centre(b), MouseButton::RightMouse); }, 0},
        {"disabled",
         [](Screen& s, Button& b, Button&) {
             b.SetEnabled(false);
             s.Frame();
             s.Click(Screen::Centre(b));
         },
         0},
        {"Return while focused",
         [](Screen& s, Button& b, Button&) {
             b.Focus();
             s.Key(KeyCode::Return);
         },
         1},
        {"Return while another is focused",
         [](Screen& s, Button&, Button& other) {
             other.Focus();
             s.Key(KeyCode::Return);
         },
         0},
    };
    for (const auto& c : cases) {
        Screen s("Button { width: 100px; height: 30px; margin: 5px; }");
        auto& button = s.Add(std::make_shared<Button>("ok"));
        auto& other = s.Add(std::make_shared<Button>("other"));
        int clicks = 0;
        button.clicked = [&] { ++clicks; };
        s.Settle();
        c.act(s, button, other);
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

// ---- text field ----

struct FieldScreen : Screen {
    TextField& field;
    std::vector<std::string> changes;
    FieldScreen()
        : Screen(
              ".text-field { width: 200px; height: 20px; margin: 10px; } "
              ".text-field__input { flex-grow: 1; padding: 2px 4px; }"),
          field(Add(std::make_shared<TextField>("name"))) {
        field.RegisterCallback<ChangeEvent<std::string>>(
            [this](const ChangeEvent<std::string>& e) { changes.push_back(e.newValue); });
        field.SetValueWithoutNotify("hello");
        Settle();
    }
    // The point over the caret position `index` (box font: 10 units each).
    Vector2 Caret(int index) const {
        const Rect r = field.textInputElement()->worldBound();
        return {r.x + static_cast<float>(index) * 10 + 1, r.y + r.height / 2};
    }
};

TEST(UiControlInputTests, TextFieldClickTypeAndSelect) {
    FieldScreen s;
    s.field.selectAllOnMouseUp = false;
    s.Click(s.Caret(2));
    // The field hands the focus to its inner input.
    EXPECT_EQ(s.Focused(), s.field.textInput());
    EXPECT_TRUE(HasAll(s.field.textInput()->pseudoStates(), PseudoStates::Focus));
    EXPECT_EQ(s.field.cursorIndex(), 2);
    EXPECT_FALSE(s.field.HasSelection());

    int navigations = 0;
    s.panel.visualTree()->RegisterCallback<NavigationMoveEvent>(
        [&](const NavigationMoveEvent&) { ++navigations; });
    s.Type("XY");
    EXPECT_EQ(s.field.value(), "heXYllo");
    EXPECT_EQ(s.changes, (std::vector<std::string>{"heXYllo"}));  // one event per typed text
    s.ShiftKey(KeyCode::LeftArrow);
    s.ShiftKey(KeyCode::LeftArrow);
    EXPECT_EQ(s.field.SelectedText(), "XY");
    EXPECT_EQ(navigations, 0);  // the arrows moved the caret, not the focus
    s.Key(KeyCode::Backspace);
    EXPECT_EQ(s.field.value(), "hello");
    s.Key(KeyCode::End);
    s.Key(KeyCode::Delete);  // at the end: nothing
    s.Key(KeyCode::Backspace);
    EXPECT_EQ(s.field.value(), "hell");

    // A drag selects from the press to the release, shown as a band.
    s.Drag(s.Caret(1), s.Caret(3));
    EXPECT_EQ(s.field.cursorIndex(), 3);
    EXPECT_EQ(s.field.selectIndex(), 1);
    s.Frame();
    const VisualElement* band = s.field.Q("selection");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->resolvedStyle().display, DisplayStyle::Flex);
    EXPECT_EQ(band->layout().width, 20);
    // Ctrl+A selects all; typing replaces it.
    s.input.PressKey(KeyCode::LeftControl);
    s.Key(KeyCode::A, U'a');
    s.input.ReleaseKey(KeyCode::LeftControl);
    EXPECT_EQ(s.field.SelectedText(), "hell");
    s.Type("new");
    EXPECT_EQ(s.field.value(), "new");
}

TEST(UiControlInputTests, TextFieldFocusSelectionRules) {
    // A click that focuses selects all on release (unless told not to); a
    // click on a focused field places the caret; a drag never selects all.
    FieldScreen s;
    s.Click(s.Caret(2));
    EXPECT_EQ(s.field.SelectedText(), "hello");
    s.Click(s.Caret(1));
    EXPECT_EQ(s.field.cursorIndex(), 1);
    EXPECT_FALSE(s.field.HasSelection());

    // Focus by keyboard selects all unless told not to.
    auto& second = s.Add(std::make_shared<TextField>("second"));
    second.SetValueWithoutNotify("abc");
    s.Settle();
    s.Key(KeyCode::Tab);
    ASSERT_EQ(s.Focused(), second.textInput());
    EXPECT_EQ(second.SelectedText(), "abc");
    second.selectAllOnFocus = false;
    s.ShiftKey(KeyCode::Tab);
    ASSERT_EQ(s.Focused(), s.field.textInput());
    s.Key(KeyCode::Tab);
    ASSERT_EQ(s.Focused(), second.textInput());
    EXPECT_FALSE(second.HasSelection());

    // A field that takes the focus itself edits the same way.
    second.delegatesFocus = false;
    s.panel.focusController().SwitchFocus(nullptr);
    second.Focus();
    s.Frame();
    ASSERT_EQ(s.Focused(), &second);
    s.Key(KeyCode::End);
    s.Type("d");
    EXPECT_EQ(second.value(), "abcd");
}

TEST(UiControlInputTests, TextFieldLimitSubmitAndDelay) {
    FieldScreen s;
    s.field.maxLength = 7;
    s.field.isDelayed = true;
    std::vector<KeyCode> keysSeen;
    s.field.RegisterCallback<KeyDownEvent>([&](const KeyDownEvent& e) { keysSeen.push_back(e.keyCode); });
    s.field.Focus();
    s.Frame();
    s.Key(KeyCode::End);
    s.Type("-world");  // two fit
    EXPECT_EQ(s.field.text(), "hello-w");
    EXPECT_EQ(s.field.value(), "hello");  // delayed
    EXPECT_TRUE(s.changes.empty());
    // Control characters typed are not text.
    s.Type("\x03\x1b");
    EXPECT_EQ(s.field.text(), "hello-w");

    // Return submits: the value is taken and the key goes on to listeners.
    s.Key(KeyCode::Return);
    EXPECT_EQ(s.field.value(), "hello-w");
    EXPECT_EQ(s.changes, (std::vector<std::string>{"hello-w"}));
    EXPECT_NE(std::find(keysSeen.begin(), keysSeen.end(), KeyCode::Return), keysSeen.end());

    // Leaving the field takes the value too.
    s.Key(KeyCode::Backspace);
    EXPECT_EQ(s.field.value(), "hello-w");
    s.panel.focusController().SwitchFocus(nullptr);
    s.Frame();
    EXPECT_EQ(s.field.value(), "hello-");
    EXPECT_EQ(s.field.Q("cursor")->resolvedStyle().display, DisplayStyle::None);

    // Unfocused, typing goes nowhere near the field.
    s.Type("zzz");
    EXPECT_EQ(s.field.value(), "hello-");

    // A multi-line field takes Return as a line break.
    s.field.multiline = true;
    s.field.isDelayed = false;
    s.field.maxLength = -1;
    s.field.Focus();
    s.Frame();
    s.Key(KeyCode::End);
    s.Key(KeyCode::Return);
    EXPECT_EQ(s.field.value(), "hello-\n");
}

// ---- slider ----

struct SliderScreen : Screen {
    SliderInt& slider;
    std::vector<int> changes;
    SliderScreen()
        : Screen(
              ".slider { width: 220px; height: 20px; margin: 10px; padding: 0 10px; } "
              ".slider__tracker { flex-grow: 1; } .slider__dragger { width: 10px; height: 20px; }"),
          slider(Add(std::make_shared<SliderInt>("volume"))) {
        slider.SetRange(0, 20);
        slider.RegisterCallback<ChangeEvent<int>>(
            [this](const ChangeEvent<int>& e) { changes.push_back(e.newValue); });
        Settle();
    }
    Vector2 Track(float share) const {
        const Rect r = slider.tracker()->worldBound();
        return {r.x + r.width * share, r.y + r.height / 2};
    }
};

TEST(UiControlInputTests, SliderFollowsPressesAndDrags) {
    SliderScreen s;
    ASSERT_EQ(s.slider.tracker()->layout().width, 200);
    s.Click(s.Track(0.25f));
    EXPECT_EQ(s.slider.value(), 5);
    // Dragging with the pointer captured: beyond the ends it stays at them.
    s.input.MoveMouse(s.Track(0.5f));
    s.input.PressMouse();
    s.Frame();
    EXPECT_EQ(s.slider.value(), 10);
    s.input.MoveMouse({399, 299});
    s.Frame();
    EXPECT_EQ(s.slider.value(), 20);
    s.input.MoveMouse({0, 0});
    s.Frame();
    EXPECT_EQ(s.slider.value(), 0);
    s.input.MoveMouse(s.Track(0.66f));  // 13.2: nearest step
    s.Frame();
    EXPECT_EQ(s.slider.value(), 13);
    s.input.ReleaseMouse();
    s.Frame();
    s.input.MoveMouse(s.Track(0.9f));  // released: no more drag
    s.Frame();
    EXPECT_EQ(s.slider.value(), 13);
    EXPECT_EQ(s.changes, (std::vector<int>{5, 10, 20, 0, 13}));
    // The dragger is drawn at the value's share of the tracker.
    s.Frame();
    EXPECT_NEAR(s.slider.dragger()->layout().x, 200 * 13 / 20.0f, 1e-3);
}

TEST(UiControlInputTests, SliderKeys) {
    SliderScreen s;
    s.slider.pageSize = 5;
    s.slider.SetValueWithoutNotify(18);
    s.slider.Focus();
    s.Frame();
    const std::pair<KeyCode, int> steps[] = {
        {KeyCode::RightArrow, 19}, {KeyCode::UpArrow, 20},
        {KeyCode::RightArrow, 20},  // at the end: no change
        {KeyCode::PageDown, 15},   {KeyCode::LeftArrow, 14},
        {KeyCode::Home, 0},        {KeyCode::DownArrow, 0},
        {KeyCode::PageUp, 5},      {KeyCode::End, 20},
    };
    for (const auto& [key, want] : steps) {
        s.Key(key);
        EXPECT_EQ(s.slider.value(), want) << static_cast<int>(key);
    }
    EXPECT_EQ(s.changes, (std::vector<int>{19, 20, 15, 14, 0, 5, 20}));
    EXPECT_EQ(s.Focused(), &s.slider);  // the arrows did not move the focus

    // A narrower range clamps the value (with a change); ends may be set alone.
    s.slider.SetHighValue(12);
    EXPECT_EQ(s.slider.value(), 12);
    s.slider.SetLowValue(15);  // past the high end: it follows
    EXPECT_EQ(s.slider.lowValue(), 15);
    EXPECT_EQ(s.slider.highValue(), 15);
    EXPECT_EQ(s.slider.value(), 15);
    EXPECT_EQ(s.changes, (std::vector<int>{19, 20, 15, 14, 0, 5, 20, 12, 15}));
}

// ---- toggle ----

TEST(UiControlInputTests, ToggleFlipsAndShowsChecked) {
    Screen s(".toggle { width: 100px; height: 20px; } .toggle__input { width: 20px; height: 20px; }");
    auto& toggle = s.Add(std::make_shared<Toggle>("notify"));
    std::vector<std::string> changes;
    toggle.RegisterCallback<ChangeEvent<bool>>([&](const ChangeEvent<bool>& e) {
        changes.push_back(std::to_string(e.previousValue) + ">" + std::to_string(e.newValue));
    });
    s.Settle();
    s.Click(Screen::Centre(toggle));
    EXPECT_TRUE(toggle.value());
    EXPECT_TRUE(HasAll(toggle.pseudoStates(), PseudoStates::Checked));
    s.Key(KeyCode::Space);  // focused by the click
    EXPECT_FALSE(toggle.value());
    s.Key(KeyCode::Return);
    EXPECT_TRUE(toggle.value());
    EXPECT_EQ(changes, (std::vector<std::string>{"0>1", "1>0", "0>1"}));

    // Written without notification: the state follows, no event.
    toggle.SetValueWithoutNotify(false);
    EXPECT_FALSE(HasAll(toggle.pseudoStates(), PseudoStates::Checked));
    toggle.SetEnabled(false);
    s.Frame();
    s.Click(Screen::Centre(toggle));
    EXPECT_FALSE(toggle.value());
    EXPECT_EQ(changes.size(), 3u);
}

// ---- dropdown ----

struct DropdownScreen : Screen {
    DropdownField& dropdown;
    std::vector<std::string> changes;
    DropdownScreen()
        : Screen(
              ".dropdown { width: 120px; height: 20px; margin: 10px; } "
              ".dropdown-menu__item { height: 20px; }"),
          dropdown(Add(std::make_shared<DropdownField>("sort"))) {
        dropdown.choices = {"Newest", "Oldest", "Popular"};
        dropdown.SetIndex(1);
        dropdown.RegisterCallback<ChangeEvent<std::string>>(
            [this](const ChangeEvent<std::string>& e) { changes.push_back(e.newValue); });
        Settle();
    }
};

TEST(UiControlInputTests, DropdownOpensItsMenuAndChooses) {
    DropdownScreen s;
    s.Click(Screen::Centre(s.dropdown));
    ASSERT_TRUE(s.dropdown.isOpen());
    s.Frame();
    // The menu is the root's last child, covering it, the box under the field.
    const auto& top = s.panel.visualTree()->HierarchyChildren().back();
    EXPECT_EQ(top.get(), s.dropdown.menuElement());
    EXPECT_TRUE(top->ClassListContains(DropdownField::menuUssClassName));
    EXPECT_EQ(top->layout(), s.panel.visualTree()->layout());
    ASSERT_EQ(s.dropdown.menuItems().size(), 3u);
    const VisualElement* oldest = s.dropdown.menuItems()[1];
    EXPECT_TRUE(HasAll(oldest->pseudoStates(), PseudoStates::Checked));
    EXPECT_EQ(s.dropdown.menuItems()[0]->worldBound().y, s.dropdown.worldBound().y + 20);

    s.Click(Screen::Centre(*s.dropdown.menuItems()[2]));
    EXPECT_FALSE(s.dropdown.isOpen());
    EXPECT_EQ(s.dropdown.value(), "Popular");
    EXPECT_EQ(s.changes, std::vector<std::string>{"Popular"});
    s.Frame();
    EXPECT_EQ(s.panel.visualTree()->Q("dropdown-menu"), nullptr);

    // A press outside the box closes without a change.
    s.Click(Screen::Centre(s.dropdown));
    ASSERT_TRUE(s.dropdown.isOpen());
    s.Frame();
    s.Click({390, 290});
    EXPECT_FALSE(s.dropdown.isOpen());
    EXPECT_EQ(s.changes.size(), 1u);
}

TEST(UiControlInputTests, DropdownOpensOnAPointerDownSentAgain) {
    // A wrapper may hold the press back (the dropdown disabled meanwhile)
    // and send the saved pointer-down later: that one opens the menu.
    DropdownScreen s;
    s.dropdown.SetEnabled(false);
    s.Frame();
    s.Click(Screen::Centre(s.dropdown));
    EXPECT_FALSE(s.dropdown.isOpen());
    s.dropdown.SetEnabled(true);
    auto saved = PointerDownEvent::GetPooled(&s.dropdown);
    saved->button = 0;
    saved->position = Screen::Centre(s.dropdown);
    s.dropdown.SendEvent(*saved);
    EXPECT_TRUE(s.dropdown.isOpen());
    // The backdrop a wrapper adds goes into the open menu, found by its class
    // among the root's children; pressing it may close the menu.
    VisualElement* menu = nullptr;
    for (const auto& c : s.panel.visualTree()->HierarchyChildren())
        if (c->ClassListContains(DropdownField::menuUssClassName))
            menu = c.get();
    ASSERT_EQ(menu, s.dropdown.menuElement());
    menu->RemoveFromHierarchy();
    s.Frame();
    s.Click(Screen::Centre(s.dropdown));  // opens again
    EXPECT_TRUE(s.dropdown.isOpen());
    EXPECT_NE(s.dropdown.menuElement(), menu);
}

TEST(UiControlInputTests, DropdownKeysAndRefusals) {
    DropdownScreen s;
    s.dropdown.Focus();
    s.Frame();
    s.Key(KeyCode::Space);
    ASSERT_TRUE(s.dropdown.isOpen());
    EXPECT_EQ(s.dropdown.highlightedIndex(), 1);  // the current choice
    s.Key(KeyCode::DownArrow);
    s.Key(KeyCode::DownArrow);  // stays on the last
    EXPECT_EQ(s.dropdown.highlightedIndex(), 2);
    s.Key(KeyCode::UpArrow);
    s.Key(KeyCode::Return);
    EXPECT_FALSE(s.dropdown.isOpen());
    EXPECT_TRUE(s.changes.empty());  // chose the current one again
    s.Key(KeyCode::Return);          // submit opens as well
    ASSERT_TRUE(s.dropdown.isOpen());
    s.Key(KeyCode::Escape);
    EXPECT_FALSE(s.dropdown.isOpen());

    // Disabled: no menu. Removed while open: the menu goes with it.
    s.dropdown.SetEnabled(false);
    s.Frame();
    s.Click(Screen::Centre(s.dropdown));
    EXPECT_FALSE(s.dropdown.isOpen());
    s.dropdown.SetEnabled(true);
    s.Frame();
    s.Click(Screen::Centre(s.dropdown));
    ASSERT_TRUE(s.dropdown.isOpen());
    const auto keep = s.dropdown.shared_from_this();
    s.dropdown.RemoveFromHierarchy();
    EXPECT_FALSE(s.dropdown.isOpen());
    EXPECT_EQ(s.panel.visualTree()->Q("dropdown-menu"), nullptr);
}

// ---- scroll view ----

struct ScrollScreen : Screen {
    ScrollView& view;
    Button* button = nullptr;
    int clicks = 0;
    explicit ScrollScreen(ScrollView::TouchScrollBehavior behavior)
        : Screen(".scroll-view { width: 200px; height: 200px; } .row { height: 100px; }"),
          view(Add(std::make_shared<ScrollView>())) {
        view.touchScrollBehavior = behavior;
        for (int i = 0; i < 10; ++i) {
            auto row = std::make_shared<Button>("row");
            row->AddToClassList("row");
            if (i == 0) {
                button = row.get();
                row->clicked = [this] { ++clicks; };
            }
            view.Add(row);
        }
        Settle();
    }
    void TouchDrag(Vector2 from, std::vector<Vector2> path, bool end = true) {
        input.BeginTouch(0, from);
        Frame();
        for (auto p : path) {
            input.MoveTouch(0, p);
            Frame();
        }
        if (end) {
            input.EndTouch(0);
            Frame();
        }
    }
};

TEST(UiControlInputTests, ScrollViewWheelAndTouchDrags) {
    using B = ScrollView::TouchScrollBehavior;
    ScrollScreen s(B::Clamped);
    EXPECT_EQ(s.view.MaxScrollOffset(), Vector2(0, 800));
    s.input.MoveMouse({100, 100});
    s.input.ScrollWheel({0, 3});
    s.Frame();
    EXPECT_EQ(s.view.scrollOffset(), Vector2(0, 54));
    s.input.ScrollWheel({0, -10});  // not above the top
    s.Frame();
    EXPECT_EQ(s.view.scrollOffset(), Vector2(0, 0));

    // A drag moves the content with the finger; past the top it stops.
    s.TouchDrag({100, 150}, {{100, 140}, {100, 50}});
    EXPECT_EQ(s.view.scrollOffset(), Vector2(0, 100));
    EXPECT_EQ(s.view.contentContainer()->resolvedStyle().translate.y.value, -100);
    s.TouchDrag({100, 50}, {{100, 60}, {100, 190}});
    EXPECT_EQ(s.view.scrollOffset(), Vector2(0, 0));
    EXPECT_EQ(s.clicks, 0);  // the rows under the drags were not clicked
    // A tap still clicks what is under it.
    s.TouchDrag({100, 50}, {{101, 51}});
    EXPECT_EQ(s.clicks, 1);

    // Scrolled to the end, then the content shrinks: back within range.
    s.view.SetScrollOffset({0, 800});
    for (int i = 0; i < 5; ++i)
        s.view.RemoveAt(s.view.childCount() - 1);
    s.Frame();
    EXPECT_EQ(s.view.MaxScrollOffset(), Vector2(0, 300));
    EXPECT_EQ(s.view.scrollOffset(), Vector2(0, 300));
}

TEST(UiControlInputTests, ScrollViewElasticPullsAndSpringsBack) {
    using B = ScrollView::TouchScrollBehavior;
    {
        ScrollScreen s(B::Elastic);
        s.view.SetElasticity(0.1f);
        // 100 units past the top of a 200 unit viewport show as
        // (1 - 1 / (100 * 0.55 / 200 + 1)) * 200 = 43.137 units.
        s.TouchDrag({100, 50}, {{100, 60}, {100, 150}}, false);
        EXPECT_NEAR(s.view.scrollOffset().y, -43.137f, 1e-2);
        s.input.EndTouch(0);
        s.Frame();
        EXPECT_TRUE(s.view.isSettling());
        float last = s.view.scrollOffset().y;
        int frames = 0;
        while (s.view.isSettling() && frames < 100) {
            s.Frame();
            EXPECT_GE(s.view.scrollOffset().y, last);  // straight back, no bounce
            last = s.view.scrollOffset().y;
            ++frames;
        }
        EXPECT_EQ(s.view.scrollOffset().y, 0);
        EXPECT_LT(frames, 30);  // well within a second at 50 frames a second
    }
    {
        ScrollScreen s(B::Unrestricted);
        s.TouchDrag({100, 50}, {{100, 60}, {100, 150}});
        s.Frame();
        EXPECT_EQ(s.view.scrollOffset().y, -100);
    }
}

TEST(UiControlInputTests, ScrollViewModesMoveOnlyTheirAxes) {
    // Each case: the mode, and the offset a diagonal drag of (-60, -80)
    // leaves over content of 500 x 500 in a 200 x 200 viewport.
    const std::pair<ScrollViewMode, Vector2> cases[] = {
        {ScrollViewMode::Vertical, {0, 80}},
        {ScrollViewMode::Horizontal, {60, 0}},
        {ScrollViewMode::VerticalAndHorizontal, {60, 80}},
    };
    for (const auto& [mode, want] : cases) {
        Screen s(".scroll-view { width: 200px; height: 200px; } .big { width: 500px; height: 500px; }");
        auto& view = s.Add(std::make_shared<ScrollView>(mode));
        auto big = std::make_shared<VisualElement>("big");
        big->AddToClassList("big");
        view.Add(big);
        s.Settle();
        s.input.BeginTouch(0, {150, 150});
        s.Frame();
        s.input.MoveTouch(0, {120, 110});
        s.Frame();
        s.input.MoveTouch(0, {90, 70});
        s.Frame();
        s.input.EndTouch(0);
        s.Frame();
        EXPECT_EQ(view.scrollOffset(), want) << static_cast<int>(mode);
        // Content wider than the viewport still lays out at its own width.
        EXPECT_EQ(view.contentContainer()->layout().width, mode == ScrollViewMode::Vertical ? 200 : 500);
    }
}

// ---- progress bar ----

TEST(UiControlInputTests, ProgressBarFillsItsShare) {
    Screen s(
        ".progress-bar { width: 200px; height: 10px; } .progress-bar__background { flex-grow: 1; "
        "flex-direction: row; } .progress-bar__progress { height: 10px; }");
    auto& bar = s.Add(std::make_shared<ProgressBar>("download"));
    bar.lowValue = 50;
    bar.highValue = 150;
    const std::pair<float, float> cases[] = {{75, 50}, {150, 200}, {170, 200}, {20, 0}, {50, 0}};
    for (const auto& [value, width] : cases) {
        bar.SetValue(value);
        s.Frame();
        EXPECT_EQ(bar.value(), value);
        EXPECT_NEAR(bar.progressElement()->layout().width, width, 1e-3) << value;
    }
}

}  // namespace
}  // namespace ql::engine
