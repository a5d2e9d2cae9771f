/*
 * Checks how an event travels through the element tree: down from the ancestors, through the
 * target, back up, and into the target's default actions. ThreeLevels builds a chain of three
 * logging elements, lets one chosen callback act on the event, and returns the trace as one string
 * to compare. The later tests change the tree or the callback lists during a dispatch, nest and
 * throw inside callbacks, and look at pooled events and at the bubbling of particular event types.
 * Most dispatches run inside SendEvent, so results can be checked as soon as it returns.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/InputEvents.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {
namespace {

// Logs its default actions into a shared trace.
class Traced : public VisualElement {
public:
    Traced(std::string name, std::vector<std::string>& trace)
        : VisualElement(std::move(name)), _trace(trace) {}

protected:
    // "dt" is logged after the target's own callbacks and "d" at the end of the dispatch. Other
    // event types are filtered out, so they leave no mark in the trace.
    void ExecuteDefaultActionAtTarget(UIEvent& e) override {
        if (e.Is<PointerDownEvent>())
            _trace.push_back(Name() + "dt");
    }
    void ExecuteDefaultAction(UIEvent& e) override {
        if (e.Is<PointerDownEvent>())
            _trace.push_back(Name() + "d");
    }

private:
    std::vector<std::string>& _trace;
};

// A custom type that reaches its target only.
struct OnlyTargetEvent : EventBase<OnlyTargetEvent> {
    int value = 0;
};

// G > P > C on a panel. Each element logs a trickle-down callback ("G↓")
// and two bubble ones ("G↑a", "G↑b"); `act` runs inside the callback named
// `at`.
struct ThreeLevels {
    std::vector<std::string> trace;  // outlives the panel and its detach events
    Panel panel;
    std::shared_ptr<Traced> g = std::make_shared<Traced>("G", trace);
    std::shared_ptr<Traced> p = std::make_shared<Traced>("P", trace);
    std::shared_ptr<Traced> c = std::make_shared<Traced>("C", trace);
    std::string at;
    std::function<void(UIEvent&)> act;

    ThreeLevels() {
        panel.visualTree()->Add(g);
        g->Add(p);
        p->Add(c);
        for (Traced* e : {g.get(), p.get(), c.get()}) {
            Listen(*e, e->Name() + "↓", TrickleDown::TrickleDown);
            Listen(*e, e->Name() + "↑a", TrickleDown::NoTrickleDown);
            Listen(*e, e->Name() + "↑b", TrickleDown::NoTrickleDown);
        }
    }
    // The label is taken by value because the callback keeps it after this call has returned. The
    // callback also captures `this`, so a ThreeLevels must not be copied or moved once built.
    void Listen(VisualElement& e, std::string label, TrickleDown phase) {
        e.RegisterCallback<PointerDownEvent>(
            [this, label](PointerDownEvent& ev) {
                trace.push_back(label);
                // An empty `act` has to be skipped: the first case assigns a null function
                // pointer, which makes an empty std::function, and calling one throws.
                if (label == at && act)
                    act(ev);
            },
            phase);
    }
    // Joins the trace since construction and does not clear it, so a tree is good for one run; a
    // second would repeat the entries of the first.
    std::string Run() {
        auto e = PointerDownEvent::GetPooled();
        c->SendEvent(*e);
        std::string out;
        for (const auto& t : trace)
            out += (out.empty() ? "" : " ") + t;
        return out;
    }
};

void Stop(UIEvent& e) {
    e.StopPropagation();
}
void StopNow(UIEvent& e) {
    e.StopImmediatePropagation();
}
void Prevent(UIEvent& e) {
    e.PreventDefault();
}

TEST(UiEventTests, PropagationOrderWithStopAndPreventAtEachLevel) {
    struct Case {
        const char* at;
        void (*act)(UIEvent&);
        const char* expected;
    };
    // In the first row G and P hear the event on the way down, C runs its trickle-down callback,
    // both bubble ones and its at-target default (Cdt), P and G follow on the way up, and Cd
    // closes the dispatch. The other rows repeat this walk with one action at one callback. Stop
    // at P↑a still lets P↑b run, as it works between elements; StopNow there cuts off P↑b too.
    // Prevent at P↑a comes after Cdt has run, so just Cd is lost.
    const Case cases[] = {
        {"", nullptr, "G↓ P↓ C↓ C↑a C↑b Cdt P↑a P↑b G↑a G↑b Cd"},
        // Stopping keeps later elements out, never the default actions.
        {"G↓", Stop, "G↓ Cdt Cd"},
        {"P↓", Stop, "G↓ P↓ Cdt Cd"},
        {"C↓", Stop, "G↓ P↓ C↓ C↑a C↑b Cdt Cd"},  // the target is one element
        {"C↓", StopNow, "G↓ P↓ C↓ Cdt Cd"},
        {"C↑a", Stop, "G↓ P↓ C↓ C↑a C↑b Cdt Cd"},
        {"C↑a", StopNow, "G↓ P↓ C↓ C↑a Cdt Cd"},
        {"P↑a", Stop, "G↓ P↓ C↓ C↑a C↑b Cdt P↑a P↑b Cd"},
        {"P↑a", StopNow, "G↓ P↓ C↓ C↑a C↑b Cdt P↑a Cd"},
        {"G↑b", StopNow, "G↓ P↓ C↓ C↑a C↑b Cdt P↑a P↑b G↑a G↑b Cd"},
        // Preventing keeps every callback and drops the default actions
        // still to come.
        {"G↓", Prevent, "G↓ P↓ C↓ C↑a C↑b P↑a P↑b G↑a G↑b"},
        {"C↑b", Prevent, "G↓ P↓ C↓ C↑a C↑b P↑a P↑b G↑a G↑b"},
        {"P↑a", Prevent, "G↓ P↓ C↓ C↑a C↑b Cdt P↑a P↑b G↑a G↑b"},
        {"G↑b", Prevent, "G↓ P↓ C↓ C↑a C↑b Cdt P↑a P↑b G↑a G↑b"},
    };
    for (const auto& k : cases) {
        ThreeLevels tree;
        tree.at = k.at;
        tree.act = k.act;
        EXPECT_EQ(tree.Run(), k.expected) << "at " << k.at;
    }
}

TEST(UiEventTests, PhaseAndCurrentTargetFollowTheWay) {
    ThreeLevels tree;
    std::vector<std::pair<std::string, PropagationPhase>> seen;
    // One ancestor and the target are enough to show three phases. The target reports AtTarget for
    // both of its registrations, whichever way they were made.
    for (auto* e : {tree.g.get(), tree.c.get()})
        for (auto phase : {TrickleDown::TrickleDown, TrickleDown::NoTrickleDown})
            e->RegisterCallback<PointerDownEvent>(
                [&](const PointerDownEvent& ev) {
                    EXPECT_EQ(ev.target, tree.c.get());
                    seen.emplace_back(ev.currentTarget()->Name(), ev.propagationPhase());
                },
                phase);
    auto e = PointerDownEvent::GetPooled();
    tree.c->SendEvent(*e);
    using P = PropagationPhase;
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, P>>{
                        {"G", P::TrickleDown}, {"C", P::AtTarget}, {"C", P::AtTarget}, {"G", P::BubbleUp}}));
    EXPECT_FALSE(e->dispatching());
    EXPECT_EQ(e->currentTarget(), nullptr);
}

TEST(UiEventTests, AnElementLeavingTheTreeOnTheWayGetsNothingMore) {
    ThreeLevels tree;
    tree.at = "P↓";
    // `tree.c` keeps the element alive, so what silences C is that it has left the tree, not that
    // it was destroyed.
    tree.act = [&](UIEvent&) { tree.c->RemoveFromHierarchy(); };
    // P and G stay on the way back up; the removed target and its default
    // actions are skipped.
    EXPECT_EQ(tree.Run(), "G↓ P↓ P↑a P↑b G↑a G↑b");

    ThreeLevels second;
    second.at = "C↑a";
    // Cutting off P takes its child C along, so both default actions of C are missing although its
    // callbacks ran.
    second.act = [&](UIEvent&) { second.p->RemoveFromHierarchy(); };
    // The target's running callbacks finish; below the cut nothing more
    // happens, above it the element still in place hears the bubble.
    EXPECT_EQ(second.Run(), "G↓ P↓ C↓ C↑a C↑b G↑a G↑b");
}

TEST(UiEventTests, TypesWithoutPropagationReachOnlyTheTargetAndDisabledSkipInput) {
    ThreeLevels tree;
    std::vector<std::string> seen;
    // Each element listens both ways, so an event that trickled or bubbled would leave names
    // besides the target's. The target runs both callbacks, hence P7 twice.
    for (auto* e : {tree.g.get(), tree.p.get(), tree.c.get()}) {
        e->RegisterCallback<OnlyTargetEvent>(
            [&, e](OnlyTargetEvent& ev) { seen.push_back(e->Name() + std::to_string(ev.value)); },
            TrickleDown::TrickleDown);
        e->RegisterCallback<OnlyTargetEvent>(
            [&, e](OnlyTargetEvent& ev) { seen.push_back(e->Name() + std::to_string(ev.value)); });
    }
    tree.p->SendEvent(OnlyTargetEvent{nullptr, 7});
    EXPECT_EQ(seen, (std::vector<std::string>{"P7", "P7"}));

    // Input events pass disabled elements by; others reach them.
    tree.p->SetEnabled(false);
    // Disabling P covers its child C as well: neither logs anything, C's default actions are
    // skipped too, and G still hears the event both ways.
    EXPECT_EQ(tree.Run(), "G↓ G↑a G↑b");
    seen.clear();
    tree.c->SendEvent(OnlyTargetEvent{nullptr, 1});
    EXPECT_EQ(seen, (std::vector<std::string>{"C1", "C1"}));
}

TEST(UiEventTests, CallbacksAddedOrRemovedDuringADispatch) {
    Panel panel;
    auto e = std::make_shared<VisualElement>("e");
    panel.visualTree()->Add(e);
    std::vector<std::string> log;
    int late = 0, second = 0;
    const int first = e->RegisterCallback<PointerDownEvent>([&](PointerDownEvent&) {
        log.push_back("first");
        // Without this guard each dispatch would register one more "late". It relies on a
        // registration's id not being 0.
        if (late == 0)
            late = e->RegisterCallback<PointerDownEvent>([&](PointerDownEvent&) { log.push_back("late"); });
        // `second` is captured by reference and gets its id before the first send. Its callback is
        // removed by the very dispatch that was about to reach it, so it does not log. On the next
        // send the id is already gone, and removing it again has to do nothing.
        e->UnregisterCallback<PointerDownEvent>(second);
    });
    second = e->RegisterCallback<PointerDownEvent>([&](PointerDownEvent&) { log.push_back("second"); });
    EXPECT_TRUE(e->HasCallback<PointerDownEvent>());
    e->SendEvent(PointerDownEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));  // the new one waits for the next event
    e->SendEvent(PointerDownEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "late"}));
    e->UnregisterCallback<PointerDownEvent>(first);
    e->UnregisterCallback<PointerUpEvent>(late);  // wrong type: stays
    e->SendEvent(PointerDownEvent{});
    EXPECT_EQ(log.back(), "late");
    EXPECT_EQ(log.size(), 4u);
}

TEST(UiEventTests, NestedDispatchAndAnElementDroppedByItsOwnCallback) {
    Panel panel;
    auto a = std::make_shared<VisualElement>("a");
    panel.visualTree()->Add(a);
    std::vector<std::string> log;
    VisualElement* raw = a.get();
    // Captures the raw pointer: an owning one, stored in the element's own callback, would keep
    // the element alive and the expiry check below would fail.
    raw->RegisterCallback<PointerDownEvent>([&, raw](PointerDownEvent& e) {
        log.push_back("down");
        raw->SendEvent(OnlyTargetEvent{nullptr, 1});  // dispatched at once, inside
        raw->SendEvent(e);                            // already on its way: refused
        log.push_back("down done");
    });
    raw->RegisterCallback<OnlyTargetEvent>([&](OnlyTargetEvent&) { log.push_back("inner"); });
    raw->SendEvent(PointerDownEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "inner", "down done"}));

    // The last reference goes inside the element's own callback: the
    // callbacks running finish, the element goes once the dispatch is over.
    std::weak_ptr<VisualElement> weak = a;
    // Now the tree holds the last strong reference, so `raw` must not be used once the send below
    // has returned.
    a.reset();
    log.clear();
    int bubbled = 0;
    panel.visualTree()->RegisterCallback<PointerUpEvent>([&](PointerUpEvent&) { ++bubbled; });
    raw->RegisterCallback<PointerUpEvent>([&, raw](PointerUpEvent&) {
        raw->RemoveFromHierarchy();
        log.push_back("removed");
    });
    raw->RegisterCallback<PointerUpEvent>([&](PointerUpEvent&) { log.push_back("after"); });
    raw->SendEvent(PointerUpEvent{});
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(log, (std::vector<std::string>{"removed", "after"}));
    EXPECT_EQ(bubbled, 1);  // the root is still where it was

    // A throwing callback leaves the event and the element usable.
    auto b = std::make_shared<VisualElement>("b");
    panel.visualTree()->Add(b);
    int calls = 0;
    b->RegisterCallback<OnlyTargetEvent>([&](OnlyTargetEvent&) {
        if (++calls == 1)
            throw std::runtime_error("first");
    });
    OnlyTargetEvent again;
    // The same event object is sent twice. Had the throw left it marked as dispatching, the second
    // send would be refused like the nested one above and `calls` would stay at 1.
    EXPECT_THROW(b->SendEvent(again), std::runtime_error);
    EXPECT_FALSE(again.dispatching());
    b->SendEvent(again);
    EXPECT_EQ(calls, 2);
}

TEST(UiEventTests, PooledEventsComeBackWithoutStaleFields) {
    PointerMoveEvent* first = nullptr;
    {
        auto e = PointerMoveEvent::GetPooled();
        first = e.get();
        e->pointerId = 7;
        e->position = {3, 4};
        e->deltaPosition = {1, 1};
        e->button = 2;
        e->modifiers = EventModifiers::Shift;
        e->StopImmediatePropagation();
        e->PreventDefault();
        // The send fills in the target too. This element dies with the block, so a target left in
        // the pooled event would dangle.
        auto target = std::make_shared<VisualElement>();
        target->SendEvent(*e);
    }
    const size_t pooled = PointerMoveEvent::PooledCount();
    EXPECT_GE(pooled, 1u);
    auto again = PointerMoveEvent::GetPooled();
    // Holds, whatever else is in the pool, because the event returned last is handed out first.
    EXPECT_EQ(again.get(), first);  // reused, not allocated
    EXPECT_EQ(PointerMoveEvent::PooledCount(), pooled - 1);
    EXPECT_EQ(again->pointerId, PointerId::mousePointerId);
    EXPECT_EQ(again->position, Vector2());
    EXPECT_EQ(again->deltaPosition, Vector2());
    EXPECT_EQ(again->button, -1);
    EXPECT_EQ(again->modifiers, EventModifiers::None);
    EXPECT_EQ(again->target, nullptr);
    EXPECT_FALSE(again->isPropagationStopped());
    EXPECT_FALSE(again->isImmediatePropagationStopped());
    EXPECT_FALSE(again->isDefaultPrevented());
    EXPECT_EQ(again->eventTypeId(), PointerMoveEvent::TypeId());
    EXPECT_NE(PointerMoveEvent::TypeId(), PointerDownEvent::TypeId());
    EXPECT_TRUE(again->bubbles());
    EXPECT_TRUE(again->tricklesDown());

    // Strings are reset too.
    {
        auto t = TextInputEvent::GetPooled();
        t->text = "left over";
    }
    EXPECT_EQ(TextInputEvent::GetPooled()->text, "");
}

TEST(UiEventTests, ChangeAndTransitionEventsBubbleToAncestors) {
    Panel panel;
    auto form = std::make_shared<VisualElement>("form");
    auto field = std::make_shared<VisualElement>("field");
    panel.visualTree()->Add(form);
    form->Add(field);
    std::vector<std::string> seen;
    form->RegisterCallback<ChangeEvent<int>>([&](const ChangeEvent<int>& e) {
        seen.push_back(e.target->Name() + " " + std::to_string(e.previousValue) + ">" +
                       std::to_string(e.newValue));
    });
    panel.visualTree()->RegisterCallback<TransitionRunEvent>([&](const TransitionRunEvent& e) {
        seen.push_back(std::string("run ") + e.property + " on " + e.target->Name());
    });
    // The form hears this event and the root, one level further up, the next one. Both log
    // e.target, which stays the field while the event bubbles.
    field->SendEvent(ChangeEvent<int>{nullptr, 1, 2});
    SendTransitionEvent<TransitionRunEvent>(*field, "opacity", 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"field 1>2", "run opacity on field"}));
}

TEST(UiEventTests, CustomStyleResolvedOnEveryRestyle) {
    Panel panel;
    auto e = std::make_shared<VisualElement>("e");
    int count = 0;
    std::string seen;
    e->RegisterCallback<CustomStyleResolvedEvent>([&](const CustomStyleResolvedEvent& ev) {
        ++count;
        const std::string* v = ev.target->resolvedStyle().CustomProperty("--tint");
        seen = v ? *v : "";
    });
    panel.visualTree()->Add(e);
    panel.UpdateLayoutNow();
    EXPECT_EQ(count, 1);
    panel.UpdateLayoutNow();
    EXPECT_EQ(count, 1);  // nothing restyled
    // The class matches no style set up in this test, yet adding it is enough to have the element
    // restyled and the event sent again.
    e->AddToClassList("other");
    panel.UpdateLayoutNow();
    EXPECT_EQ(count, 2);  // the same custom properties, restyled all the same
    EXPECT_EQ(seen, "");
}

}  // namespace
}  // namespace ql::engine
