/*
 * Checks that markup text becomes a VisualTreeAsset, that the asset clones into separate element
 * trees, and that those trees take sheets, layout and visibility from a Panel or UIDocument.
 * Nested templates and style sheets come from an in-memory map through Files(). Parse collects
 * problems in Errors() and Warnings(), so the tests look at those lists before they rely on a
 * clone. Layout results are read only after UpdateLayoutNow() or Engine::Step() has run. The last
 * test leaves markup out and drives the fields directly through their setters.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/DropdownField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/SliderInt.h"
#include "engine/ui/TemplateContainer.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TwoPaneSplitView.h"
#include "engine/ui/UIDocument.h"
#include "engine/ui/VisualTreeAsset.h"

namespace ql::engine {
namespace {

// The keys must equal the src attributes exactly: the template is asked for as "row", the sheet as
// "row.css". The slider's value of 25 lies above its high value of 20 on purpose, so that clamping
// shows.
const std::map<std::string, std::string> kFiles = {
    {"row", R"(<Template>
  <VisualElement name="row" class="row">
    <Label name="title" text="Row" />
    <SliderInt name="volume" low-value="0" high-value="20" value="25" />
  </VisualElement>
</Template>)"},
    {"row.css", ".row { height: 30px; } .row Label { color: #ff0000; }"},
    {"self", R"(<Template><Template name="Self" src="self"/></Template>)"},
};

// One lookup serves as both the template and the sheet source. A name missing from the map gives
// nullopt, which Parse reports as an error, as the 'none.css' case shows. The lambda captures
// nothing because kFiles has static storage, so the returned Sources may outlive this call.
VisualTreeAsset::Sources Files() {
    auto find = [](std::string_view name) -> std::optional<std::string> {
        auto it = kFiles.find(std::string(name));
        if (it == kFiles.end())
            return std::nullopt;
        return it->second;
    };
    return {find, find};
}

// The numbers are chosen so that parsing has to do work: "abcdef" is cut to three characters,
// index 1 picks the second choice, and the 4px padding leaves 192 of the 200px for the split view.
constexpr const char* kScreen = R"(<Template>
  <Style src="row.css" />
  <Template name="Row" src="row" />
  <VisualElement name="list" class="list big" style="padding: 4px; width: 200px">
    <Instance template="Row" name="first" />
    <Instance template="Row" name="second" class="selected" />
    <TextField name="search" max-length="3" value="abcdef" label="Search" />
    <DropdownField name="sort" choices="Newest, Oldest, Popular" index="1" />
    <ProgressBar name="load" low-value="0" high-value="200" value="50" title="Loading" />
    <TwoPaneSplitView name="split" fixed-pane-index="1" fixed-pane-initial-dimension="80">
      <Label text="left" />
      <Label text="right" />
    </TwoPaneSplitView>
  </VisualElement>
</Template>)";

TEST(UiTemplateTests, NestedTemplatesCloneIntoIndependentTrees) {
    auto asset = VisualTreeAsset::Parse(kScreen, "screen", Files());
    // The streamed message is evaluated only when the assertion fails, so Errors()[0] is not
    // touched on an empty list.
    ASSERT_TRUE(asset->Errors().empty()) << asset->Errors()[0].message;
    EXPECT_TRUE(asset->Warnings().empty()) << asset->Warnings()[0].message;
    auto a = asset->Instantiate();
    auto b = asset->Instantiate();
    ASSERT_NE(a->Q("first"), nullptr);
    EXPECT_STREQ(a->Q("first")->TypeName(), "TemplateContainer");
    // Both instances hold a "title", so the search starts from the instance and not from the root.
    auto* titleA = a->Q("first")->Q<Label>("title");
    auto* titleB = b->Q("first")->Q<Label>("title");
    ASSERT_TRUE(titleA && titleB);
    EXPECT_NE(titleA, titleB);
    // If clones shared their elements, this change would also show in the second tree.
    titleA->SetText("changed");
    EXPECT_EQ(titleB->text(), "Row");
    EXPECT_TRUE(a->Q("second")->ClassListContains("selected"));
    EXPECT_TRUE(a->Q("list")->ClassListContains("big"));

    // Typed attributes reached their factories.
    auto* slider = a->Q<SliderInt>("volume");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->highValue(), 20);
    EXPECT_EQ(slider->value(), 20);  // clamped
    auto* search = a->Q<TextField>("search");
    EXPECT_EQ(search->value(), "abc");
    EXPECT_EQ(search->label(), "Search");
    EXPECT_EQ(search->textInputElement()->text(), "abc");
    auto* sort = a->Q<DropdownField>("sort");
    EXPECT_EQ(sort->choices, (std::vector<std::string>{"Newest", "Oldest", "Popular"}));
    EXPECT_EQ(sort->value(), "Oldest");
    // The share of the range, (50 - 0) / (200 - 0), is stored as a percentage width, so it can be
    // checked before any layout has run.
    EXPECT_EQ(a->Q<ProgressBar>("load")->progressElement()->style().width.value, Length::Percent(25));

    // Sheets and markup styles apply once attached.
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
    panel.SetScreenSize(400, 400);
    panel.visualTree()->Add(a);
    panel.UpdateLayoutNow();
    EXPECT_EQ(a->Q("list")->layout().width, 200);
    EXPECT_EQ(a->Q("first")->Q("row")->layout().height, 30);
    // The red comes from the ".row Label" rule, so this shows that the screen's sheet reaches
    // labels inside a nested instance.
    EXPECT_EQ(titleA->resolvedStyle().color, Color(1, 0, 0, 1));
    auto* split = a->Q<TwoPaneSplitView>("split");
    EXPECT_EQ(split->pane(1)->layout().width, 80);
    // The fixed pane is index 1 and takes its 80 first; pane 0 gets the remaining 112 of the inner
    // width.
    EXPECT_EQ(split->pane(0)->layout().width, 192 - 80);
    // The std::string makes this compare characters; two char pointers would be compared by
    // address.
    EXPECT_EQ(split->pane(1)->ElementAt(0)->TypeName(), std::string("Label"));
}

TEST(UiTemplateTests, ProblemsAreReportedWithTheirLines) {
    const struct {
        const char* markup;
        int line;
        const char* message;
        bool warning;
    } cases[] = {
        {"<Template>\n<Wobble/>\n</Template>", 2, "Unknown element type 'Wobble'.", false},
        {"<Template>\n\n<Label text='x' colour='red'/>\n</Template>", 3,
         "Unknown attribute 'colour' on 'Label'.", true},
        {"<Template>\n<SliderInt value='lots'/>\n</Template>", 2,
         "The attribute 'value' of 'SliderInt' is not a valid whole number; its default is used.", true},
        {"<Template>\n<Label>\n</Template>", 3, "The markup is not well formed: Start-end tags mismatch.",
         false},
        {"<Template>\n<Style src='none.css'/></Template>", 2, "The style sheet 'none.css' was not found.",
         false},
        {"<Template>\n<Instance template='Nope'/></Template>", 2,
         "The instance names an unknown template 'Nope'.", false},
        {"<Root/>", 1, "The markup's root element must be 'Template'.", false},
    };
    for (const auto& c : cases) {
        auto asset = VisualTreeAsset::Parse(c.markup, "t", Files());
        const auto& list = c.warning ? asset->Warnings() : asset->Errors();
        // This must be an ASSERT because list[0] is read next. Each case has to put exactly one
        // entry in its list, so a follow-on message would fail it too.
        ASSERT_EQ(list.size(), 1u) << c.markup;
        EXPECT_EQ(list[0].line, c.line) << c.markup;
        EXPECT_EQ(list[0].message, c.message);
    }
}

TEST(UiTemplateTests, HostileMarkupIsCappedNotFatal) {
    // A template that includes itself.
    auto self =
        VisualTreeAsset::Parse("<Template><Template name='S' src='self'/></Template>", "self", Files());
    ASSERT_FALSE(self->Errors().empty());
    EXPECT_NE(self->Errors()[0].message.find("includes itself"), std::string::npos);

    // Very deep nesting: read up to the cap, the rest skipped with one error.
    std::string deep = "<Template>";
    for (int i = 0; i < 5000; ++i)
        deep += "<VisualElement>";
    for (int i = 0; i < 5000; ++i)
        deep += "</VisualElement>";
    deep += "</Template>";
    auto asset = VisualTreeAsset::Parse(deep);
    ASSERT_EQ(asset->Errors().size(), 1u);
    // The chain has one element per level, so the number kept equals the depth cap. The 5000
    // levels must stay above MaxDepth, or nothing would be cut.
    EXPECT_EQ(asset->ElementCount(), static_cast<size_t>(VisualTreeAsset::MaxDepth));
    EXPECT_NE(asset->Instantiate(), nullptr);

    // Too many elements.
    std::string wide = "<Template>";
    for (size_t i = 0; i < VisualTreeAsset::MaxElements + 10; ++i)
        wide += "<VisualElement/>";
    wide += "</Template>";
    auto big = VisualTreeAsset::Parse(wide);
    // Ten elements are over the cap, yet one error is expected: the overflow is reported once, not
    // per skipped element.
    ASSERT_EQ(big->Errors().size(), 1u);
    EXPECT_EQ(big->ElementCount(), VisualTreeAsset::MaxElements);

    // Too large a text is not read at all.
    auto huge = VisualTreeAsset::Parse(std::string(VisualTreeAsset::MaxTextBytes + 1, ' '));
    ASSERT_EQ(huge->Errors().size(), 1u);
}

TEST(UiTemplateTests, ADocumentShowsItsAssetWhileActive) {
    // Declared first so that it is destroyed last, after the object and document that live under
    // it.
    Engine engine;
    auto go = GameObject::Create("ui");
    auto document = go->AddComponent<UIDocument>();
    PanelSettings settings;
    settings.scaleMode = PanelScaleMode::ConstantPixelSize;
    settings.scale = 2;
    document->SetPanelSettings(settings);
    document->SetVisualTreeAsset(VisualTreeAsset::Parse(kScreen, "screen", Files()));
    // This reference is kept across deactivation and the asset swap, so the document must keep the
    // same root element throughout.
    auto& root = document->rootVisualElement();
    ASSERT_NE(root.Q("list"), nullptr);
    EXPECT_FLOAT_EQ(document->panel().Scale(), 2);
    go->SetActive(false);
    // Deactivating hides the root through its display style; the content stays in the tree.
    EXPECT_EQ(root.style().display.value, DisplayStyle::None);
    go->SetActive(true);
    EXPECT_EQ(root.style().display.value, DisplayStyle::Flex);
    // A new asset replaces the content and its sheets.
    document->SetVisualTreeAsset(VisualTreeAsset::Parse("<Template><Label name='only'/></Template>"));
    EXPECT_EQ(root.Q("list"), nullptr);
    EXPECT_NE(root.Q("only"), nullptr);
    EXPECT_TRUE(root.StyleSheets().empty());
    // The new content gets its layout during the step, so its width is read afterwards.
    engine.Step();
    EXPECT_GT(root.Q("only")->layout().width, 0);
}

TEST(UiTemplateTests, FieldsNotifyOnlyThroughTheirSetter) {
    TextField field;
    std::vector<std::pair<std::string, std::string>> changes;
    field.RegisterCallback<ChangeEvent<std::string>>([&](const ChangeEvent<std::string>& e) {
        EXPECT_EQ(e.target, &field);
        changes.emplace_back(e.previousValue, e.newValue);
    });
    field.SetValue("a");
    field.SetValue("a");  // unchanged: no event
    // This stores "b" silently, so the next event must report "b", not "a", as its previous value.
    field.SetValueWithoutNotify("b");
    field.SetValue("c");
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"", "a"}, {"b", "c"}}));

    DropdownField dropdown;
    dropdown.choices = {"x", "y"};
    auto menu = dropdown.BuildMenu();
    ASSERT_EQ(menu.Items().size(), 2u);
    // No value has been chosen yet, so no item starts out checked.
    EXPECT_FALSE(menu.Items()[0].checked);
    EXPECT_TRUE(menu.Choose(1));
    EXPECT_EQ(dropdown.value(), "y");
    EXPECT_EQ(dropdown.index(), 1);
    // The check mark is read from a newly built menu, which reflects the value just chosen.
    EXPECT_TRUE(dropdown.BuildMenu().Items()[1].checked);
    // An index past the two items is refused with false.
    EXPECT_FALSE(menu.Choose(5));

    SliderInt slider;
    slider.SetRange(10, 0);  // swapped
    slider.SetValue(-4);
    EXPECT_EQ(slider.value(), 0);
    // The reversed bounds became 0 to 10, so 5 puts the dragger at 50 percent.
    slider.SetValue(5);
    EXPECT_EQ(slider.dragger()->style().left.value, Length::Percent(50));
}

}  // namespace
}  // namespace ql::engine
