#include <gtest/gtest.h>

#include "engine/ui/text/RichText.h"
#include "engine/ui/text/TextLayout.h"

namespace ql::engine {
namespace {

TEST(UiRichTextTests, TagsBecomeStylesAndUnknownOnesStayText) {
    RichTextStyle base;
    base.size = 20;
    const struct {
        const char* markup;
        const char* text;
    } cases[] = {
        {"<b>bold</b> plain", "bold plain"},
        {"<color=#ff000080>red</color>", "red"},
        {"<foo>x</foo>", "<foo>x</foo>"},
        {"a < b > c", "a < b > c"},
        {"<color=red>x</color>", "<color=red>x</color>"},  // only #rrggbb[aa]
        {"\\u0041\\u00e9\\uzz", "A\xC3\xA9\\uzz"},
        {"\\uD800", "\\uD800"},  // a lone surrogate is no character
        {"<sprite name=\"star\"> and <sprite=moon>", "\xEF\xBF\xBC and \xEF\xBF\xBC"},
        {"</b>stray", "</b>stray"},
        {"<b><i>x</b>y</i>", "xy</i>"},  // closing b ends the i inside it
    };
    for (const auto& c : cases)
        EXPECT_EQ(RichText::Parse(c.markup, base).text, c.text) << c.markup;

    const auto rich = RichText::Parse(
        "<b>a</b><i><s>b</s></i><color=#00ff00>c</color><alpha=#80>d</alpha><size=50%>e</size>"
        "<link=\"user:7\">f</link><rotate=15>g</rotate>",
        base);
    ASSERT_EQ(rich.text, "abcdefg");
    auto at = [&](size_t i) { return rich.styles[rich.styleOfByte[i]]; };
    EXPECT_EQ(at(0).fontStyle, FontStyle::Bold);
    EXPECT_EQ(at(1).fontStyle, FontStyle::Italic);
    EXPECT_TRUE(at(1).strikethrough);
    EXPECT_EQ(at(2).color, Color(0, 1, 0, 1));
    EXPECT_NEAR(at(3).alpha, 128 / 255.0f, 1e-6);
    EXPECT_EQ(at(4).size, 10);
    ASSERT_EQ(rich.links, std::vector<std::string>{"user:7"});
    EXPECT_EQ(at(5).link, 0);
    EXPECT_EQ(at(6).rotate, 15);
}

TEST(UiRichTextTests, HostileMarkupStaysBounded) {
    RichTextStyle base;
    base.size = 12;
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<b>";
    deep += "x";
    const auto rich = RichText::Parse(deep, base);
    // Past the depth cap the tags stay text.
    EXPECT_EQ(rich.text.size(), static_cast<size_t>((10000 - RichText::MaxDepth) * 3 + 1));
    std::string colours;
    for (int i = 0; i < 2000; ++i) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "<color=#%06x>x", i);
        colours += tag;
    }
    EXPECT_LE(RichText::Parse(colours, base).styles.size(), RichText::MaxStyles);
    const auto huge = RichText::Parse("<size=1e30>x</size>", base);
    EXPECT_EQ(huge.text, "<size=1e30>x</size>");
}

TEST(UiRichTextTests, TaggedLinesShapeAndMeasure) {
    const TextStyle mono{"DejaVu Sans Mono", 20, FontStyle::Normal, 0};
    const auto plain = TextLayout::Layout("a", mono, 0, false);
    const float one = plain.Size().x;
    // A doubled glyph is twice as wide and makes its line taller.
    const auto sized = TextLayout::Layout("<size=200%>a</size>a", mono, 0, false, true);
    EXPECT_NEAR(sized.Size().x, 3 * one, 0.1);  // advances are kept in 1/64 units per size
    EXPECT_FLOAT_EQ(sized.Size().y, 2 * plain.Size().y);
    // Without rich text the tags are text.
    EXPECT_FLOAT_EQ(TextLayout::Layout("<b>a</b>", mono, 0, false, false).Size().x, 8 * one);
    // <nobr> keeps "bbb ccc" together although "aaa bbb" would fit.
    const auto nobr = TextLayout::Layout("aaa <nobr>bbb ccc</nobr>", mono, 8 * one, true, true);
    ASSERT_EQ(nobr.Lines().size(), 2u);
    EXPECT_EQ(nobr.Lines()[0].glyphs.size(), 3u);
    EXPECT_EQ(nobr.Lines()[1].glyphs.size(), 7u);
    // A sprite is one square of the text's size.
    const auto sprite = TextLayout::Layout("a<sprite name=\"star\">a", mono, 0, false, true);
    ASSERT_EQ(sprite.Lines()[0].glyphs.size(), 3u);
    EXPECT_EQ(sprite.Lines()[0].glyphs[1].face, -1);
    EXPECT_FLOAT_EQ(sprite.Size().x, 2 * one + 20);
    // An explicit line height sets the line's height.
    EXPECT_FLOAT_EQ(TextLayout::Layout("<line-height=50>a</line-height>", mono, 0, false, true).Size().y, 50);
}

}  // namespace
}  // namespace ql::engine
