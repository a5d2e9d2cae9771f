/*
 * Checks text layout on its own, then labels measured inside a Panel, then whole panels rendered
 * to pixels. Expected text sizes are derived from a measured glyph cell or from a direct
 * TextLayout call, not written as fixed pixel numbers. The panel tests follow one order: set the
 * screen size, build the tree, call UpdateLayoutNow(), then read layouts or draw. Two larger
 * screens are compared with golden images, while the smaller drawing tests check single pixels,
 * where a wrong result is easier to trace.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/TextElement.h"
#include "engine/ui/text/TextLayout.h"
#include "tests/engine/ui/Golden.h"
#include "tests/support/PngImage.h"

namespace ql::engine {
namespace {

// In a fixed-pitch face all the letters used here are equally wide, so the tests can state widths
// as multiples of one cell. The last field is the letter spacing.
TextStyle Mono(float size = 20) {
    return {"DejaVu Sans Mono", size, FontStyle::Normal, 0};
}

TEST(UiTextTests, MonospacedRunsMeasureByGlyphCount) {
    ASSERT_TRUE(TextLayout::FontsAvailable());
    // With a width of 0 and wrapping off, the text keeps its natural width and breaks only at
    // newlines.
    const float one = TextLayout::Layout("a", Mono(), 0, false).Size().x;
    // Guards the multiples below: with a zero-width glyph, 8 * one would equal any other empty
    // measurement and prove nothing.
    ASSERT_GT(one, 5);
    EXPECT_FLOAT_EQ(TextLayout::Layout("abcdefgh", Mono(), 0, false).Size().x, 8 * one);
    const auto two = TextLayout::Layout("ab\ncd", Mono(), 0, false);
    ASSERT_EQ(two.Lines().size(), 2u);
    EXPECT_FLOAT_EQ(two.Size().y, 2 * two.LineHeight());
    // Bold is a different face with the same grid.
    EXPECT_FLOAT_EQ(
        TextLayout::Layout("abc", {"DejaVu Sans Mono", 20, FontStyle::Bold, 0}, 0, false).Size().x, 3 * one);
    // Letter spacing adds after every glyph.
    EXPECT_FLOAT_EQ(
        TextLayout::Layout("abc", {"DejaVu Sans Mono", 20, FontStyle::Normal, 2}, 0, false).Size().x,
        3 * one + 6);
}

TEST(UiTextTests, LinesBreakAtBreakOpportunities) {
    const float one = TextLayout::Layout("a", Mono(), 0, false).Size().x;
    // Each case: text, width in glyph cells, the lines' glyph counts.
    const struct {
        const char* text;
        float cells;
        // Spaces at a break are left out of these counts: "aaa bbb ccc" at 8 cells gives 7 and 3,
        // not 8 and 3. At 6 cells, "well-known fact" splits into "well-", "known" and "fact",
        // since "known fact" would need 10.
        std::vector<size_t> glyphs;
    } cases[] = {
        {"aaa bbb ccc", 6.5f, {3, 3, 3}},   // "aaa bbb" is 7 cells: too wide
        {"aaa bbb ccc", 8, {7, 3}},         // trailing space of "aaa bbb " does not count
        {"aaaaaaaaaa bb", 4, {10, 2}},      // a word wider than the line stands alone
        {"well-known fact", 6, {5, 5, 4}},  // ICU breaks after a hyphen
        {"x", 0.5f, {1}},
    };
    for (const auto& c : cases) {
        // Cell counts become pixels here, so the cases hold for whatever advance the font has.
        const auto layout = TextLayout::Layout(c.text, Mono(), c.cells * one, true);
        std::vector<size_t> got;
        for (const auto& line : layout.Lines())
            got.push_back(line.glyphs.size());
        // Comparing the whole vectors checks the number of lines and the place of each break at
        // once.
        EXPECT_EQ(got, c.glyphs) << c.text << " at " << c.cells;
    }
}

TEST(UiTextTests, RightToLeftAndEmojiRunsUseTheirFaces) {
    // Hebrew "shalom" then Latin: a right-to-left line whose Latin run, in
    // its own order, is drawn first from the left.
    const TextStyle sans{"", 20, FontStyle::Normal, 0};
    // The four Hebrew letters take two UTF-8 bytes each. The space after \x9D also ends the hex
    // escape; without it the letters "abc" would be read as more hex digits.
    const auto hebrew = TextLayout::Layout("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", sans, 0, false);
    ASSERT_EQ(hebrew.Lines().size(), 1u);
    const auto& line = hebrew.Lines()[0];
    // The line's direction follows its first strongly directional letter, which is Hebrew here;
    // plain "abc" below stays left to right.
    EXPECT_TRUE(line.rightToLeft);
    const auto latin = TextLayout::Layout("abc", sans, 0, false).Lines()[0].glyphs;
    // Four Hebrew letters, one space and three Latin letters make eight glyphs.
    ASSERT_EQ(line.glyphs.size(), 8u);
    // Glyphs are stored in drawing order, not text order, so "abc", last in the string, fills
    // indexes 0 to 2. The strictly rising x positions below check the same rule for the whole
    // line.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(line.glyphs[i].glyph, latin[i].glyph) << i;
    for (size_t i = 1; i < line.glyphs.size(); ++i)
        EXPECT_GT(line.glyphs[i].x, line.glyphs[i - 1].x) << i;
    EXPECT_FALSE(TextLayout::Layout("abc", sans, 0, false).Lines()[0].rightToLeft);

    const auto emoji = TextLayout::Layout("hi \xF0\x9F\x98\x80", {"", 20, FontStyle::Normal, 0}, 0, false);
    const auto& glyphs = emoji.Lines()[0].glyphs;
    // "hi " gives three glyphs, so at least a fourth must come from the emoji.
    ASSERT_GE(glyphs.size(), 4u);
    // The emoji has to come from a fallback face, so its face differs from that of the "h".
    EXPECT_NE(glyphs.back().face, glyphs.front().face);
    EXPECT_NE(glyphs.back().glyph, 0u);  // found, not the missing glyph
}

TEST(UiTextTests, LabelsAreMeasuredByLayout) {
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
    panel.SetScreenSize(400, 400);
    auto box = std::make_shared<VisualElement>("box");
    box->style().width = 100.0f;
    auto label = std::make_shared<Label>("l");
    label->style().fontFamily = "DejaVu Sans Mono";
    label->style().fontSize = 20.0f;
    label->SetText("aaa bbb ccc ddd");
    box->Add(label);
    panel.visualTree()->Add(box);
    panel.UpdateLayoutNow();
    // The same text, font, size and width as the label, so the heights must agree if the panel
    // measures through TextLayout.
    const auto expected = TextLayout::Layout("aaa bbb ccc ddd", Mono(), 100, true);
    // The text must really wrap; on a single line the height check could not tell a wrapped
    // measurement from an unwrapped one.
    ASSERT_GT(expected.Lines().size(), 1u);
    EXPECT_EQ(label->layout().width, 100);
    EXPECT_FLOAT_EQ(label->layout().height, expected.Size().y);
    label->SetText("a");
    // A text change must lead to a new measurement: the height falls from several lines to one.
    panel.UpdateLayoutNow();
    EXPECT_FLOAT_EQ(label->layout().height, expected.LineHeight());
}

// ---- drawing ----

using test::ExpectMatchesGolden;

// Cells are 4 by 4 pixels, with blue at the origin. For a size of 16 there are four cells a side,
// so a mirrored picture would swap the two colours and show up in a golden image.
std::shared_ptr<Texture2D> Checker(int n) {
    auto t = Texture2D::Create(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            t->SetPixel(x, y, ((x / 4 + y / 4) % 2) ? Color(1, 0.6f, 0, 1) : Color(0.1f, 0.2f, 0.8f, 1));
    t->Apply();
    return t;
}

// A list of rows with rounded backgrounds, labels, images and an opacity
// group, as a screen of the client is built.
void BuildListScreen(Panel& panel) {
    panel.visualTree()->AddStyleSheet(StyleSheet::Parse(R"(
        :root { --accent: #3478f6; background-color: #f2f2f7; padding: 12px; }
        .row { flex-direction: row; align-items: center; height: 56px; margin-bottom: 8px; padding: 8px;
               background-color: white; border-radius: 12px; }
        .row:checked { background-color: var(--accent); }
        .row:checked Label { color: white; }
        .icon { width: 40px; height: 40px; border-radius: 8px; margin-right: 10px; }
        Label { font-size: 16px; color: #1c1c1e; flex-grow: 1; }
        .badge { width: 24px; height: 24px; border-radius: 12px; background-color: #ff3b30; border: 2px white; }
        .faded { opacity: 0.4; }
    )"));
    const char* titles[] = {"Crew invites", "Gifts", "Messages", "Events"};
    for (int i = 0; i < 4; ++i) {
        auto row = std::make_shared<VisualElement>();
        row->AddToClassList("row");
        // The pseudo state is set by hand because no input reaches the panel; it switches on the
        // two :checked rules.
        if (i == 1)
            row->SetPseudoState(PseudoStates::Checked, true);
        if (i == 3)
            row->AddToClassList("faded");
        auto icon = std::make_shared<Image>();
        icon->AddToClassList("icon");
        icon->SetImage(Checker(16));
        icon->SetScaleMode(ScaleMode::StretchToFill);
        auto label = std::make_shared<Label>();
        label->SetText(titles[i]);
        auto badge = std::make_shared<VisualElement>();
        badge->AddToClassList("badge");
        row->Add(icon);
        // The label grows to fill the row, which pushes the badge added after it to the right
        // edge.
        row->Add(label);
        row->Add(badge);
        panel.visualTree()->Add(row);
    }
}

TEST(UiDrawingTests, ListScreenMatchesItsGolden) {
    // At scale 2, the 390 pixel wide screen is 195 layout units wide.
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize, 2});
    panel.SetScreenSize(390, 640);
    BuildListScreen(panel);
    panel.UpdateLayoutNow();
    const UiImage image = panel.Render();
    // The pixel index below uses 390 as its row stride, so the width must be confirmed first.
    ASSERT_EQ(image.width, 390);
    // The checked row is drawn in the accent colour: sample its middle-right.
    const auto* row = panel.visualTree()->HierarchyChildren()[1].get();
    const Rect b = row->worldBound();
    // worldBound() is in layout units and the image in pixels, hence the factor of 2. The row
    // spans 12 to 183 units, so the sample sits at 123 units, or pixel 246. That is left of the
    // badge and its padding, and right of the short title "Gifts", so plain background is hit.
    const int px = static_cast<int>((b.x + b.width - 60) * 2),
              py = static_cast<int>((b.y + b.height / 2) * 2);
    const uint8_t* p = &image.rgba[(static_cast<size_t>(py) * 390 + static_cast<size_t>(px)) * 4];
    // The three bytes are those of --accent, #3478f6, with a little room for rounding in the
    // renderer.
    EXPECT_NEAR(p[0], 0x34, 2);
    EXPECT_NEAR(p[1], 0x78, 2);
    EXPECT_NEAR(p[2], 0xf6, 2);
    ExpectMatchesGolden(image, "list-screen");
}

// Rich text, right-to-left and emoji lines, a tinted picture fitted into a
// wider box, clipping of overflow, per-side borders and a rotated badge.
TEST(UiDrawingTests, ChatScreenMatchesItsGolden) {
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize, 2});
    panel.SetScreenSize(390, 760);
    // Border values run top, right, bottom, left, so the clip box has a 3px orange bottom edge, a
    // 6px green left edge and none on the other two sides.
    panel.visualTree()->AddStyleSheet(StyleSheet::Parse(R"(
        :root { background-color: white; padding: 10px; }
        .bubble { background-color: #e9e9eb; border-radius: 14px; padding: 8px; margin-bottom: 8px; font-size: 14px; }
        .clip { height: 40px; overflow: hidden; background-color: #ffe9a8; border-width: 0 0 3px 6px;
                border-color: #000000 #000000 #ff9500 #34c759; margin-bottom: 8px; }
        .picture { height: 50px; background-color: #dddddd; margin-bottom: 8px; }
        .badge { position: absolute; right: 20px; bottom: 20px; width: 40px; height: 20px; rotate: 30deg;
                 background-color: #5856d6; border-radius: 4px; }
    )"));
    // The screen is 195 units wide; root and bubble padding leave 159 for text, which makes the
    // long link line wrap.
    const char* lines[] = {
        "<b>Ada</b>: <color=#d70015>hello</color> <i>there</i>, <s>struck</s> and <size=150%>big</size>",
        "<link=\"user:1\">@grace</link> wrote a message that is long enough to wrap onto a second line",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D and hello",
        "Emoji \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 in a line",
    };
    for (const char* text : lines) {
        auto bubble = std::make_shared<Label>();
        bubble->AddToClassList("bubble");
        bubble->SetText(text);
        panel.visualTree()->Add(bubble);
    }
    auto clip = std::make_shared<VisualElement>();
    clip->AddToClassList("clip");
    auto tall = std::make_shared<Label>();
    tall->SetText("This text is taller than its clipping box\nso its second line\nand third are cut");
    clip->Add(tall);
    panel.visualTree()->Add(clip);
    auto picture = std::make_shared<Image>();
    picture->AddToClassList("picture");
    // No scale mode is set here, unlike in the list screen, so the default decides how the square
    // picture sits in its wide box, with the grey background visible around it.
    picture->SetImage(Checker(16));
    picture->SetTintColor(Color(1, 0.5f, 0.5f, 1));
    panel.visualTree()->Add(picture);
    // The absolute position takes the badge out of the column, so it does not move the other
    // elements.
    auto badge = std::make_shared<VisualElement>();
    badge->AddToClassList("badge");
    panel.visualTree()->Add(badge);
    panel.UpdateLayoutNow();
    // The clipped label is laid out at its full height, drawn cut.
    EXPECT_GT(tall->layout().height, clip->layout().height);
    ExpectMatchesGolden(panel.Render(), "chat-screen");
}

TEST(UiDrawingTests, OpacityGroupsDoNotShowChildrenThroughEachOther) {
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
    panel.SetScreenSize(40, 20);
    auto group = std::make_shared<VisualElement>();
    group->style().flexGrow = 1;
    group->style().opacity = 0.5f;
    // The squares cover x from 0 to 20 and from 10 to 30, so they overlap between 10 and 20.
    for (int i = 0; i < 2; ++i) {
        auto sq = std::make_shared<VisualElement>();
        sq->style().position = Position::Absolute;
        sq->style().left = static_cast<float>(i * 10);
        sq->style().width = 20.0f;
        sq->style().height = 20.0f;
        sq->style().backgroundColor = Color(1, 0, 0, 1);
        group->Add(sq);
    }
    panel.visualTree()->Add(group);
    panel.UpdateLayoutNow();
    const UiImage image = panel.Render();
    // Reads the fourth byte of a pixel in row 10 of the 40 pixel wide image.
    auto alpha = [&](int x) { return image.rgba[(10 * 40 + static_cast<size_t>(x)) * 4 + 3]; };
    // Where the squares overlap the alpha is that of one square: one group.
    EXPECT_NEAR(alpha(5), 128, 2);
    // Drawn as one group, the overlap keeps alpha 0.5, about 128. Fading each square separately
    // would give 0.5 + 0.5 * 0.5 = 0.75, about 191.
    EXPECT_NEAR(alpha(15), 128, 2);
    EXPECT_EQ(alpha(35), 0);
}

TEST(UiDrawingTests, SaveAsPngWritesAReadablePicture) {
    Panel panel(PanelSettings{PanelScaleMode::ConstantPixelSize});
    panel.SetScreenSize(8, 4);
    panel.visualTree()->style().backgroundColor = Color(0, 1, 0, 1);
    panel.UpdateLayoutNow();
    // The process id keeps test processes running at the same time from sharing a file.
    const auto path =
        std::filesystem::temp_directory_path() / ("ql-ui-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(panel.SaveAsPng(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The bytes are already in memory, and removing the file before the assertions leaves nothing
    // behind if decoding fails.
    std::filesystem::remove(path);
    test::RgbaImage back;
    ASSERT_TRUE(test::DecodePng(bytes, back));
    EXPECT_EQ(back.width, 8);
    // Index 1 is the green byte of the first pixel, so the background must reach the corner.
    EXPECT_EQ(back.pixels[1], 255);
    // A path that cannot be opened is reported by the return value.
    EXPECT_FALSE(panel.SaveAsPng("/nonexistent-dir/x.png"));
}

}  // namespace
}  // namespace ql::engine
