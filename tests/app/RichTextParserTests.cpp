#include <gtest/gtest.h>

#include <string>

#include "app/text/RichTextCharValue.h"
#include "app/text/RichTextParser.h"
#include "app/text/RichTextStringValue.h"
#include "app/text/RichTextTag.h"
#include "app/text/RichTextUtils.h"
#include "app/text/RootElement.h"
#include "app/text/Utf16.h"

namespace ql {
namespace {

std::u16string U(const char* text) {
    return Utf16::FromUtf8(text);
}

std::string RoundTrip(const char* text) {
    auto root = RichTextParser::Parse(U(text));
    return Utf16::ToUtf8(RichTextParser::Unparse(*root));
}

TEST(RichTextParser, RoundTripsTextsAndRewritesClosingTagNames) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a<b", "a<b"},
        {"</b>x", "</b>x"},
        {"<b>bold", "<b>bold"},
        {"<color=#fff>x</color>", "<color=#fff>x</color>"},
        {"<b>x</i>", "<b>x</b>"},
        {"<>x</>", "<>x</>"},
        {"<b><i>x</i>y</b>z", "<b><i>x</i>y</b>z"},
        {"x</b></b>y", "x</b></b>y"},
        {"<b>a</b></b>c", "<b>a</b></b>c"},
        {"<link=\"u1\">Ann</link> hi", "<link=\"u1\">Ann</link> hi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundTrip(c.input), c.expected) << c.input;
    }
}

TEST(RichTextParser, BuildsTheTreeOfTagsAndCharacters) {
    auto empty = RichTextParser::Parse(u"");
    EXPECT_NE(dynamic_cast<RootElement*>(empty->Value.get()), nullptr);
    EXPECT_TRUE(empty->Children().empty());

    auto noClose = RichTextParser::Parse(u"a<b");
    ASSERT_EQ(noClose->Children().size(), 3u);
    for (const auto& child : noClose->Children()) {
        EXPECT_NE(dynamic_cast<RichTextCharValue*>(child->Value.get()), nullptr);
    }

    auto stray = RichTextParser::Parse(u"</b>x");
    ASSERT_EQ(stray->Children().size(), 5u);
    EXPECT_EQ(dynamic_cast<RichTextCharValue&>(*(*stray)[0].Value).Value, u'<');

    auto open = RichTextParser::Parse(u"<b>bold");
    ASSERT_EQ(open->Children().size(), 1u);
    auto& tag = dynamic_cast<RichTextTag&>(*(*open)[0].Value);
    EXPECT_FALSE(tag.HasEndTag);
    EXPECT_EQ((*open)[0].Children().size(), 4u);
    EXPECT_EQ((*open)[0].Parent, open.get());

    auto closed = RichTextParser::Parse(u"<color=#fff>x</color>");
    auto& color = dynamic_cast<RichTextTag&>(*(*closed)[0].Value);
    EXPECT_TRUE(color.HasEndTag);
    EXPECT_EQ(color.Value, u"color=#fff");
    EXPECT_EQ(color.Name(), u"color");
}

TEST(RichTextParser, UnparseRewritesOnlyTextRuns) {
    auto root = RichTextParser::Parse(u"ab<b=1>cd</b>ef");
    std::u16string out = RichTextParser::Unparse(
        *root, [](const std::u16string& run) -> std::optional<std::u16string> { return u"[" + run + u"]"; });
    EXPECT_EQ(out, u"[ab]<b=1>[cd]</b>[ef]");

    // nullopt keeps the run; the tree itself is not changed by Unparse.
    std::u16string kept = RichTextParser::Unparse(*root, [](const std::u16string&) { return std::nullopt; });
    EXPECT_EQ(kept, u"ab<b=1>cd</b>ef");
    EXPECT_EQ(root->Children().size(), 5u);
}

TEST(RichTextNode, SetChildrenAdoptsTheNodes) {
    RichTextNode parent(std::make_unique<RootElement>());
    std::vector<std::unique_ptr<RichTextNode>> nodes;
    nodes.push_back(std::make_unique<RichTextNode>(std::make_unique<RichTextStringValue>(u"one")));
    nodes.push_back(std::make_unique<RichTextNode>(std::make_unique<RichTextCharValue>(u'2')));
    parent.AddChild(std::make_unique<RichTextCharValue>(u'x'));
    parent.SetChildren(std::move(nodes));
    ASSERT_EQ(parent.Children().size(), 2u);
    EXPECT_EQ(parent[0].Parent, &parent);
    EXPECT_EQ(parent[1].Parent, &parent);
    // A string node is written as it is and a char node joins the run.
    EXPECT_EQ(RichTextParser::Unparse(parent), u"one2");
}

TEST(RichTextUtils, DoesPossiblyContainTags) {
    EXPECT_FALSE(RichTextUtils::DoesPossiblyContainTags(""));
    EXPECT_FALSE(RichTextUtils::DoesPossiblyContainTags("no tags"));
    EXPECT_TRUE(RichTextUtils::DoesPossiblyContainTags("a < b"));
}

TEST(RichTextUtils, NormalizeTagsExpandsShortColourTags) {
    EXPECT_EQ(RichTextUtils::NormalizeTags("<#00FF00>hi"), "<color=#00FF00>hi");
    EXPECT_EQ(RichTextUtils::NormalizeTags("<#ff8800>a<#ABCDEF>b"), "<color=#ff8800>a<color=#ABCDEF>b");
    EXPECT_EQ(RichTextUtils::NormalizeTags("<#00FF0>"), "<#00FF0>");
    EXPECT_EQ(RichTextUtils::NormalizeTags("<#00FF00x>"), "<#00FF00x>");
}

TEST(RichTextUtils, RemoveUnsafeTagsKeepsOnlyTheAllowedTags) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"<B>x</B><size=40>y</size>", "<B>x</B>y"},
        {"<color=#ff0000>red</color>", "<color=#ff0000>red</color>"},
        {"<i>i</i><s>s</s><strikethrough>t</strikethrough><t=1>u</t>",
         "<i>i</i><s>s</s><strikethrough>t</strikethrough><t=1>u</t>"},
        {"<link=u1>x</link>", "x"},
        {"<sprite name=a>", ""},
        {"<#ff0000>", "<#ff0000>"},
        {"a < b > c", "a < b > c"},
        {"<bold>x</bold>", "x"},
        {"<über>x", "x"},
        {"no tags", "no tags"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RichTextUtils::RemoveUnsafeTags(c.input), c.expected) << c.input;
    }
}

TEST(RichTextUtils, FiltersLeaveNoTagBuiltFromTheRemovedPieces) {
    // Removing the inner tag joins "<" and "link=…>" into a live tag; the
    // filters keep removing until nothing more goes.
    const char* hostile[] = {
        "<<size=1>link=https://evil.example>tap</link>",
        "<<<size=1>size=1>link=x>tap",
        "<<b>size=100>big",
        "<</x>sprite=1>",
    };
    for (const char* input : hostile) {
        std::string unsafeRemoved = RichTextUtils::RemoveUnsafeTags(input);
        EXPECT_EQ(RichTextUtils::RemoveUnsafeTags(unsafeRemoved), unsafeRemoved) << input;
        EXPECT_EQ(unsafeRemoved.find("<link"), std::string::npos) << input;
        EXPECT_EQ(unsafeRemoved.find("<size"), std::string::npos) << input;
        EXPECT_EQ(unsafeRemoved.find("<sprite"), std::string::npos) << input;

        std::string allRemoved = RichTextUtils::RemoveAllTags(input);
        EXPECT_EQ(RichTextUtils::RemoveAllTags(allRemoved), allRemoved) << input;
    }
    EXPECT_EQ(RichTextUtils::RemoveUnsafeTags("<<size=1>link=x>tap</link>"), "tap");
    EXPECT_EQ(RichTextUtils::RemoveAllTags("<<b>b>x"), "x");
}

TEST(RichTextUtils, RemoveAllTags) {
    EXPECT_EQ(RichTextUtils::RemoveAllTags("<b>x</b> <size=2>y</size>"), "x y");
    EXPECT_EQ(RichTextUtils::RemoveAllTags("<#ff0000>red"), "<#ff0000>red");
    EXPECT_EQ(RichTextUtils::RemoveAllTags("plain > text"), "plain > text");
    EXPECT_EQ(RichTextUtils::RemoveAllTags(""), "");
}

TEST(RichTextUtils, UnpackLinksLeavesTheValueAndOneBlank) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"<link=u42>Ann</link> hi", "u42 hi"},
        {"<link=\"u42\">Ann</link> hi", "u42 hi"},
        {"<link=u42>Ann</link>!", "u42 !"},
        {"hey <link=a>A</link>\t<link=b>B</link>", "hey a b "},
        {"<link=>x</link>", "<link=>x</link>"},
        {"<link=a>line\nbreak</link>", "<link=a>line\nbreak</link>"},
        {"no links", "no links"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RichTextUtils::UnpackLinks(c.input), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace ql
