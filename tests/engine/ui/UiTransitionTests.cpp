#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {
namespace {

// A panel with one box under a sheet, stepped in 50 ms frames; the box's
// transition events are written down as "run width", "start width 0", ...
struct Stage {
    std::vector<std::string> events;  // first: outlives the panel's last cancels
    Engine engine;
    Panel panel;
    std::shared_ptr<VisualElement> box = std::make_shared<VisualElement>("box");

    explicit Stage(std::string_view css) {
        auto sheet = StyleSheet::Parse(css, "test");
        EXPECT_TRUE(sheet->Errors().empty()) << sheet->Errors()[0].message;
        panel.visualTree()->AddStyleSheet(sheet);
        box->AddToClassList("box");
        box->RegisterCallback<TransitionRunEvent>(
            [this](const TransitionRunEvent& e) { events.push_back(std::string("run ") + e.property); });
        box->RegisterCallback<TransitionStartEvent>([this](const TransitionStartEvent& e) {
            events.push_back(std::string("start ") + e.property + " " + Ms(e.elapsedTime));
        });
        box->RegisterCallback<TransitionEndEvent>(
            [this](const TransitionEndEvent& e) { events.push_back(std::string("end ") + e.property); });
        box->RegisterCallback<TransitionCancelEvent>([this](const TransitionCancelEvent& e) {
            events.push_back(std::string("cancel ") + e.property + " " + Ms(e.elapsedTime));
        });
        panel.visualTree()->Add(box);
        Frame();  // the first style never transitions
    }
    static std::string Ms(float seconds) { return std::to_string(std::lround(seconds * 1000)); }
    void Frame() { engine.Step(0.05f); }
};

TEST(UiTransitionTests, ColourSampledAtFixedFrames) {
    Stage s(
        ".box { width: 10px; height: 10px; background-color: rgb(255, 0, 0); "
        "transition: background-color 200ms linear; }"
        ".box.on { background-color: rgba(0, 0, 255, 0.5); }");
    s.box->AddToClassList("on");
    // From (1, 0, 0, 1) to (0, 0, 1, 0.5) over four 50 ms frames: the first
    // frame is the change itself, at progress 0.
    const Color want[] = {{1, 0, 0, 1},           {0.75f, 0, 0.25f, 0.875f},
                          {0.5f, 0, 0.5f, 0.75f}, {0.25f, 0, 0.75f, 0.625f},
                          {0, 0, 1, 0.5f},        {0, 0, 1, 0.5f}};
    for (size_t i = 0; i < std::size(want); ++i) {
        s.Frame();
        const Color c = s.box->resolvedStyle().backgroundColor;
        EXPECT_NEAR(c.r, want[i].r, 1e-4) << i;
        EXPECT_NEAR(c.g, want[i].g, 1e-4) << i;
        EXPECT_NEAR(c.b, want[i].b, 1e-4) << i;
        EXPECT_NEAR(c.a, want[i].a, 1e-4) << i;
    }
    EXPECT_EQ(s.events, (std::vector<std::string>{"run background-color", "start background-color 0",
                                                  "end background-color"}));
    EXPECT_EQ(s.panel.RunningTransitionCount(), 0);
}

TEST(UiTransitionTests, WidthAfterItsDelayMovesTheLayout) {
    Stage s(
        ".box { width: 100px; height: 10px; transition: width 200ms linear 100ms; }"
        ".box.wide { width: 200px; }");
    s.box->AddToClassList("wide");
    // 0 ms (the change), 50, 100 (the delay is over), 150, ... 300 (done).
    const float want[] = {100, 100, 100, 125, 150, 175, 200, 200};
    std::vector<std::string> startedAt;
    for (size_t i = 0; i < std::size(want); ++i) {
        s.Frame();
        EXPECT_NEAR(s.box->layout().width, want[i], 1e-3) << i;
        EXPECT_NEAR(s.box->resolvedStyle().width.value.value, want[i], 1e-3) << i;
        if (i == 1)
            EXPECT_EQ(s.events, std::vector<std::string>{"run width"});  // still waiting
    }
    EXPECT_EQ(s.events, (std::vector<std::string>{"run width", "start width 0", "end width"}));
}

TEST(UiTransitionTests, InterruptedMidwayRunsOnFromTheCurrentValue) {
    Stage s(
        ".box { width: 100px; height: 10px; opacity: 1; transition: width 400ms linear, opacity "
        "400ms linear; }"
        ".box.wide { width: 200px; opacity: 0; }");
    s.box->AddToClassList("wide");
    for (int i = 0; i < 5; ++i)  // 0 .. 200 ms: halfway
        s.Frame();
    ASSERT_NEAR(s.box->layout().width, 150, 1e-3);
    ASSERT_NEAR(s.box->resolvedStyle().opacity, 0.5f, 1e-4);
    s.events.clear();

    // Back again: from 150 to 100 over a whole 400 ms, not from 200.
    s.box->RemoveFromClassList("wide");
    const float wantWidth[] = {150, 143.75f, 137.5f};
    const float wantOpacity[] = {0.5f, 0.5625f, 0.625f};
    for (size_t i = 0; i < std::size(wantWidth); ++i) {
        s.Frame();
        EXPECT_NEAR(s.box->layout().width, wantWidth[i], 1e-3) << i;
        EXPECT_NEAR(s.box->resolvedStyle().opacity, wantOpacity[i], 1e-4) << i;
    }
    EXPECT_EQ(s.events, (std::vector<std::string>{"cancel opacity 250", "cancel width 250", "run opacity",
                                                  "run width", "start opacity 0", "start width 0"}));

    // An unrelated restyle on the way leaves it running toward the same end.
    s.events.clear();
    s.box->AddToClassList("unrelated");
    s.Frame();
    EXPECT_NEAR(s.box->layout().width, 131.25f, 1e-3);
    EXPECT_TRUE(s.events.empty());
    EXPECT_EQ(s.panel.RunningTransitionCount(), 2);

    // Turning transitions off stops them and the new values apply at once.
    s.box->style().transitions = {};
    s.box->style().transitionsSet = true;
    s.Frame();
    EXPECT_EQ(s.box->layout().width, 100);
    EXPECT_EQ(s.box->resolvedStyle().opacity, 1);
    EXPECT_EQ(s.events, (std::vector<std::string>{"cancel opacity 200", "cancel width 200"}));
    EXPECT_EQ(s.panel.RunningTransitionCount(), 0);
}

TEST(UiTransitionTests, ReturningToTheCurrentValueStopsTheOldTarget) {
    // Mid-way the style asks for exactly the value reached: nothing is left
    // to run, and the old transition must not pull it on to its old end.
    Stage s(
        ".box { height: 10px; width: 100px; transition: width 200ms linear; }"
        ".box.wide { width: 200px; }");
    s.box->AddToClassList("wide");
    s.Frame();
    s.Frame();  // 125
    s.box->style().width = 125.0f;
    s.Frame();
    s.Frame();
    EXPECT_EQ(s.box->layout().width, 125);
    EXPECT_EQ(s.panel.RunningTransitionCount(), 0);
}

TEST(UiTransitionTests, LengthsOfDifferentKindsApplyAtOnce) {
    // auto to pixels and pixels to percent have no in-between.
    const char* cases[] = {".box.on { width: 50px; }", ".box.on { width: 50%; }"};
    for (const char* on : cases) {
        Stage s(std::string(".box { height: 10px; transition: width 1s linear; }") +
                (std::string_view(on).find('%') != std::string_view::npos ? ".box { width: 100px; }" : "") +
                on);
        s.box->AddToClassList("on");
        s.Frame();
        EXPECT_EQ(s.panel.RunningTransitionCount(), 0) << on;
        EXPECT_TRUE(s.events.empty()) << on;
    }
}

TEST(UiTransitionTests, RemovedElementCancelsItsTransitions) {
    Stage s(
        ".box { width: 10px; height: 10px; opacity: 1; transition: opacity 1s; }"
        ".box.on { opacity: 0; }");
    s.box->AddToClassList("on");
    s.Frame();
    s.Frame();
    s.box->RemoveFromHierarchy();  // at once, not at the next frame
    EXPECT_EQ(s.panel.RunningTransitionCount(), 0);
    ASSERT_FALSE(s.events.empty());
    EXPECT_EQ(s.events.back(), "cancel opacity 50");
    s.Frame();
    EXPECT_EQ(s.events.back(), "cancel opacity 50");
}

TEST(UiTransitionTests, AncestorsHearOfTransitionsBelowThem) {
    // One callback on the root learns of every transition under it.
    Stage s(
        ".box { width: 10px; height: 10px; opacity: 1; transition: opacity 100ms; }"
        ".box.on { opacity: 0; }");
    std::vector<std::string> heard;
    s.panel.visualTree()->RegisterCallback<TransitionRunEvent>(
        [&](const TransitionRunEvent& e) { heard.push_back(e.target->name() + " " + e.property); });
    s.box->AddToClassList("on");
    s.Frame();
    EXPECT_EQ(heard, std::vector<std::string>{"box opacity"});
}

TEST(UiTransitionTests, CallbacksMayDestroyTransitioningElements) {
    // The first run event destroys the other box, whose transition was
    // requested in the same restyle; the style callback destroys a third.
    Stage s(
        ".box, .other { width: 10px; height: 10px; opacity: 1; transition: opacity 100ms; }"
        ".on { opacity: 0; }");
    auto other = std::make_shared<VisualElement>("other");
    other->AddToClassList("other");
    auto third = std::make_shared<VisualElement>("third");
    third->AddToClassList("other");
    s.panel.visualTree()->Add(other);
    s.panel.visualTree()->Add(third);
    s.Frame();
    // Raw pointers only: a weak one would keep the memory (and hide a use
    // after the element is gone).
    VisualElement* o = other.get();
    VisualElement* t = third.get();
    bool otherGone = false, thirdGone = false;
    s.box->RegisterCallback<TransitionRunEvent>([&](const TransitionRunEvent&) {
        if (!otherGone) {
            otherGone = true;
            o->RemoveFromHierarchy();
        }
    });
    third->RegisterCallback<CustomStyleResolvedEvent>([&](const CustomStyleResolvedEvent&) {
        if (!thirdGone && t->ClassListContains("on")) {
            thirdGone = true;
            t->RemoveFromHierarchy();
        }
    });
    s.box->AddToClassList("on");
    other->AddToClassList("on");
    third->AddToClassList("on");
    other.reset();
    third.reset();
    s.Frame();
    s.Frame();
    EXPECT_TRUE(otherGone && thirdGone);
    EXPECT_EQ(s.panel.visualTree()->childCount(), 1);
    for (int i = 0; i < 5; ++i)
        s.Frame();
    EXPECT_EQ(s.panel.RunningTransitionCount(), 0);
    EXPECT_EQ(s.box->resolvedStyle().opacity, 0);
}

TEST(UiTransitionTests, EasingCurvesAtTheirMidpoint) {
    // The CSS curves, sampled at half of a 200 ms run: cubic Beziers whose
    // values at x = 0.5 are known (the symmetric ones give one half).
    const std::pair<const char*, float> cases[] = {
        {"linear", 0.5f},         {"ease", 0.8024034f},  {"ease-in", 0.3153568f},
        {"ease-out", 0.6846432f}, {"ease-in-out", 0.5f},
    };
    for (const auto& [easing, want] : cases) {
        Stage s(std::string(".box { width: 1px; height: 1px; opacity: 0; transition: opacity 200ms ") +
                easing + "; } .box.on { opacity: 1; }");
        s.box->AddToClassList("on");
        s.Frame();
        s.Frame();
        s.Frame();
        EXPECT_NEAR(s.box->resolvedStyle().opacity, want, 2e-4) << easing;
    }
}

TEST(UiTransitionTests, LonghandsCombineAsInCss) {
    struct Case {
        const char* css;
        std::vector<Transition> want;
    };
    const Case cases[] = {
        // One per property; shorter lists repeat.
        {".box { transition-property: width, opacity, color; transition-duration: 1s, 250ms; "
         "transition-timing-function: linear; transition-delay: 0.5s; }",
         {{"width", 1, 0.5f, "linear"}, {"opacity", 0.25f, 0.5f, "linear"}, {"color", 1, 0.5f, "linear"}}},
        // Without a property list: every property.
        {".box { transition-duration: 2s; }", {{"all", 2, 0, "ease"}}},
        // A later longhand changes one list of the shorthand.
        {".box { transition: width 1s ease-out, opacity 2s 1s; } .box { transition-duration: 3s; }",
         {{"width", 3, 0, "ease-out"}, {"opacity", 3, 1, "ease"}}},
        // The shorthand replaces all four, whatever came before.
        {".box { transition-delay: 4s; transition: scale 100ms; }", {{"scale", 0.1f, 0, "ease"}}},
        {".box { transition: width 1s; transition: initial; }", {}},
        {".box { transition: width 1s; transition-property: none; }", {}},
    };
    for (const auto& c : cases) {
        Stage s(c.css);
        EXPECT_EQ(s.box->resolvedStyle().transitions, c.want) << c.css;
    }

    // Values that do not fit are refused with an error.
    const char* bad[] = {".a { transition-duration: 1; }",
                         ".a { transition-duration: -1s; }",
                         ".a { transition-timing-function: wobbly; }",
                         ".a { transition-property: 1px; }",
                         ".a { transition: width 1s 2s 3s; }",
                         ".a { transition-delay: 1s,, 2s; }"};
    for (const char* css : bad)
        EXPECT_FALSE(StyleSheet::Parse(css)->Errors().empty()) << css;
}

}  // namespace
}  // namespace ql::engine
