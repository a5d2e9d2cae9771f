/*
 * Checks how rich text is parsed into a tree, written back and filtered, by comparing exact
 * strings and node counts. The parser tests take UTF-16 text to a tree and back through Unparse;
 * trees are built by hand where the parser's depth limit would get in the way. The filter tests
 * work on UTF-8 strings, and several run a filter again on its own output, which must then stay
 * the same. HasLiveRemovedTag is a second, simpler reading of what a tag is, so that random texts
 * can be judged without a table of expected results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "app/text/RichTextCharValue.h"
#include "app/text/RichTextParser.h"
#include "app/text/RichTextStringValue.h"
#include "app/text/RichTextTag.h"
#include "app/text/RichTextUtils.h"
#include "app/text/RootElement.h"
#include "app/text/TextLimits.h"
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
    // A closing tag ends the open tag whatever its own name, and Unparse writes the opener's name,
    // so a b tag closed by "/i" comes back closed by "/b". A closing tag with nothing open is kept
    // as characters, and an opener that is never closed gets no closing tag.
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
    // With no open tag to end, the four characters of the closing tag and the x are five character
    // nodes.
    ASSERT_EQ(stray->Children().size(), 5u);
    EXPECT_EQ(dynamic_cast<RichTextCharValue&>(*(*stray)[0].Value).Value, u'<');

    auto open = RichTextParser::Parse(u"<b>bold");
    ASSERT_EQ(open->Children().size(), 1u);
    auto& tag = dynamic_cast<RichTextTag&>(*(*open)[0].Value);
    // The letters hang under the tag although it is never closed; HasEndTag is what keeps Unparse
    // from writing a closing tag.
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
    // Tags break the runs, so the callback gets ab, cd and ef, and not the tag text. The closing
    // tag is made from the name b, not from the value b=1.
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
    // This child has to be gone afterwards: SetChildren replaces the list, and adding to it would
    // give three children below.
    parent.AddChild(std::make_unique<RichTextCharValue>(u'x'));
    parent.SetChildren(std::move(nodes));
    ASSERT_EQ(parent.Children().size(), 2u);
    EXPECT_EQ(parent[0].Parent, &parent);
    EXPECT_EQ(parent[1].Parent, &parent);
    // A string node is written as it is and a char node joins the run.
    EXPECT_EQ(RichTextParser::Unparse(parent), u"one2");
}

TEST(RichTextParser, NestingStopsAtTheDepthLimitAndTheRestIsText) {
    // Unclosed tags, as many as fit under the length limit.
    std::u16string deep;
    for (int i = 0; i < 32000; ++i) {
        deep += u"<>";
    }
    deep += u"x";
    auto root = RichTextParser::Parse(deep);
    const RichTextNode* node = root.get();
    int depth = 0;
    // The walk ends at the node whose children are characters. The cast is needed besides the
    // count, since a single character child is not a level.
    while (node->Children().size() == 1 && dynamic_cast<RichTextTag*>((*node)[0].Value.get()) != nullptr) {
        node = &(*node)[0];
        ++depth;
    }
    // Each level uses up two units, so the first 2 * MaxDepth units are tags and the others hang
    // as single characters under the deepest one.
    EXPECT_EQ(depth, RichTextParser::MaxDepth);
    // Everything after the deepest tag, markup included, is characters.
    EXPECT_EQ(node->Children().size(), deep.size() - 2 * RichTextParser::MaxDepth);
    EXPECT_EQ(RichTextParser::Unparse(*root), deep);

    // A closing tag in the rest closes nothing.
    std::u16string atLimit;
    for (int i = 0; i < RichTextParser::MaxDepth; ++i) {
        atLimit += u"<b>";
    }
    std::u16string text = atLimit + u"<i>x</i>y";
    auto limited = RichTextParser::Parse(text);
    node = limited.get();
    for (int i = 0; i < RichTextParser::MaxDepth; ++i) {
        ASSERT_EQ(node->Children().size(), 1u);
        node = &(*node)[0];
    }
    // Nine characters: three for the opener, the x, four for the closing tag and the y.
    EXPECT_EQ(node->Children().size(), 9u);
    EXPECT_FALSE(dynamic_cast<RichTextTag&>(*node->Value).HasEndTag);
    EXPECT_EQ(RichTextParser::Unparse(*limited), text);
    // One level less leaves room for the inner tag, which then closes.
    std::u16string below = atLimit.substr(3) + u"<i>x</i>y";
    EXPECT_EQ(RichTextParser::Unparse(*RichTextParser::Parse(below)), below);
}

TEST(RichTextParser, TreesOfAnyDepthAreWrittenAndFreedWithoutRecursion) {
    // Built by hand, so the parser's depth limit does not apply.
    constexpr int depth = 300000;
    auto root = std::make_unique<RichTextNode>(std::make_unique<RootElement>());
    RichTextNode* node = root.get();
    for (int i = 0; i < depth; ++i) {
        // AddChild returns the new node, so a loop can build the chain downwards. HasEndTag is set
        // by hand because no parser saw a closing tag; without it the closing half of the output
        // would be missing.
        node = &node->AddChild(std::make_unique<RichTextTag>(u"b=1"));
        static_cast<RichTextTag&>(*node->Value).HasEndTag = true;
    }
    node->AddChild(std::make_unique<RichTextCharValue>(u'x'));
    std::u16string out = RichTextParser::Unparse(
        *root, [](const std::u16string& run) -> std::optional<std::u16string> { return u"[" + run + u"]"; });
    // Each level takes five units to open and four to close, and the x in its square brackets
    // three: 1,500,000 + 3 + 1,200,000 = 2,700,003.
    ASSERT_EQ(out.size(), depth * 5u + 3 + depth * 4u);
    EXPECT_EQ(out.substr(0, 10), u"<b=1><b=1>");
    EXPECT_EQ(out.substr(depth * 5u, 3), u"[x]");
    EXPECT_EQ(out.substr(out.size() - 8), u"</b></b>");
    // Frees the chain inside the test; a destructor calling itself through 300,000 levels could
    // run out of stack here.
    root.reset();
}

TEST(RichTextParser, TakesTextsUpToTheLengthLimit) {
    std::u16string longText(TextLimits::MaxInputLength + 100, u'a');
    EXPECT_EQ(RichTextParser::Parse(longText)->Children().size(), TextLimits::MaxInputLength);
    // The cut never splits a surrogate pair.
    std::u16string pairAtTheLimit(TextLimits::MaxInputLength - 1, u'a');
    // The emoji takes two units, the first just inside the limit and the second just past it. Both
    // go, so the result is one unit shorter than the limit.
    pairAtTheLimit += u"\U0001F600";
    std::u16string out = RichTextParser::Unparse(*RichTextParser::Parse(pairAtTheLimit));
    EXPECT_EQ(out, pairAtTheLimit.substr(0, TextLimits::MaxInputLength - 1));
    // A text of many "<" and no ">" is plain characters.
    std::u16string openers(TextLimits::MaxInputLength, u'<');
    EXPECT_EQ(RichTextParser::Unparse(*RichTextParser::Parse(openers)), openers);
}

TEST(RichTextUtils, DoesPossiblyContainTags) {
    EXPECT_FALSE(RichTextUtils::DoesPossiblyContainTags(""));
    EXPECT_FALSE(RichTextUtils::DoesPossiblyContainTags("no tags"));
    EXPECT_TRUE(RichTextUtils::DoesPossiblyContainTags("a < b"));
}

TEST(RichTextUtils, NormalizeTagsExpandsShortColourTags) {
    // Six hex digits of either case, directly before the closing bracket, make the short form.
    // Five digits, or six and another character, leave the text as it is.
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
    // Names are compared whole and without regard to case: B is kept as written, while bold goes
    // although it begins with b. A name must follow the bracket directly, so a blank or a # there
    // leaves the text alone, but the ü counts as part of a name.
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
    // Taking out size=1 puts the first opener next to link=x; that new tag goes too, and so does
    // the closing tag, which leaves tap.
    EXPECT_EQ(RichTextUtils::RemoveUnsafeTags("<<size=1>link=x>tap</link>"), "tap");
    EXPECT_EQ(RichTextUtils::RemoveAllTags("<<b>b>x"), "x");
}

TEST(RichTextUtils, FiltersJoinNoCharacterFromTheBytesAroundARemovedTag) {
    // Found by fuzzing: the bytes of one Hebrew letter (d7 95) split by a
    // tag. Removing the tag joined them into a letter, and with the "<" and
    // ">" around them into a new tag; the unfinished sequence before a
    // removed tag is shown as U+FFFD instead, as a decoder shows it.
    struct Case {
        const char* input;
        const char* unsafeRemoved;
        const char* allRemoved;
    };
    // In the first case b is allowed and stays, so the two bytes never meet; RemoveAllTags does
    // take it out and writes EF BF BD for the lone d7. The byte after a removed tag stays as it
    // was. In the last case d7 95 is complete before the tag, so nothing is replaced.
    const Case cases[] = {
        {"<\xd7<b>\x95>", "<\xd7<b>\x95>", "<\xEF\xBF\xBD\x95>"},
        {"<\xd7<size=1>\x95>", "<\xEF\xBF\xBD\x95>", "<\xEF\xBF\xBD\x95>"},
        // A three-byte letter cut after two bytes, and a finished one kept.
        {"<\xe2\x84<x>\xaa>", "<\xEF\xBF\xBD\xaa>", "<\xEF\xBF\xBD\xaa>"},
        {"\xd7\x95<x>\x95", "\xd7\x95\x95", "\xd7\x95\x95"},
    };
    for (const auto& c : cases) {
        const std::string unsafeRemoved = RichTextUtils::RemoveUnsafeTags(c.input);
        EXPECT_EQ(unsafeRemoved, c.unsafeRemoved) << c.input;
        EXPECT_EQ(RichTextUtils::RemoveUnsafeTags(unsafeRemoved), unsafeRemoved) << c.input;
        const std::string allRemoved = RichTextUtils::RemoveAllTags(c.input);
        EXPECT_EQ(allRemoved, c.allRemoved) << c.input;
        EXPECT_EQ(RichTextUtils::RemoveAllTags(allRemoved), allRemoved) << c.input;
    }
}

TEST(RichTextUtils, AllowedTagsHoldingAnotherOpenerAreRemoved) {
    // "<i<link=u>" is an allowed tag to one reader and a link tag to another.
    struct Case {
        const char* input;
        const char* expected;
    };
    // Such a tag goes up to the first closing bracket, so a second bracket stays as text. In the
    // last case the first opener has no name after it; the inner b is the tag, and it is allowed.
    const Case cases[] = {
        {"<i<link=\"u\">tap</link>", "tap"},
        {"<b <sprite=1>>x", ">x"},
        {"<color=<size=99>>big</color>", ">big</color>"},
        {"</i<link=u>>x", ">x"},
        {"<<b>>", "<<b>>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RichTextUtils::RemoveUnsafeTags(c.input), c.expected) << c.input;
    }
    EXPECT_EQ(RichTextUtils::RemoveAllTags("<i<link=\"u\">tap</link>"), "tap");
}

// True when some "<" of text opens a tag that filtering with allowed would
// remove: a name after "<" or "</", with a ">" further on, that is not
// allowed or whose attributes hold another "<".
bool HasLiveRemovedTag(std::string_view text, bool allowed) {
    auto isName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            continue;
        }
        size_t name = i + 1;
        if (name < text.size() && text[name] == '/') {
            ++name;
        }
        size_t nameEnd = name;
        while (nameEnd < text.size() && isName(text[nameEnd])) {
            ++nameEnd;
        }
        // The search starts after the name, so the range up to close is the attribute part. An
        // opener without a name, or without a closing bracket further on, is plain text.
        size_t close = text.find('>', nameEnd);
        if (nameEnd == name || close == std::string_view::npos) {
            continue;
        }
        std::string lower(text.substr(name, nameEnd - name));
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        bool isAllowed =
            allowed && std::find(RichTextUtils::AllowedTags.begin(), RichTextUtils::AllowedTags.end(),
                                 lower) != RichTextUtils::AllowedTags.end();
        // A nested opener counts even for an allowed name. With allowed false, the first tag that
        // has a name and a closing bracket already gives true.
        if (!isAllowed || text.substr(nameEnd, close - nameEnd).find('<') != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

TEST(RichTextUtils, OnePassLeavesNoLiveTagInHostileTexts) {
    const char* pieces[] = {"<", "<", "<", ">", "/", "b", "i", "x", "size", "link=", "=", "\"", " ", "\n"};
    // The generator gives the same numbers for a seed on every platform, and the picks use plain
    // remainders, so a failing text comes up again on the next run.
    std::mt19937 random(20240305);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 16); n > 0; --n) {
            text += pieces[random() % std::size(pieces)];
        }
        std::string unsafeRemoved = RichTextUtils::RemoveUnsafeTags(text);
        ASSERT_FALSE(HasLiveRemovedTag(unsafeRemoved, true)) << text << " gave " << unsafeRemoved;
        ASSERT_EQ(RichTextUtils::RemoveUnsafeTags(unsafeRemoved), unsafeRemoved) << text;
        std::string allRemoved = RichTextUtils::RemoveAllTags(text);
        ASSERT_FALSE(HasLiveRemovedTag(allRemoved, false)) << text << " gave " << allRemoved;
        ASSERT_EQ(RichTextUtils::RemoveAllTags(allRemoved), allRemoved) << text;
    }
}

// Adds whole pieces while they fit and leaves at least room bytes below the limit for what the
// caller appends. The piece must not be empty, or the loop would not end.
std::string RepeatToLimit(std::string_view piece, size_t room = 0) {
    std::string text;
    while (text.size() + piece.size() + room <= TextLimits::MaxInputLength) {
        text += piece;
    }
    return text;
}

TEST(RichTextUtils, FiltersHandleLongHostileTexts) {
    // Every removal leaves a "<" that opens the next tag.
    std::string nested(TextLimits::MaxInputLength / 8, '<');
    while (nested.size() + 7 <= TextLimits::MaxInputLength) {
        nested += "size=1>";
    }
    EXPECT_EQ(RichTextUtils::RemoveUnsafeTags(nested), "");
    EXPECT_EQ(RichTextUtils::RemoveAllTags(nested), "");
    // The last opener alone meets a name, and that b tag is allowed and stays, so no further tag
    // is formed and the text comes back whole.
    std::string nestedBold = std::string(8000, '<') + RepeatToLimit("b>", 8000);
    EXPECT_EQ(RichTextUtils::RemoveUnsafeTags(nestedBold), nestedBold);

    // The first of thousands of unclosed links reaches the only closing tag.
    std::string links = RepeatToLimit("<link=a>", 8);
    EXPECT_EQ(RichTextUtils::UnpackLinks(links), links);
    EXPECT_EQ(RichTextUtils::UnpackLinks(links + "x</link>"), "a ");
    EXPECT_EQ(RichTextUtils::UnpackLinks(links + "\n</link>"), links + "\n</link>");
    std::string values = RepeatToLimit("<link=", 1) + ">";
    EXPECT_EQ(RichTextUtils::UnpackLinks(values), values);
}

TEST(RichTextUtils, FiltersTakeTextsUpToTheLengthLimit) {
    using Filter = std::string (*)(std::string_view);
    const Filter filters[] = {&RichTextUtils::NormalizeTags, &RichTextUtils::RemoveUnsafeTags,
                              &RichTextUtils::RemoveAllTags, &RichTextUtils::UnpackLinks};
    // The limit falls inside an "é", which goes whole; texts with and
    // without a "<" are cut alike.
    std::string e = "\xC3\xA9";
    std::string withOpener = "<";
    std::string plain = "a";
    // One byte and then two-byte letters, 80,001 bytes in all, so each letter starts at an odd
    // index. An even limit falls between the two bytes of a letter, and the cut moves back by one.
    for (int i = 0; i < 40000; ++i) {
        withOpener += e;
        plain += e;
    }
    for (Filter filter : filters) {
        for (const std::string& text : {withOpener, plain}) {
            EXPECT_EQ(filter(text), text.substr(0, TextLimits::MaxInputLength - 1));
        }
    }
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
    // Quotes round the value are dropped. The blank written after the value takes the place of a
    // blank or tab behind the closing tag, and is added before "!" or at the end of the text. An
    // empty value or a line break in the link text keeps the link as it stands.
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
