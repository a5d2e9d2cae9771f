/*
 * Checks the element tree on its own, with no style sheet: how children are added, moved, found
 * and removed, and how callbacks, panel attachment, dirty flags and timers follow from that. The
 * cases build small trees with Make or Card and compare the raw pointers the tree hands back with
 * the shared pointers they hold. Attachment needs a Panel, and the scheduler also an Engine, whose
 * steps move the panel's time on.
 */
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {
namespace {

// A composite whose logical children live in an inner part.
class Card : public VisualElement {
public:
    // HierarchyAdd puts the body directly under the card; Add would go through contentContainer,
    // which is the body itself. The raw pointer is taken first because the move leaves the local
    // one empty.
    Card() {
        auto body = std::make_shared<VisualElement>("body");
        _body = body.get();
        HierarchyAdd(std::move(body));
    }
    const char* TypeName() const noexcept override { return "Card"; }
    VisualElement* contentContainer() noexcept override { return _body; }

private:
    // Not owning: the card's hierarchy holds the body that was moved into it.
    VisualElement* _body;
};

std::shared_ptr<VisualElement> Make(const char* name, std::initializer_list<const char*> classes = {}) {
    auto e = std::make_shared<VisualElement>(name);
    for (const char* c : classes)
        e->AddToClassList(c);
    return e;
}

TEST(UiTreeTests, LogicalChildrenGoThroughTheContentContainer) {
    auto card = std::make_shared<Card>();
    auto a = Make("a");
    card->Add(a);
    EXPECT_EQ(card->childCount(), 1);
    EXPECT_EQ(card->HierarchyChildCount(), 1);  // only the body
    // Two parents for one element: the hierarchy sees the body, while parent() skips that inner
    // part and gives the card.
    EXPECT_EQ(a->hierarchyParent(), card->Q("body"));
    EXPECT_EQ(a->parent(), card.get());
    EXPECT_EQ(card->ElementAt(0), a);
    card->Remove(a.get());
    EXPECT_EQ(card->childCount(), 0);
    EXPECT_EQ(a->hierarchyParent(), nullptr);
}

TEST(UiTreeTests, InsertMovesAndRefusesCycles) {
    auto root = Make("root");
    auto a = Make("a"), b = Make("b"), c = Make("c");
    root->Add(a);
    root->Add(b);
    root->Add(c);
    // A child that is already there is moved, not added twice, so the order becomes c, a, b and
    // the count stays 3.
    root->Insert(0, c);  // move within the same parent
    EXPECT_EQ(root->ElementAt(0), c);
    EXPECT_EQ(root->childCount(), 3);
    a->Add(Make("deep"));
    // The root is an ancestor of "deep", so adding it there would close a loop.
    EXPECT_THROW(a->Q("deep")->Add(root), base::InvalidOperationException);
    EXPECT_THROW(root->Insert(9, Make("x")), base::ArgumentOutOfRangeException);
    b->Add(a);  // reparenting removes from the old parent
    // Of c, a and b, a has moved under b, which leaves two.
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(a->hierarchyParent(), b.get());
}

TEST(UiTreeTests, QueriesByNameClassAndTypeInDocumentOrder) {
    auto root = Make("root");
    auto row1 = Make("row", {"row"});
    auto row2 = Make("row", {"row", "selected"});
    auto img = std::make_shared<Image>("icon");
    row1->Add(img);
    root->Add(row1);
    root->Add(row2);
    // Both rows carry the same name; the one added first wins.
    EXPECT_EQ(root->Q("row"), row1.get());
    EXPECT_EQ(root->Q({}, "selected"), row2.get());
    EXPECT_EQ(root->QueryAll({}, "row").size(), 2u);
    EXPECT_EQ(root->Q<Image>(), img.get());
    // Type and name must both match: there is an Image, but it is named "icon".
    EXPECT_EQ(root->Q<Image>("other"), nullptr);
    EXPECT_STREQ(img->TypeName(), "Image");
    EXPECT_EQ(root->Q("missing"), nullptr);
}

// A chain of 20000 single children would exhaust the stack if the query called itself per level.
// Letting go of the root at the end takes down the same depth.
TEST(UiTreeTests, DeepTreesAreVisitedWithoutRecursion) {
    auto root = Make("root");
    VisualElement* tip = root.get();
    for (int i = 0; i < 20000; ++i) {
        auto next = Make("n");
        VisualElement* raw = next.get();
        tip->Add(std::move(next));
        tip = raw;
    }
    tip->SetName("tip");
    EXPECT_EQ(root->Q("tip"), tip);
}

TEST(UiTreeTests, PropertyBagUserDataAndCallbacks) {
    auto e = Make("e");
    e->SetProperty("count", 3);
    // Setting a key again replaces its value, so the cast below reads 4. The cast must name the
    // stored type exactly, here int.
    e->SetProperty("count", 4);
    ASSERT_NE(e->GetProperty("count"), nullptr);
    EXPECT_EQ(std::any_cast<int>(*e->GetProperty("count")), 4);
    EXPECT_FALSE(e->HasProperty("other"));
    e->userData = std::string("x");
    EXPECT_EQ(std::any_cast<std::string>(e->userData), "x");

    int calls = 0;
    int second = 0;
    const int id = e->RegisterCallback<GeometryChangedEvent>([&](const GeometryChangedEvent&) {
        ++calls;
        // The lambda holds second by reference and reads it at dispatch, after the registration
        // below has filled in the real id. Were the removed callback still run in this dispatch,
        // calls would be 101.
        e->UnregisterCallback<GeometryChangedEvent>(second);  // removed before it runs
    });
    second = e->RegisterCallback<GeometryChangedEvent>([&](const GeometryChangedEvent&) { calls += 100; });
    e->SendEvent(GeometryChangedEvent{e.get()});
    EXPECT_EQ(calls, 1);
    e->UnregisterCallback<GeometryChangedEvent>(id);
    e->SendEvent(GeometryChangedEvent{e.get()});
    EXPECT_EQ(calls, 1);
}

TEST(UiTreeTests, AttachAndDetachReachTheWholeSubtree) {
    Panel panel;
    auto parent = Make("p");
    auto child = Make("c");
    parent->Add(child);
    std::vector<std::string> log;
    // The loop variable is captured by value, as each callback must keep its own element. A
    // missing destination panel would show as "attach p?" in the log.
    for (auto* e : {parent.get(), child.get()}) {
        e->RegisterCallback<AttachToPanelEvent>([&log, e](const AttachToPanelEvent& ev) {
            log.push_back("attach " + e->Name() + (ev.destinationPanel ? "" : "?"));
        });
        e->RegisterCallback<DetachFromPanelEvent>(
            [&log, e](const DetachFromPanelEvent&) { log.push_back("detach " + e->Name()); });
    }
    panel.visualTree()->Add(parent);
    EXPECT_EQ(child->panel(), &panel);
    parent->RemoveFromHierarchy();
    EXPECT_EQ(child->panel(), nullptr);
    // Parents come before children both on the way in and on the way out.
    EXPECT_EQ(log, (std::vector<std::string>{"attach p", "attach c", "detach p", "detach c"}));
}

TEST(UiTreeTests, VersionsPseudoStatesAndEnabling) {
    auto parent = Make("p");
    auto child = Make("c");
    parent->Add(child);
    const auto v = child->Version();
    child->AddToClassList("x");
    child->AddToClassList("x");  // no change, no version
    EXPECT_EQ(child->Version(), v + 1);
    EXPECT_TRUE(child->PendingChanges() & static_cast<uint32_t>(VersionChangeType::Styles));
    EXPECT_TRUE(parent->SubtreeDirty());

    // The child is never disabled itself; it takes the state from its parent and loses it again
    // with it.
    parent->SetEnabled(false);
    EXPECT_FALSE(child->enabledInHierarchy());
    EXPECT_TRUE(HasAll(child->pseudoStates(), PseudoStates::Disabled));
    parent->SetEnabled(true);
    EXPECT_FALSE(HasAll(child->pseudoStates(), PseudoStates::Disabled));
    // Pins the numeric values, so that reordering either enum fails here.
    EXPECT_EQ(static_cast<int>(PseudoStates::Checked), 8);
    EXPECT_EQ(static_cast<int>(VersionChangeType::Repaint), 2048);
}

TEST(UiTreeTests, SchedulerRunsInPanelTime) {
    Engine engine;
    Panel panel;
    auto e = Make("e");
    panel.visualTree()->Add(e);
    std::vector<int64_t> runs;
    int once = 0;
    bool stop = false;
    // Due first at 100 ms, then every 50 ms; 25 frames of 10 ms end at 250, which gives the four
    // runs below.
    auto item = e->schedule().Execute([&](TimerState t) { runs.push_back(t.now); });
    item.StartingIn(100).Every(50).Until([&] { return stop; });
    e->schedule().Execute([&] { ++once; });
    // The engine's frames update the panel: 10 ms each.
    for (int i = 0; i < 25; ++i) {
        engine.Step(0.010f);
    }
    EXPECT_EQ(once, 1);
    EXPECT_EQ(runs, (std::vector<int64_t>{100, 150, 200, 250}));
    // Ten paused frames take the panel from 250 to 350 ms without a run.
    item.Pause();
    for (int i = 0; i < 10; ++i) {
        engine.Step(0.010f);
    }
    EXPECT_EQ(runs.size(), 4u);
    item.Resume();  // delay counted from now: 350 + 100
    for (int i = 0; i < 12; ++i) {
        engine.Step(0.010f);
    }
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs.back(), 450);
    // The next run would be due at 500 ms and the frames go on to 570, but the condition now
    // holds, so the item ends instead of running.
    stop = true;
    for (int i = 0; i < 10; ++i) {
        engine.Step(0.010f);
    }
    EXPECT_EQ(runs.size(), 5u);
    EXPECT_FALSE(item.isActive());
}

}  // namespace
}  // namespace ql::engine
