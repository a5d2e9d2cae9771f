/*
 * Checks which element holds the keyboard focus and which events tell of it. Form sets up a panel
 * and stacks small focusable fields in it, and its Key and Tap helpers send input straight to the
 * panel, so no engine or frames are involved and the focus can be read right after a call. The
 * tests change the focus by Tab, by pointer and by direct calls, with the default ring and with
 * one of their own, and then follow where key, text and navigation events go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/FocusController.h"
#include "engine/ui/InputEvents.h"
#include "engine/ui/Panel.h"
#include "engine/ui/TemplateContainer.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/VisualTreeAsset.h"

namespace ql::engine {
namespace {

struct Form {
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize}};
    // Bound to the panel's root, so it has to be declared after `panel`: members are initialised
    // in the order of their declaration.
    VisualElement& root = *panel.visualTree();
    Form() { panel.SetScreenSize(200, 400); }

    // The height gives the field an area that Tap can hit. The default tabIndex of 0 leaves it in
    // tree order; a negative one takes it out of the tab order.
    std::shared_ptr<VisualElement> Field(VisualElement& parent, const char* name, int tabIndex = 0) {
        auto e = std::make_shared<VisualElement>(name);
        e->focusable = true;
        e->tabIndex = tabIndex;
        e->style().height = 20.0f;
        parent.Add(e);
        return e;
    }
    std::string Focused() {
        VisualElement* f = panel.focusController().focusedElement();
        return f ? f->Name() : "-";
    }
    // Presses the key the way a device would: key down (navigation follows
    // unless a callback prevents it), then up.
    void Key(KeyCode key, EventModifiers modifiers = EventModifiers::None) {
        panel.SendKeyDown(key, 0, modifiers);
        panel.SendKeyUp(key, 0, modifiers);
    }
    PointerInput At(Vector2 p) {
        PointerInput in;
        in.position = p;
        in.button = 0;
        return in;
    }
    // Brings the layout up to date first, because the bounds read next decide where the pointer
    // goes. It aims one unit inside the top left corner and so hits whatever lies there: a child
    // covering that corner would take the tap.
    void Tap(VisualElement& e) {
        panel.UpdateLayoutNow();
        const Rect r = e.worldBound();
        panel.SendPointerDown(At({r.x + 1, r.y + 1}));
        panel.SendPointerUp(At({r.x + 1, r.y + 1}));
    }
};

TEST(UiFocusTests, TabOrderOverAFormSkipsWhatCannotTakeTheFocus) {
    Form f;
    f.Field(f.root, "name");
    f.Field(f.root, "second", 2);
    f.Field(f.root, "skipped", -1);
    f.Field(f.root, "disabled")->SetEnabled(false);
    f.Field(f.root, "undisplayed")->style().display = DisplayStyle::None;
    f.Field(f.root, "hidden")->style().visibility = Visibility::Hidden;
    auto section = std::make_shared<VisualElement>("section");
    f.root.Add(section);
    f.Field(*section, "email");
    f.Field(*section, "first", 1);
    auto closed = std::make_shared<VisualElement>("closed");
    closed->SetEnabled(false);
    f.root.Add(closed);
    f.Field(*closed, "inClosed");
    f.Field(f.root, "submit");
    f.panel.UpdateLayoutNow();

    std::vector<std::string> order;
    // Five elements qualify. Positive indexes come first in rising order (first 1, second 2), then
    // those at 0 in tree order (name, email, submit), and the sixth press wraps round. inClosed is
    // left out because its parent is disabled.
    for (int i = 0; i < 6; ++i) {
        f.Key(KeyCode::Tab);
        order.push_back(f.Focused());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "name", "email", "submit", "first"}));
    order.clear();
    for (int i = 0; i < 3; ++i) {
        // Starts from "first", the head of the order, so the first step back wraps to "submit" at
        // its end.
        f.Key(KeyCode::Tab, EventModifiers::Shift);
        order.push_back(f.Focused());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"submit", "email", "name"}));

    // Elements out of the tab order still take the focus when asked.
    f.root.Q("skipped")->Focus();
    EXPECT_EQ(f.Focused(), "skipped");
    // A disabled element refuses even a direct request, and the focus stays where it was.
    f.root.Q("disabled")->Focus();
    EXPECT_EQ(f.Focused(), "skipped");
}

TEST(UiFocusTests, MarkupSetsFocusableAndTabIndex) {
    Form f;
    auto tree = VisualTreeAsset::Parse(
                    "<Template><VisualElement name='late' focusable='true'/>"
                    "<VisualElement name='early' focusable='true' tabindex='3'/>"
                    "<VisualElement name='plain'/><VisualElement name='out' focusable='true' tabindex='-1'/>"
                    "</Template>")
                    ->Instantiate();
    f.root.Add(tree);
    f.panel.UpdateLayoutNow();
    // A ring can be asked for its order directly, apart from the panel's controller. early stands
    // second in the markup, but its index of 3 puts it ahead of late, which has none; plain is not
    // focusable and the index of out is negative.
    VisualElementFocusRing ring(f.root);
    std::vector<std::string> names;
    for (auto* e : ring.TabOrder())
        names.push_back(e->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"early", "late"}));
}

TEST(UiFocusTests, ChangeSendsOutInBlurFocusInOrder) {
    Form f;
    auto group = std::make_shared<VisualElement>("group");
    f.root.Add(group);
    auto a = f.Field(*group, "a");
    auto b = f.Field(*group, "b");
    f.panel.UpdateLayoutNow();
    std::vector<std::string> log;
    // `self` and `name` are locals of this lambda and must be copied into the callbacks, which run
    // after it has returned; `log` and `f` outlive them and are captured by reference.
    auto watch = [&](VisualElement& e) {
        VisualElement* self = &e;
        auto name = [](VisualElement* x) { return x ? x->Name() : std::string("-"); };
        e.RegisterCallback<FocusOutEvent>([&, self, name](const FocusOutEvent& ev) {
            log.push_back(self->Name() + " out " + ev.target->Name() + " to " + name(ev.relatedTarget) +
                          " while " + name(f.panel.focusController().focusedElement()));
        });
        e.RegisterCallback<FocusInEvent>([&, self, name](const FocusInEvent& ev) {
            log.push_back(self->Name() + " in " + ev.target->Name() + " from " + name(ev.relatedTarget));
        });
        e.RegisterCallback<BlurEvent>(
            [&, self](const BlurEvent& ev) { log.push_back(self->Name() + " blur " + ev.target->Name()); });
        e.RegisterCallback<FocusEvent>([&, self, name](const FocusEvent& ev) {
            log.push_back(self->Name() + " focus " + ev.target->Name() + " while " +
                          name(f.panel.focusController().focusedElement()));
        });
    };
    watch(*group);
    watch(*a);
    watch(*b);
    a->Focus();
    EXPECT_TRUE(HasAll(a->pseudoStates(), PseudoStates::Focus));
    log.clear();
    // The focus changes hands in the middle: a still holds it during FocusOut, and b holds it by
    // the time Focus arrives. relatedTarget names the other side, b for the element losing it and
    // a for the one gaining it.
    b->Focus();
    // Out and in bubble to the group; blur and focus reach their targets only.
    EXPECT_EQ(log,
              (std::vector<std::string>{"a out a to b while a", "group out a to b while a", "b in b from a",
                                        "group in b from a", "a blur a", "b focus b while b"}));
    EXPECT_FALSE(HasAll(a->pseudoStates(), PseudoStates::Focus));
    EXPECT_TRUE(HasAll(b->pseudoStates(), PseudoStates::Focus));
    log.clear();
    // With no successor, relatedTarget is null and neither FocusIn nor Focus is sent.
    b->Blur();
    EXPECT_EQ(f.Focused(), "-");
    EXPECT_EQ(log,
              (std::vector<std::string>{"b out b to - while b", "group out b to - while b", "b blur b"}));

    // A focused element that leaves the panel loses the focus quietly.
    a->Focus();
    log.clear();
    a->RemoveFromHierarchy();
    EXPECT_EQ(f.Focused(), "-");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(HasAll(a->pseudoStates(), PseudoStates::Focus));
}

TEST(UiFocusTests, DelegatedFocusAndPointerDowns) {
    Form f;
    auto card = std::make_shared<VisualElement>("card");
    card->focusable = true;
    card->delegatesFocus = true;
    card->style().height = 100.0f;
    f.root.Add(card);
    auto title = std::make_shared<VisualElement>("title");
    title->style().height = 20.0f;
    card->Add(title);
    auto input = f.Field(*card, "input");
    auto plain = std::make_shared<VisualElement>("plain");
    plain->style().height = 20.0f;
    f.root.Add(plain);
    auto other = f.Field(f.root, "other");
    f.panel.UpdateLayoutNow();

    // The card is focusable itself but hands the focus on to the field inside it.
    card->Focus();
    EXPECT_EQ(f.Focused(), "input");
    other->Focus();
    f.Tap(*title);  // inside the card, on nothing focusable: the card passes it on
    EXPECT_EQ(f.Focused(), "input");
    f.Tap(*other);
    EXPECT_EQ(f.Focused(), "other");
    f.Tap(*plain);  // nothing focusable up from there: the focus goes
    EXPECT_EQ(f.Focused(), "-");
    // The card itself is never a stop of the tab order.
    f.Key(KeyCode::Tab);
    // With nothing focused, Tab starts at the front of the order, which is the field inside the
    // card.
    EXPECT_EQ(f.Focused(), "input");
    f.Key(KeyCode::Tab);
    EXPECT_EQ(f.Focused(), "other");

    // A down whose default is prevented leaves the focus alone.
    plain->RegisterCallback<PointerDownEvent>([](PointerDownEvent& e) { e.PreventDefault(); });
    f.Tap(*plain);
    EXPECT_EQ(f.Focused(), "other");
}

// A ring that keeps the focus on pointer downs and otherwise defers to the
// default one, as an application may install.
class KeepOnPointerRing : public IFocusRing {
public:
    explicit KeepOnPointerRing(VisualElement& root) : _default(root) {}
    // Counts questions about the direction; calls to GetNextFocusable are not included.
    int asked = 0;
    FocusChangeDirection GetFocusChangeDirection(VisualElement* current, const UIEvent& e) override {
        ++asked;
        // Unspecified leaves the focus as it is: it neither moves to the tapped element nor goes
        // away when nothing focusable was hit.
        if (e.Is<PointerDownEvent>())
            return FocusChangeDirection::unspecified();
        return _default.GetFocusChangeDirection(current, e);
    }
    VisualElement* GetNextFocusable(VisualElement* current, FocusChangeDirection direction) override {
        return _default.GetNextFocusable(current, direction);
    }

private:
    VisualElementFocusRing _default;
};

TEST(UiFocusTests, AReplacedFocusRingDecides) {
    Form f;
    auto a = f.Field(f.root, "a");
    auto plain = std::make_shared<VisualElement>("plain");
    plain->style().height = 20.0f;
    f.root.Add(plain);
    auto b = f.Field(f.root, "b");
    f.panel.UpdateLayoutNow();
    auto ring = std::make_unique<KeepOnPointerRing>(f.root);
    // The controller takes over the ring below, so this pointer is just for reading `asked` while
    // the ring is installed.
    auto* raw = ring.get();
    f.panel.focusController().SetFocusRing(std::move(ring));
    a->Focus();
    f.Tap(*plain);
    f.Tap(*b);
    EXPECT_EQ(f.Focused(), "a");
    // One question for each tap. a->Focus() names its element directly and does not ask the ring.
    EXPECT_EQ(raw->asked, 2);
    f.Key(KeyCode::Tab);  // navigation still walks the tab order
    EXPECT_EQ(f.Focused(), "b");
    f.panel.focusController().SetFocusRing(nullptr);  // the default again
    f.Tap(*plain);
    EXPECT_EQ(f.Focused(), "-");
}

TEST(UiFocusTests, KeysTextAndNavigationGoToTheFocusedElement) {
    Form f;
    auto field = f.Field(f.root, "field");
    auto next = f.Field(f.root, "next");
    f.panel.UpdateLayoutNow();
    std::vector<std::string> log;
    // Reads the target, not the element listening: these callbacks all sit on the root, and the
    // log has to show where an event was sent.
    auto where = [](const UIEvent& e) { return e.target->Name(); };
    f.root.RegisterCallback<KeyDownEvent>([&](const KeyDownEvent& e) {
        log.push_back("key " + std::to_string(static_cast<int>(e.keyCode)) + " " + where(e));
    });
    f.root.RegisterCallback<TextInputEvent>(
        [&](const TextInputEvent& e) { log.push_back("text " + e.text + " " + where(e)); });
    f.root.RegisterCallback<NavigationSubmitEvent>(
        [&](const NavigationSubmitEvent& e) { log.push_back("submit " + where(e)); });
    f.root.RegisterCallback<NavigationCancelEvent>(
        [&](const NavigationCancelEvent& e) { log.push_back("cancel " + where(e)); });
    f.root.RegisterCallback<NavigationMoveEvent>([&](const NavigationMoveEvent& e) {
        log.push_back("move " + std::to_string(static_cast<int>(e.direction)) + " " + where(e));
    });
    f.Key(KeyCode::Return);  // nothing focused: the root
    field->Focus();
    f.panel.SendTextInput("hé");
    f.Key(KeyCode::Escape);
    // The arrow becomes a move event with direction 1, but the focus stays put: the next key in
    // the log still names the field.
    f.Key(KeyCode::LeftArrow);
    // A field that takes a key for itself keeps it from becoming navigation.
    field->RegisterCallback<KeyDownEvent>([](KeyDownEvent& e) {
        // Preventing the default does not stop the event: the root still logs key 9, but no
        // navigation entry follows and the focus does not go on to `next`.
        if (e.keyCode == KeyCode::Tab)
            e.PreventDefault();
    });
    f.Key(KeyCode::Tab);
    EXPECT_EQ(f.Focused(), "field");
    EXPECT_EQ(log,
              (std::vector<std::string>{"key 13 root", "submit root", "text hé field", "key 27 field",
                                        "cancel field", "key 276 field", "move 1 field", "key 9 field"}));
}

}  // namespace
}  // namespace ql::engine
