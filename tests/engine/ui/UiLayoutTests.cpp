/*
 * Lays out small element trees and compares the resulting boxes with ones worked out by hand. The
 * table-driven tests build a new panel for each row, attach a parsed sheet and a container, and
 * read layout() after one update, since the boxes are not filled in before it. Text cases also
 * need a generated font, registered once per process, so that sizes are whole numbers. The
 * remaining tests cover transforms, geometry events that trigger another pass, a tree without a
 * panel, and the scale a panel derives from its settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <unistd.h>

#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/TextElement.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/text/TextLayout.h"
#include "tests/engine/ui/BoxFont.h"

namespace ql::engine {
namespace {

// A leaf with a fixed natural size, standing in for text or an image.
class Fixed : public VisualElement {
public:
    Fixed(float w, float h) : _w(w), _h(h) {}
    bool HasMeasureFunction() const noexcept override { return true; }
    // Only an exact width below the natural one wraps. A 250x20 leaf given exactly 100 returns 100
    // x 60, since ceil(250 / 100) = 3 lines of 20. The check for a positive width keeps the
    // division away from zero; the height mode plays no part in this branch.
    Vector2 MeasureContent(float width, MeasureMode wm, float height, MeasureMode hm) override {
        // Wraps like text: narrower than natural means taller.
        if (wm == MeasureMode::Exactly && width < _w && width > 0)
            return {width, _h * std::ceil(_w / width)};
        return {wm == MeasureMode::Exactly ? width : _w, hm == MeasureMode::Exactly ? height : _h};
    }

private:
    float _w, _h;
};

struct Case {
    const char* what;
    const char* css;  // #c is the container (in a 400x300 panel), #i0.. its children
    int children;
    std::vector<Rect> expected;  // children's boxes relative to the container
    // The default is the whole panel, which a container reaches with flex-grow: 1. A row whose
    // container is sized otherwise has to give its own box.
    Rect container{0, 0, 400, 300};
    // Entry i belongs to child i. A child without an entry, or whose entry has no positive x,
    // becomes a plain element.
    std::vector<Vector2> natural = {};  // children with a measured size
};

// An ASSERT leaves only this helper, so a sheet that fails to parse ends its own row and the
// caller goes on with the next one.
void RunCase(const Case& c) {
    SCOPED_TRACE(c.what);
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
    panel.SetScreenSize(400, 300);
    auto sheet = StyleSheet::Parse(c.css);
    ASSERT_TRUE(sheet->Errors().empty()) << sheet->Errors()[0].message;
    panel.visualTree()->AddStyleSheet(sheet);
    auto container = std::make_shared<VisualElement>("c");
    // These raw pointers rely on the container keeping the children alive, as each loop turn drops
    // its own shared_ptr.
    std::vector<VisualElement*> items;
    for (int i = 0; i < c.children; ++i) {
        std::shared_ptr<VisualElement> child;
        if (static_cast<size_t>(i) < c.natural.size() && c.natural[static_cast<size_t>(i)].x > 0)
            child = std::make_shared<Fixed>(c.natural[static_cast<size_t>(i)].x,
                                            c.natural[static_cast<size_t>(i)].y);
        else
            child = std::make_shared<VisualElement>();
        child->SetName("i" + std::to_string(i));
        items.push_back(child.get());
        container->Add(child);
    }
    panel.visualTree()->Add(container);
    panel.UpdateLayoutNow();
    EXPECT_EQ(container->layout(), c.container);
    // The expected boxes and the children share the index, so a row may not list more boxes than
    // it has children.
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const Rect& got = items[i]->layout();
        const Rect& want = c.expected[i];
        EXPECT_FLOAT_EQ(got.x, want.x) << "item " << i;
        EXPECT_FLOAT_EQ(got.y, want.y) << "item " << i;
        EXPECT_FLOAT_EQ(got.width, want.width) << "item " << i;
        EXPECT_FLOAT_EQ(got.height, want.height) << "item " << i;
    }
}

// Some of the sums, in a 400x300 container: with padding 10px 20px a stretched row item is 300 -
// 20 = 280 tall. An even grow share of 200 is cut to the 50 maximum, so the other item gets 350. A
// third 150 wide item would end at 450, so it moves to the next line at y = 40.
TEST(UiLayoutTests, HandWorkedFlexCases) {
    // Space-between has 400 - 120 = 280 to spare, thus gaps of 140 counted back from x = 360.
    // Absolute offsets start at the container's edge, not inside its padding: right: 10% gives x =
    // 400 - 40 - 40 = 320. Two items that keep their 300 push the third, shrunk to 0, out to x =
    // 600.
    const Case cases[] = {
        {"column by default, children stretch across",
         "#c { flex-grow: 1; } #i0 { height: 50px; } #i1 { height: 20%; }",
         2,
         {{0, 0, 400, 50}, {0, 50, 400, 60}}},
        {"row with fixed widths and padding",
         "#c { flex-grow: 1; flex-direction: row; padding: 10px 20px; } #i0, #i1 { width: 100px; }",
         2,
         {{20, 10, 100, 280}, {120, 10, 100, 280}}},
        {"grow shares the free space by factor",
         "#c { flex-grow: 1; flex-direction: row; } #i0 { flex-grow: 1; } #i1 { flex-grow: 3; width: 40px; }",
         2,
         // free 360: i0 gets 90, i1 40 + 270
         {{0, 0, 90, 300}, {90, 0, 310, 300}}},
        {"grow stops at max and the rest goes to the others",
         "#c { flex-grow: 1; flex-direction: row; } #i0 { flex-grow: 1; max-width: 50px; } #i1 { flex-grow: "
         "1; }",
         2,
         {{0, 0, 50, 300}, {50, 0, 350, 300}}},
        {"shrink weighs by basis and respects min",
         "#c { flex-grow: 1; flex-direction: row; } #i0 { width: 300px; min-width: 0; } "
         "#i1 { width: 300px; flex-shrink: 3; min-width: 200px; }",
         2,
         // overflow 200: by weight i0 -50, i1 -150 -> 150 < min 200: i1 frozen at 200, i0 takes 200
         {{0, 0, 200, 300}, {200, 0, 200, 300}}},
        {"basis wins over width, percentages of the definite parent",
         "#c { flex-grow: 1; flex-direction: row; } #i0 { width: 10px; flex-basis: 25%; flex-shrink: 0; } "
         "#i1 { width: 50%; }",
         2,
         {{0, 0, 100, 300}, {100, 0, 200, 300}}},
        {"wrap breaks lines and stacks them",
         "#c { flex-grow: 1; flex-direction: row; flex-wrap: wrap; } #i0, #i1, #i2 { width: 150px; height: "
         "40px; }",
         3,
         {{0, 0, 150, 40}, {150, 0, 150, 40}, {0, 40, 150, 40}}},
        {"justify center and align end in a row",
         "#c { flex-grow: 1; flex-direction: row; justify-content: center; align-items: flex-end; } "
         "#i0, #i1 { width: 50px; height: 30px; }",
         2,
         {{150, 270, 50, 30}, {200, 270, 50, 30}}},
        {"space-between and row-reverse",
         "#c { flex-grow: 1; flex-direction: row-reverse; justify-content: space-between; } #i0, #i1, #i2 { "
         "width: 40px; }",
         3,
         {{360, 0, 40, 300}, {180, 0, 40, 300}, {0, 0, 40, 300}}},
        {"auto margins centre an item",
         "#c { flex-grow: 1; } #i0 { width: 100px; height: 100px; margin: auto; }",
         1,
         {{150, 100, 100, 100}}},
        {"absolute children are out of flow and placed by offsets",
         "#c { flex-grow: 1; padding: 10px; } #i0 { position: absolute; left: 5px; right: 5px; bottom: 0; "
         "height: 20px; } "
         "#i1 { height: 30px; } #i2 { position: absolute; right: 10%; top: 10px; width: 40px; height: 40px; "
         "}",
         3,
         {{5, 280, 390, 20}, {10, 10, 380, 30}, {320, 10, 40, 40}}},
        {"auto-sized container from content; text wraps to the stretched width",
         "#c { width: 100px; } #i0 { } #i1 { width: 30px; height: 10px; }",
         2,
         {{0, 0, 100, 60}, {0, 60, 30, 10}},
         {0, 0, 100, 70},
         {{250, 20}}},
        {"an item with its own size does not shrink below it unless its minimum says so",
         "#c { flex-grow: 1; flex-direction: row; } #i0 { width: 300px; } #i1 { width: 300px; } "
         "#i2 { width: 300px; min-width: 0; }",
         3,
         {{0, 0, 300, 300}, {300, 0, 300, 300}, {600, 0, 0, 300}}},
        {"display none takes no space",
         "#c { flex-grow: 1; flex-direction: row; } #i0 { display: none; width: 50px; } #i1 { width: 60px; }",
         2,
         {{0, 0, 0, 0}, {0, 0, 60, 300}}},
        {"min-height beats a smaller height, max-height caps",
         "#c { flex-grow: 1; } #i0 { height: 10px; min-height: 30px; } #i1 { height: 500px; max-height: "
         "100px; flex-shrink: 0; }",
         2,
         {{0, 0, 400, 30}, {0, 30, 400, 100}}},
    };
    for (const auto& c : cases)
        RunCase(c);
}

// The box font: every character one em square, so sizes are exact.
const std::string& BoxFamily() {
    // The lambda runs on the first call and its result is kept. If registration fails, the name
    // differs from "Boxes" and the ASSERT_EQ in the text test stops there.
    static const std::string family = [] {
        // The process id keeps test processes that run side by side from writing the same file.
        const auto path =
            std::filesystem::temp_directory_path() / ("ql-box-font-" + std::to_string(::getpid()) + ".ttf");
        test::WriteBoxFont(path);
        const bool ok = TextLayout::RegisterFontFamily("Boxes", path.string());
        std::filesystem::remove(path);  // FreeType keeps it open
        return ok ? std::string("Boxes") : std::string();
    }();
    return family;
}

// At 10px each character, the space included, is 10 wide and a line is 10 high, so "ab cd" is 50
// wide or, broken at 30, 20 high. Centring 10 in 40 gives y = 15. In the last row two characters
// of 10 and two of 20 make 60, and the larger size sets the height.
TEST(UiLayoutTests, TextMeasuredWithTheBoxFont) {
    // This call registers the font, so it has to come before a sheet that names the family.
    ASSERT_EQ(BoxFamily(), "Boxes");
    // Each case: the container's CSS, the label's text, the label's box.
    const struct {
        const char* css;
        const char* text;
        Rect box;
    } cases[] = {
        {"#c { flex-direction: row; }", "ab cd", {0, 0, 50, 10}},               // natural width, one line
        {"#c { width: 30px; }", "ab cd", {0, 0, 30, 20}},                       // wraps at the space
        {"#c { width: 30px; white-space: nowrap; }", "ab cd", {0, 0, 30, 10}},  // no wrapping
        {"#c { width: 20px; }", "abcdef", {0, 0, 20, 10}},                      // no break opportunity
        {"#c { width: 100px; padding: 5px; }", "ab\ncd ef", {5, 5, 90, 20}},    // a line per paragraph
        {"#c { flex-direction: row; align-items: center; height: 40px; }", "ab", {0, 15, 20, 10}},
        {"#c { flex-direction: row; font-size: 20px; }", "<size=50%>ab</size>cd", {0, 0, 60, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
        panel.SetScreenSize(400, 300);
        // Font and size are set on the root and reach the label by inheritance; a font-size on #c
        // replaces the inherited 10px.
        panel.visualTree()->AddStyleSheet(
            StyleSheet::Parse(std::string(":root { font-family: Boxes; font-size: 10px; } ") + c.css));
        auto container = std::make_shared<VisualElement>("c");
        auto label = std::make_shared<Label>();
        label->SetText(c.text);
        container->Add(label);
        panel.visualTree()->Add(container);
        panel.UpdateLayoutNow();
        EXPECT_EQ(label->layout(), c.box) << label->layout().x << "," << label->layout().y << " "
                                          << label->layout().width << "x" << label->layout().height;
    }
}

TEST(UiLayoutTests, TransformsNeverChangeLayout) {
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
    panel.SetScreenSize(200, 200);
    auto e = std::make_shared<VisualElement>("e");
    e->style().width = 50.0f;
    e->style().height = 50.0f;
    panel.visualTree()->Add(e);
    panel.UpdateLayoutNow();
    const Rect before = e->layout();
    const int passes = panel.LayoutPassCount();
    e->style().translate = Translate{Length(30), Length(40)};
    e->style().scale = Scale(Vector3(2, 2, 1));
    panel.UpdateLayoutNow();
    EXPECT_EQ(e->layout(), before);
    // Shows that the update did take in the new style, so the equal boxes are not due to a skipped
    // update.
    EXPECT_EQ(e->resolvedStyle().translate.x.value, 30);
    (void)passes;
}

TEST(UiLayoutTests, GeometryEventsCarryTheirPassAndRelayout) {
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
    panel.SetScreenSize(200, 200);
    auto e = std::make_shared<VisualElement>("e");
    e->style().height = 20.0f;
    std::vector<std::pair<float, int>> seen;
    // One UpdateLayoutNow call gives two events: height 20 in pass 0, where the callback writes
    // 40, then height 40 in pass 1, where the condition is false and the layout settles. Without
    // that bound the height would double again in each further pass.
    e->RegisterCallback<GeometryChangedEvent>([&](const GeometryChangedEvent& ev) {
        seen.emplace_back(ev.newRect.height, ev.layoutPass);
        if (ev.newRect.height < 40)
            e->style().height = ev.newRect.height * 2;  // grows once more in the next pass
    });
    panel.visualTree()->Add(e);
    panel.UpdateLayoutNow();
    EXPECT_EQ(seen, (std::vector<std::pair<float, int>>{{20, 0}, {40, 1}}));
    EXPECT_EQ(e->layout().height, 40);
    // Nothing changed: no layout, no event.
    const int passes = panel.LayoutPassCount();
    panel.UpdateLayoutNow();
    EXPECT_EQ(panel.LayoutPassCount(), passes);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(UiLayoutTests, ForceLayoutWorksOnADetachedTree) {
    auto root = std::make_shared<VisualElement>("root");
    root->style().width = 120.0f;
    root->style().flexDirection = FlexDirection::Row;
    auto a = std::make_shared<VisualElement>("a");
    // The only child takes the whole width of 120, and its height of 10 becomes that of the root,
    // which sets none.
    a->style().flexGrow = 1;
    a->style().height = 10.0f;
    root->Add(a);
    root->ForceLayout();
    EXPECT_EQ(root->layout().width, 120);
    EXPECT_EQ(root->layout().height, 10);
    EXPECT_EQ(a->layout().width, 120);
}

TEST(UiLayoutTests, PanelScaleModes) {
    PanelSettings s;
    s.scaleMode = PanelScaleMode::ConstantPhysicalSize;
    s.referenceDpi = 160;
    s.fallbackDpi = 320;
    // The scale is the DPI over the reference: 480 / 160 = 3, and with the fallback 320 / 160 = 2.
    EXPECT_FLOAT_EQ(s.ComputeScale(1000, 2000, 480), 3);
    EXPECT_FLOAT_EQ(s.ComputeScale(1000, 2000, 0), 2);  // no DPI reported: the fallback
    s.scaleMode = PanelScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {500, 1000};
    s.match = 0.5f;
    EXPECT_FLOAT_EQ(s.ComputeScale(2000, 1000, 0), 2);  // geometric mean of 4 and 1
    s.scaleMode = PanelScaleMode::ConstantPixelSize;
    s.scale = 1.5f;
    Panel panel(s);
    // A screen 585 pixels wide at a scale of 1.5 makes 390 panel units.
    panel.SetScreenSize(390 * 3 / 2, 300);
    EXPECT_FLOAT_EQ(panel.DisplayRect().width, 390);
}

}  // namespace
}  // namespace ql::engine
