// The engine UI's per-frame costs on a phone-sized screen, each against a
// baseline doing the same work on the same data without the UI layer:
//  - restyle and layout of 1,000 elements (100 rows of 10) after a class
//    change at the top, against a plain loop computing the same boxes;
//  - instantiating a 50-element template and finding 10 parts by name,
//    against building the same tree by hand in code;
//  - drawing a 390x844 screen of 300 rounded boxes, 20 opacity groups and
//    100 text lines, against cairo alone drawing the same primitives with
//    the same glyphs.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/TemplateContainer.h"
#include "engine/ui/TextElement.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/VisualTreeAsset.h"
#include "engine/ui/text/TextLayout.h"

namespace {

using namespace ql::engine;

// Times a list restyle, a template instantiation and a screen draw, each beside a hand-written
// counterpart. Set-up runs before the timed loop, and where allocations are counted the scope
// opens just before that loop, so building the trees is left out. The two drawing benchmarks share
// DrawScreen, which builds the elements and also records where they went, so the cairo loop draws
// from the same coordinates. The list and template baselines repeat sizes and structure as
// literals instead, so a change to kListSheet or FiftyElementTemplate needs the same change in its
// baseline.
constexpr const char* kListSheet = R"(
    .list { flex-direction: column; padding: 8px; }
    .list.dense .row { height: 40px; }
    .row { flex-direction: row; height: 48px; margin-bottom: 4px; padding: 4px; align-items: center; }
    .row > .cell { width: 30px; height: 30px; margin-right: 4px; flex-shrink: 0; }
    .row > .cell:checked { background-color: #ff0000; }
    .row > .grow { flex-grow: 1; }
)";

// Each row is one element plus nine children, so 100 rows give the 1,000 elements; the list
// element itself comes on top of that. The constructor ends with a full layout, so the first timed
// pass starts from a settled tree.
struct ListScreen {
    // At scale 3 the 1170x2532 screen is 390x844 in panel units, the width the box baseline starts
    // from.
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize, 3}};
    std::shared_ptr<VisualElement> list = std::make_shared<VisualElement>("list");

    ListScreen() {
        panel.SetScreenSize(1170, 2532);
        panel.visualTree()->AddStyleSheet(StyleSheet::Parse(kListSheet));
        list->AddToClassList("list");
        for (int r = 0; r < 100; ++r) {
            auto row = std::make_shared<VisualElement>();
            row->AddToClassList("row");
            for (int c = 0; c < 9; ++c) {
                auto cell = std::make_shared<VisualElement>();
                // Eight fixed cells, then one that takes the width left over in the row.
                cell->AddToClassList(c == 8 ? "grow" : "cell");
                row->Add(cell);
            }
            list->Add(row);
        }
        panel.visualTree()->Add(list);
        panel.UpdateLayoutNow();
    }
};

// The class sits on the list but the rule it switches, .list.dense .row, matches the rows below
// it, so one change at the top has to reach every row's height.
void BM_UiRestyleAndLayout1000(benchmark::State& state) {
    ListScreen screen;
    bool dense = false;
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        // Flipped on each pass so that every iteration has a real change to work through; setting
        // the same value again would leave the class list as it was.
        dense = !dense;
        screen.list->EnableInClassList("dense", dense);
        screen.panel.UpdateLayoutNow();
        benchmark::DoNotOptimize(screen.list->layout());
    }
    allocations.Report(state);
    // Read once after the loop, so this is the count from the last update and not a sum or an
    // average over the iterations.
    state.counters["restyled"] = screen.panel.LastRestyleCount();
}
BENCHMARK(BM_UiRestyleAndLayout1000)->Unit(benchmark::kMicrosecond);

// The same boxes, computed directly: rows stacked with their margin, cells
// placed left to right, the last one taking the rest.
void BM_BaselineBoxes1000(benchmark::State& state) {
    // Allocated once outside the loop and overwritten on each pass. The index k reaches exactly
    // 100 * (1 + 8 + 1) = 1000, so a change to the row or cell counts must change this size too.
    std::vector<Rect> boxes(1000);
    bool dense = false;
    for (auto _ : state) {
        dense = !dense;
        const float rowHeight = dense ? 40.0f : 48.0f;
        // The panel width less the list's 8px padding on both sides: 374.
        const float width = 390 - 16;
        float y = 8;
        size_t k = 0;
        for (int r = 0; r < 100; ++r) {
            boxes[k++] = {8, y, width, rowHeight};
            float x = 4;
            for (int c = 0; c < 8; ++c) {
                // Cell coordinates are relative to their row. Centring a 30px cell gives y = 9 in
                // a 48px row and y = 5 in a dense 40px one.
                boxes[k++] = {x, (rowHeight - 30) / 2, 30, 30};
                // The cell's width of 30 plus its right margin of 4.
                x += 34;
            }
            // After eight cells x is 4 + 8 * 34 = 276, so the last box is 374 - 4 - 276 = 94 wide.
            boxes[k++] = {x, 4, width - 4 - x, rowHeight - 8};
            y += rowHeight + 4;
        }
        // Handing out the pointer and then clobbering memory makes the compiler treat the stored
        // boxes as read; otherwise it could drop the writes and the loop would measure nothing.
        benchmark::DoNotOptimize(boxes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineBoxes1000)->Unit(benchmark::kMicrosecond);

// The count is 1 root, 10 rows of 4 (the row, its image and two labels), 8 footers and 1 button,
// which makes 50. The names title0 to title9 are the ones looked up after instantiation.
std::string FiftyElementTemplate() {
    std::string m = "<Template>\n<VisualElement name=\"root\" class=\"screen\">\n";
    for (int i = 0; i < 10; ++i) {
        m += "<VisualElement name=\"row" + std::to_string(i) + "\" class=\"row\" style=\"height: 40px\">";
        m += "<Image class=\"icon\"/><Label name=\"title" + std::to_string(i) +
             "\" text=\"Title\" class=\"title\"/>";
        m += "<Label text=\"Subtitle\" class=\"subtitle\"/></VisualElement>\n";
    }
    m += "<VisualElement class=\"footer\"/><VisualElement class=\"footer\"/><VisualElement class=\"footer\"/>"
         "<VisualElement class=\"footer\"/><VisualElement class=\"footer\"/><VisualElement class=\"footer\"/>"
         "<VisualElement class=\"footer\"/><VisualElement class=\"footer\"/><Button text=\"Go\" "
         "class=\"button\"/>"
         "</VisualElement>\n</Template>";
    return m;
}

// Parsing happens once, before the loop, so only making the tree and finding the labels is timed.
// The tree is a local of the loop body, so letting go of it is timed as well.
void BM_UiInstantiateAndBind50(benchmark::State& state) {
    const auto asset = VisualTreeAsset::Parse(FiftyElementTemplate());
    // Guards the comparison: a template that failed to parse, or parsed to another size, would
    // still run but would no longer match the hand-built tree.
    if (!asset->Errors().empty() || asset->ElementCount() != 50) {
        state.SkipWithError("the template did not read as 50 elements");
        return;
    }
    // Built once, so that making the strings adds neither time nor allocations to the lookups.
    static const std::string names[] = {"title0", "title1", "title2", "title3", "title4",
                                        "title5", "title6", "title7", "title8", "title9"};
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        auto tree = asset->Instantiate();
        for (const auto& n : names)
            benchmark::DoNotOptimize(tree->Q<Label>(n));
    }
    allocations.Report(state);
}
BENCHMARK(BM_UiInstantiateAndBind50)->Unit(benchmark::kMicrosecond);

void BM_BaselineBuildByHand50(benchmark::State& state) {
    // Plays the part of the rows' inline height in the template. It is parsed once and shared by
    // all rows, just as the template is parsed outside its own loop.
    auto style = StyleSheet::Parse("* { height: 40px; }");
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        auto container = std::make_shared<TemplateContainer>();
        auto root = std::make_shared<VisualElement>("root");
        root->AddToClassList("screen");
        Label* titles[10];
        for (int i = 0; i < 10; ++i) {
            auto row = std::make_shared<VisualElement>("row" + std::to_string(i));
            row->AddToClassList("row");
            row->SetMarkupStyle(style);
            auto icon = std::make_shared<Image>();
            icon->AddToClassList("icon");
            auto title = std::make_shared<Label>("title" + std::to_string(i));
            title->AddToClassList("title");
            title->SetText("Title");
            // Keeping the pointer while building replaces the lookup by name. It is not an owner:
            // the label stays alive through the row and container, so the pointer is good only
            // within this iteration.
            titles[i] = title.get();
            auto subtitle = std::make_shared<Label>();
            subtitle->AddToClassList("subtitle");
            subtitle->SetText("Subtitle");
            row->Add(icon);
            row->Add(title);
            row->Add(subtitle);
            root->Add(row);
        }
        for (int i = 0; i < 8; ++i) {
            auto footer = std::make_shared<VisualElement>();
            footer->AddToClassList("footer");
            root->Add(footer);
        }
        auto button = std::make_shared<Button>();
        button->AddToClassList("button");
        button->SetText("Go");
        root->Add(button);
        container->Add(root);
        benchmark::DoNotOptimize(titles);
    }
    allocations.Report(state);
}
BENCHMARK(BM_BaselineBuildByHand50)->Unit(benchmark::kMicrosecond);

// ---- drawing ----

// 300 boxes in 20 groups of 15, each group at opacity 0.9; 100 labels of
// one line.
struct DrawScreen {
    // Scale 1 makes panel units equal pixels, so the recorded rectangles can go to cairo unscaled.
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize, 1}};
    std::vector<Rect> boxes;   // panel coordinates
    std::vector<Rect> groups;  // panel coordinates
    std::vector<std::pair<Vector2, TextElement*>> texts;

    DrawScreen() {
        panel.SetScreenSize(390, 844);
        panel.visualTree()->style().backgroundColor = Color(0.95f, 0.95f, 0.97f, 1);
        for (int g = 0; g < 20; ++g) {
            auto group = std::make_shared<VisualElement>();
            group->style().position = Position::Absolute;
            // Groups fill two columns and ten rows, with integer division picking the row: group
            // 13 lands at left 195, top 6 * 84 = 504.
            group->style().left = static_cast<float>((g % 2) * 195);
            group->style().top = static_cast<float>((g / 2) * 84);
            group->style().width = 195.0f;
            group->style().height = 84.0f;
            group->style().opacity = 0.9f;
            groups.push_back({static_cast<float>((g % 2) * 195), static_cast<float>((g / 2) * 84), 195, 84});
            for (int b = 0; b < 15; ++b) {
                auto box = std::make_shared<VisualElement>();
                auto& s = box->style();
                s.position = Position::Absolute;
                // A grid of five by three that stays inside the 195x84 group without overlaps: box
                // 14 is at (156, 56) and ends at (190, 80).
                const float x = static_cast<float>((b % 5) * 38 + 4),
                            y = static_cast<float>((b / 5) * 27 + 2);
                s.left = x;
                s.top = y;
                s.width = 34.0f;
                s.height = 24.0f;
                s.backgroundColor = Color(0.2f + 0.04f * static_cast<float>(b), 0.5f, 0.8f, 1);
                s.borderTopLeftRadius = s.borderTopRightRadius = s.borderBottomLeftRadius =
                    s.borderBottomRightRadius = 6.0f;
                // The style offsets are relative to the group, so its origin is added here: box 14
                // of group 13 is recorded at (351, 560).
                boxes.push_back({groups.back().x + x, groups.back().y + y, 34, 24});
                group->Add(box);
            }
            panel.visualTree()->Add(group);
        }
        // Labels join the tree after all the groups, matching the baseline, which draws its text
        // last. The last row starts at 49 * 16.8 = 823.2, still within the 844 high screen.
        for (int t = 0; t < 100; ++t) {
            auto label = std::make_shared<Label>();
            label->SetText("Line " + std::to_string(t) + " of the screen's text");
            auto& s = label->style();
            s.position = Position::Absolute;
            s.left = static_cast<float>((t % 2) * 195 + 4);
            s.top = static_cast<float>((t / 2) * 16.8f);
            s.fontSize = 12.0f;
            // The label pointer is not an owner; it relies on the panel's tree keeping the label
            // for as long as this struct lives.
            texts.push_back(
                {{static_cast<float>((t % 2) * 195 + 4), static_cast<float>((t / 2) * 16.8f)}, label.get()});
            panel.visualTree()->Add(label);
        }
        panel.UpdateLayoutNow();
    }
};

// Nothing in the tree changes between iterations, so this is the cost of drawing a settled screen
// again.
void BM_UiDrawScreen(benchmark::State& state) {
    DrawScreen screen;
    UiImage image;
    screen.panel.Render(image);  // shapes the texts once, as steady frames do
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        screen.panel.Render(image);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    allocations.Report(state);
}
BENCHMARK(BM_UiDrawScreen)->Unit(benchmark::kMillisecond);

// Leaves a closed path for the caller to fill. Only the corners are given: cairo_arc joins the
// current point to the start of its arc with a straight line, which draws the sides. The new
// sub-path keeps the first arc from being joined to an earlier point. The radius must not exceed
// half the shorter side; here it is 6 against a height of 24.
void RoundedBox(cairo_t* cr, const Rect& r, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The screen serves only as a source of rectangles and glyphs here; its panel is not rendered.
void BM_BaselineCairoScreen(benchmark::State& state) {
    DrawScreen screen;
    // The same glyphs, shaped beforehand.
    std::vector<std::vector<cairo_glyph_t>> lines;
    // Glyph offsets are moved to panel coordinates by adding the label's position and the line's
    // baseline. Only the first line is taken, which is enough because each label holds a single
    // line.
    for (const auto& [at, label] : screen.texts) {
        const auto& layout = label->LayoutFor(0);
        std::vector<cairo_glyph_t> glyphs;
        for (const auto& g : layout.Lines()[0].glyphs)
            glyphs.push_back({g.glyph, at.x + g.x, at.y + layout.Lines()[0].baseline + g.y});
        lines.push_back(std::move(glyphs));
    }
    // Glyph numbers mean something only in the face they were shaped with, so the text must be
    // drawn with this same face. Cairo does not take ownership of the FT_Face, which has to
    // outlive the cairo face.
    cairo_font_face_t* face =
        cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(TextLayout::FaceHandle(0)), 0);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 390, 844);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.97);
        cairo_paint(cr);
        // Runs on across the groups, relying on the boxes having been recorded group by group:
        // group 13 takes boxes 195 to 209.
        size_t b = 0;
        for (const auto& g : screen.groups) {
            cairo_save(cr);
            // The clip comes before the push because cairo sizes the group's temporary surface by
            // the current clip; without it each group would get a surface for the whole screen.
            cairo_rectangle(cr, g.x, g.y, g.width, g.height);
            cairo_clip(cr);
            cairo_push_group(cr);
            for (int i = 0; i < 15; ++i, ++b) {
                RoundedBox(cr, screen.boxes[b], 6);
                cairo_set_source_rgba(cr, 0.2 + 0.04 * i, 0.5, 0.8, 1);
                cairo_fill(cr);
            }
            // The fifteen boxes are blended onto the screen in one step at 0.9, as group opacity
            // requires, instead of each box being faded by itself.
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.9);
            // Drops the clip. Clips only ever shrink by intersection, so without this the second
            // group, beside the first, would have nothing left to draw in.
            cairo_restore(cr);
        }
        // Set again for each frame because the cairo context is new each time.
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, 12);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const auto& line : lines)
            cairo_show_glyphs(cr, line.data(), static_cast<int>(line.size()));
        cairo_destroy(cr);
        // Cairo requires a flush before the pixels are read directly, and the surface must still
        // exist at that point, so it is destroyed last.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
    }
    allocations.Report(state);
    cairo_font_face_destroy(face);
}
BENCHMARK(BM_BaselineCairoScreen)->Unit(benchmark::kMillisecond);

}  // namespace
