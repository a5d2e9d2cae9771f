/*
 * Checks how style sheets turn into resolved values: which rule wins, how variables and inherited
 * values flow down, what is restyled after a change, and how transitions run. Many tests give CSS
 * to a fixture that builds a small tree and updates it once, then change something, update again
 * and read resolvedStyle() or layout(). A change is read back after an update, either
 * UpdateLayoutNow or a step of the engine. Others look at the parser itself: its limits, the
 * errors it reports and the rules it keeps.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/Engine.h"
#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {
namespace {

// An element without text whose TypeName() lets type selectors such as "Label" match.
class Label : public VisualElement {
public:
    using VisualElement::VisualElement;
    const char* TypeName() const noexcept override { return "Label"; }
};

// The tree is root > list > (row > title, sibling), so the row has a child that its changes may
// reach and a neighbour that they should not.
struct Fixture {
    Panel panel;
    std::shared_ptr<VisualElement> list = std::make_shared<VisualElement>("list");
    std::shared_ptr<VisualElement> row = std::make_shared<VisualElement>("row");
    std::shared_ptr<Label> title = std::make_shared<Label>("title");
    std::shared_ptr<VisualElement> sibling = std::make_shared<VisualElement>("sibling");

    // The update at the end lets a test read resolved values at once. The check is an EXPECT
    // because a fatal ASSERT cannot be used in a constructor.
    explicit Fixture(std::string_view css) {
        auto sheet = StyleSheet::Parse(css, "test");
        EXPECT_TRUE(sheet->Errors().empty()) << sheet->Errors()[0].line << ": " << sheet->Errors()[0].message;
        panel.visualTree()->AddStyleSheet(sheet);
        list->AddToClassList("list");
        row->AddToClassList("row");
        row->Add(title);
        list->Add(row);
        list->Add(sibling);
        panel.visualTree()->Add(list);
        panel.UpdateLayoutNow();
    }
};

// An id beats any number of classes, so #title wins over .list .row Label; a class and a type beat
// a lone type in either order. In the row with '>' the title's parent is row, not list, so the
// 99px rule does not match.
TEST(UiStyleTests, SpecificityThenSheetOrderDecide) {
    // Each case: a sheet and the width the title ends with.
    const std::pair<const char*, float> cases[] = {
        {"Label { width: 10px; } .row Label { width: 20px; }", 20},
        {".row Label { width: 20px; } Label { width: 10px; }", 20},  // more specific wins though earlier
        {"#title { width: 30px; } .list .row Label { width: 20px; }", 30},
        {"Label { width: 10px; } Label { width: 11px; }", 11},                 // equal: later wins
        {".row > Label { width: 12px; } .list > Label { width: 99px; }", 12},  // '>' needs the direct parent
        {"* { width: 5px; } .list Label:hover { width: 99px; }", 5},           // state not set
        {".missing Label, #title { width: 7px; }", 7},  // a list matches by any selector
    };
    for (const auto& [css, width] : cases) {
        Fixture f(css);
        // Undefined means that the value is a length and not a keyword such as Auto, without which
        // the number would say nothing.
        ASSERT_EQ(f.title->resolvedStyle().width.keyword, StyleKeyword::Undefined) << css;
        EXPECT_EQ(f.title->resolvedStyle().width.value.value, width) << css;
    }
}

TEST(UiStyleTests, LaterSheetWinsAtEqualSpecificityAndInlineWinsOverAll) {
    Fixture f("Label { height: 10px; }");
    // Added to the row rather than the root, the sheet still reaches the title below it and ranks
    // after the root's sheet.
    f.row->AddStyleSheet(StyleSheet::Parse("Label { height: 20px; }"));
    f.panel.UpdateLayoutNow();
    EXPECT_EQ(f.title->resolvedStyle().height.value.value, 20);
    f.title->style().height = 33.0f;
    f.panel.UpdateLayoutNow();
    EXPECT_EQ(f.title->resolvedStyle().height.value.value, 33);
    EXPECT_EQ(f.title->layout().height, 33);
    f.title->style().height = StyleKeyword::Null;  // back to the sheets
    f.panel.UpdateLayoutNow();
    EXPECT_EQ(f.title->resolvedStyle().height.value.value, 20);
}

// --a and --b name each other, and for such a cycle the 3px fallback is not used, unlike the 40px
// for --missing, which is declared nowhere.
TEST(UiStyleTests, VariablesInheritFallBackAndSurviveCycles) {
    Fixture f(R"(
        .list { --gap: 6px; --tint: #ff0000; --a: var(--b); --b: var(--a); }
        .row { --gap: 8px; }
        Label { margin-left: var(--gap); color: var(--tint); width: var(--missing, 40px);
                height: var(--a, 3px); }
    )");
    const auto& s = f.title->resolvedStyle();
    EXPECT_EQ(s.marginLeft.value.value, 8);  // nearest declaration wins
    EXPECT_EQ(s.color, Color(1, 0, 0, 1));
    EXPECT_EQ(s.width.value.value, 40);
    // A cycle is invalid at use: the property keeps its initial value.
    EXPECT_EQ(s.height.keyword, StyleKeyword::Auto);
    ASSERT_NE(s.CustomProperty("--gap"), nullptr);
    EXPECT_EQ(*s.CustomProperty("--gap"), "8px");
}

TEST(UiStyleTests, RewritingASheetVariableRestylesItsUsers) {
    auto sheet = StyleSheet::Parse(":root { --screen-width: 100px; } .row { width: var(--screen-width); }");
    Panel panel;
    panel.visualTree()->AddStyleSheet(sheet);
    auto row = std::make_shared<VisualElement>("row");
    row->AddToClassList("row");
    panel.visualTree()->Add(row);
    panel.UpdateLayoutNow();
    EXPECT_EQ(row->layout().width, 100);
    // The panel uses this same sheet object, so rewriting the variable is enough for the next
    // update to restyle the row. A name that the sheet does not declare gives false.
    EXPECT_TRUE(sheet->SetVariable("--screen-width", "240px"));
    EXPECT_FALSE(sheet->SetVariable("--absent", "1px"));
    panel.UpdateLayoutNow();
    EXPECT_EQ(row->layout().width, 240);
}

TEST(UiStyleTests, PseudoStateChangesRestyleOnlyWhatTheyTouch) {
    // Although it comes first, .row:checked wins while the state is set: a class and a
    // pseudo-class count more than a class alone.
    Fixture f(".row:checked { height: 50px; } .row { height: 10px; }");
    EXPECT_EQ(f.row->layout().height, 10);
    f.row->SetPseudoState(PseudoStates::Checked, true);
    f.panel.UpdateLayoutNow();
    EXPECT_EQ(f.row->layout().height, 50);
    // The row only: no selector depends on its state from above, and its
    // inherited values did not change.
    EXPECT_EQ(f.panel.LastRestyleCount(), 1);

    // Here the label's rule depends on the state of its ancestor, so it has to be restyled along
    // with the row.
    Fixture g(".row:checked Label { width: 50px; }");
    g.row->SetPseudoState(PseudoStates::Checked, true);
    g.panel.UpdateLayoutNow();
    EXPECT_EQ(g.title->resolvedStyle().width.value.value, 50);
    EXPECT_EQ(g.panel.LastRestyleCount(), 2);  // the row and its label, not the sibling
}

// The first step after the class change starts both transitions and still shows the old values.
// Each further step of 0.05 s is a quarter of the 0.2 s for opacity: 0.75, 0.5, 0.25, 0. The
// translation waits 0.1 s, then covers 40px in another 0.1 s: 20 at 0.15 s and 40 at 0.2 s.
TEST(UiStyleTests, TransitionsAnimateVisualChangesInPanelTime) {
    Engine engine;
    Panel panel;
    panel.visualTree()->AddStyleSheet(
        StyleSheet::Parse(".box { width: 10px; height: 10px; opacity: 1; translate: 0 0; transition: opacity "
                          "0.2s linear, translate 100ms linear 100ms; }"
                          ".box.hidden { opacity: 0; translate: 40px 0; }"));
    auto box = std::make_shared<VisualElement>("box");
    box->AddToClassList("box");
    std::vector<std::string> events;
    box->RegisterCallback<TransitionRunEvent>(
        [&](const TransitionRunEvent& e) { events.push_back(std::string("run ") + e.property); });
    box->RegisterCallback<TransitionEndEvent>(
        [&](const TransitionEndEvent& e) { events.push_back(std::string("end ") + e.property); });
    panel.visualTree()->Add(box);
    engine.Step(0.05f);  // first style: no transition
    EXPECT_EQ(box->resolvedStyle().opacity, 1);
    EXPECT_TRUE(events.empty());

    box->AddToClassList("hidden");
    const Rect before = box->layout();
    std::vector<float> opacity, x;
    for (int i = 0; i < 5; ++i) {
        engine.Step(0.05f);
        opacity.push_back(box->resolvedStyle().opacity);
        x.push_back(box->resolvedStyle().translate.x.value);
    }
    EXPECT_EQ(box->layout(), before);  // drawn only
    const std::vector<float> wantOpacity{1, 0.75f, 0.5f, 0.25f, 0};
    const std::vector<float> wantX{0, 0, 0, 20, 40};  // after its 100 ms delay
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(opacity[i], wantOpacity[i], 1e-4) << i;
        EXPECT_NEAR(x[i], wantX[i], 1e-3) << i;
    }
    EXPECT_EQ(events,
              (std::vector<std::string>{"run opacity", "run translate", "end opacity", "end translate"}));
    EXPECT_EQ(panel.RunningTransitionCount(), 0);

    // Reversed midway: it runs back from where it had got to.
    box->RemoveFromClassList("hidden");
    // The first step starts the way back at 0, the second shows a quarter of it, 0.25. The next
    // change runs from there to 0 over the full 0.2 s, so its second step gives 0.25 * (1 - 0.25)
    // = 0.1875.
    engine.Step(0.05f);
    engine.Step(0.05f);
    EXPECT_NEAR(box->resolvedStyle().opacity, 0.25f, 1e-4);
    box->AddToClassList("hidden");
    engine.Step(0.05f);
    EXPECT_NEAR(box->resolvedStyle().opacity, 0.25f, 1e-4);  // the new one starts at 0.25
    engine.Step(0.05f);
    EXPECT_NEAR(box->resolvedStyle().opacity, 0.1875f, 1e-4);
}

TEST(UiStyleTests, HostileSheetsGiveErrorsOrDefaults) {
    // Too large: not read.
    auto big = StyleSheet::Parse(std::string(StyleSheet::MaxTextBytes + 1, ' '));
    ASSERT_EQ(big->Errors().size(), 1u);
    EXPECT_TRUE(big->Rules().empty());
    // Deep braces: one rule refused whole, the next one read.
    auto braces = StyleSheet::Parse(".a " + std::string(100000, '{') + std::string(100000, '}') +
                                    " .b { width: 1px; }");
    EXPECT_EQ(braces->Rules().size(), 1u);
    EXPECT_FALSE(braces->Errors().empty());
    // A selector of too many parts.
    std::string longSelector;
    for (int i = 0; i < 1000; ++i)
        longSelector += ".a ";
    auto selector = StyleSheet::Parse(longSelector + "{ width: 1px; }");
    EXPECT_TRUE(selector->Rules().empty());
    ASSERT_EQ(selector->Errors().size(), 1u);
    EXPECT_EQ(selector->Errors()[0].message, "The selector has too many parts.");
    // Unterminated things.
    EXPECT_FALSE(StyleSheet::Parse(".a { width: 1px;")->Errors().empty());
    EXPECT_FALSE(StyleSheet::Parse("/* .a { width: 1px; }")->Errors().empty());

    // Variables that double at every level, and numbers out of range: the
    // properties keep their defaults.
    std::string vars = ":root { --v0: 1px;";
    // Each level names the one below twice, so --v24 would expand to 2^24 = 16,777,216 copies of
    // 1px.
    for (int i = 1; i <= 24; ++i)
        vars += " --v" + std::to_string(i) + ": var(--v" + std::to_string(i - 1) + ") var(--v" +
                std::to_string(i - 1) + ");";
    vars += " } .row { width: var(--v24); height: 99999999999px; flex-grow: 1e9; }";
    // The fixture expects a sheet without errors, so the faulty one is added after it is built.
    Fixture f(".list {}");
    auto sheet = StyleSheet::Parse(vars);
    // The variables give no error at parsing; their expansion matters only when the style is
    // resolved, and there width stays at auto.
    EXPECT_EQ(sheet->Errors().size(), 2u);  // the height and the grow factor
    f.panel.visualTree()->AddStyleSheet(sheet);
    f.panel.UpdateLayoutNow();
    EXPECT_EQ(f.row->resolvedStyle().width.keyword, StyleKeyword::Auto);
    EXPECT_EQ(f.row->resolvedStyle().height.keyword, StyleKeyword::Auto);
    EXPECT_EQ(f.row->resolvedStyle().flexGrow, 0);
}

TEST(UiStyleTests, DescendantSelectorsStayBoundedOnDeepTrees) {
    // 30 descendant steps under a compound that never matches, against a
    // 400-deep chain of matching ancestors: every way of placing the 30 steps
    // would be tried (exponentially many); the match gives up instead.
    std::string selector = ".missing";
    // The .a steps can match all along the chain, while .missing matches nowhere, so no placement
    // of the steps succeeds.
    for (int i = 0; i < 30; ++i)
        selector += " .a";
    selector += " { width: 5px; }";
    Panel panel;
    panel.visualTree()->AddStyleSheet(StyleSheet::Parse(selector));
    VisualElement* tip = panel.visualTree().get();
    for (int i = 0; i < 400; ++i) {
        auto e = std::make_shared<VisualElement>();
        e->AddToClassList("a");
        // Taken before the move, which empties e; the parent then holds the element and the
        // pointer stays usable.
        VisualElement* raw = e.get();
        tip->Add(std::move(e));
        tip = raw;
    }
    // The width would be auto even after a full search, so what counts here is that this update
    // finishes in reasonable time.
    panel.UpdateLayoutNow();
    EXPECT_EQ(tip->resolvedStyle().width.keyword, StyleKeyword::Auto);
}

TEST(UiStyleTests, WritesThroughAKeptInlineStyleAreSeenEachFrame) {
    // As a tween does: the style is taken once and written frame after frame.
    Engine engine;
    Panel panel;
    auto e = std::make_shared<VisualElement>("e");
    panel.visualTree()->Add(e);
    // Later writes go through this pointer with no further call to style(), so a step has to find
    // the change by itself.
    Style* style = &e->style();
    engine.Step();
    for (float opacity : {0.8f, 0.5f, 0.2f}) {
        style->opacity = opacity;
        style->width = 100 * opacity;
        engine.Step();
        EXPECT_FLOAT_EQ(e->resolvedStyle().opacity, opacity);
        EXPECT_FLOAT_EQ(e->layout().width, 100 * opacity);
    }
    // Unchanged: nothing is restyled.
    engine.Step();
    // The count is taken after one step without writes, so that work still due from the last write
    // is not counted.
    const int passes = panel.LayoutPassCount();
    engine.Step();
    EXPECT_EQ(panel.LayoutPassCount(), passes);
}

TEST(UiStyleTests, InheritedTextValuesFlowDown) {
    // The 50% is taken once, on the row: half of 20 is 10. The title inherits that result and not
    // the percentage, which would give 5.
    Fixture f(".list { color: rgba(0, 0, 255, 0.5); font-size: 20px; } .row { font-size: 50%; }");
    EXPECT_EQ(f.title->resolvedStyle().color, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(f.title->resolvedStyle().fontSize, 10);
    EXPECT_EQ(f.sibling->resolvedStyle().fontSize, 20);
}

TEST(UiStyleTests, ShorthandsExpand) {
    // With three margin values, left takes the value of right. With two padding values, the first
    // is for top and bottom, the second for the sides. The flex values are grow, shrink and basis.
    Fixture f(
        ".row { margin: 1px 2px 3px; padding: 4px 5px; border-radius: 6px; border: 2px #00ff00; flex: 2 3 "
        "10px; }");
    const auto& s = f.row->resolvedStyle();
    EXPECT_EQ(s.marginTop.value.value, 1);
    EXPECT_EQ(s.marginRight.value.value, 2);
    EXPECT_EQ(s.marginBottom.value.value, 3);
    EXPECT_EQ(s.marginLeft.value.value, 2);
    EXPECT_EQ(s.paddingTop.value.value, 4);
    EXPECT_EQ(s.paddingLeft.value.value, 5);
    EXPECT_EQ(s.borderBottomLeftRadius, 6);
    EXPECT_EQ(s.borderLeftWidth, 2);
    EXPECT_EQ(s.borderTopColor, Color(0, 1, 0, 1));
    EXPECT_EQ(s.flexGrow, 2);
    EXPECT_EQ(s.flexShrink, 3);
    EXPECT_EQ(s.flexBasis.value.value, 10);
}

TEST(UiStyleTests, DiagnosticsNameTheirLines) {
    auto sheet = StyleSheet::Parse(
        ".a { width: 10px; }\n"
        ".b { colour: red; }\n"        // 2: unknown property, a warning
        ".c { width: ten; }\n"         // 3: bad value
        ".d:wobble { width: 1px; }\n"  // 4: unknown state
        ".e { .f { width: 1px; } }\n"  // 5: nesting refused
        "@import \"missing.css\";\n"   // 6: not found
        ".g { width: 1e30px; }\n");    // 7: out of range
    std::map<int, std::string> errors;
    for (const auto& e : sheet->Errors())
        errors[e.line] = e.message;
    ASSERT_EQ(sheet->Warnings().size(), 1u);
    EXPECT_EQ(sheet->Warnings()[0].line, 2);
    EXPECT_EQ(sheet->Warnings()[0].message, "Unknown property 'colour'.");
    EXPECT_EQ(errors.size(), 5u);
    for (int line : {3, 4, 5, 6, 7})
        EXPECT_TRUE(errors.count(line)) << line;
    EXPECT_EQ(errors[3], "The value 'ten' is not valid for 'width'.");
    // The good rule survives.
    EXPECT_EQ(sheet->Rules().size(), 4u);  // .a, and .b, .c, .g with no usable declarations
}

TEST(UiStyleTests, ImportsComeFirstAndCyclesAreRefused) {
    const std::map<std::string, std::string> files = {
        {"base.css", ".row { width: 10px; height: 10px; }"},
        {"a.css", "@import url(\"b.css\"); .a { width: 1px; }"},
        {"b.css", "@import url(\"a.css\"); .b { width: 1px; }"},
    };
    // Looks the name up in the table above and gives nullopt if it is not there. The key is turned
    // into a std::string because find on this map takes no string_view.
    auto resolver = [&](std::string_view name) -> std::optional<std::string> {
        auto it = files.find(std::string(name));
        if (it == files.end())
            return std::nullopt;
        return it->second;
    };
    // Both rules have the same specificity, so order decides the width; the height has no rival in
    // the importer.
    auto sheet = StyleSheet::Parse("@import \"base.css\";\n.row { width: 20px; }", "main.css", resolver);
    EXPECT_TRUE(sheet->Errors().empty());
    ASSERT_EQ(sheet->Rules().size(), 2u);
    Panel panel;
    panel.visualTree()->AddStyleSheet(sheet);
    auto row = std::make_shared<VisualElement>("r");
    row->AddToClassList("row");
    panel.visualTree()->Add(row);
    panel.UpdateLayoutNow();
    EXPECT_EQ(row->layout().width, 20);   // the importer's rule is later
    EXPECT_EQ(row->layout().height, 10);  // the import's rule applies

    // main.css imports a.css, which imports b.css, which asks for a.css again. Only that last
    // import is refused, so the rules of both files are kept, the imported .b before .a.
    auto cyclic = StyleSheet::Parse("@import \"a.css\";", "main.css", resolver);
    ASSERT_EQ(cyclic->Errors().size(), 1u);
    EXPECT_NE(cyclic->Errors()[0].message.find("circular"), std::string::npos);
    EXPECT_EQ(cyclic->Rules().size(), 2u);  // .b and .a, each once
}

}  // namespace
}  // namespace ql::engine
