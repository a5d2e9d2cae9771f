/*
 * Checks the native Arabic shaping functions, and RightToLeft, whose results are partly compared
 * with theirs. A native call comes in two steps: ask for the buffer size, then fill a buffer of
 * that size. Most fixture tests load a language, call Fix and then run the queued actions with
 * RenderFrame, which separates what happens at once from what waits for the next frame.
 * FakeTextElement records what was set on it. Random lines are compared with a rescanning
 * implementation from the test support code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/localization/BuiltInLocalization.h"
#include "app/localization/RightToLeft.h"
#include "app/text/RichTextParser.h"
#include "app/text/RichTextUtils.h"
#include "app/text/TextLimits.h"
#include "app/text/Utf16.h"
#include "native/QuillmarNative.h"
#include "tests/app/LocalizationFixture.h"
#include "tests/support/RescanningShaper.h"

namespace ql {
namespace {

// Records what the code under test sets. The optionals stay empty until a setter is called, so a
// test can tell "not touched" from any real value. The field align works the other way: the test
// sets it, and the code reads it through ResolvedTextAlign.
class FakeTextElement : public IRtlTextElement {
public:
    void SetLanguageDirection(LanguageDirection d) override { direction = d; }
    void SetTextOverflowPosition(TextOverflowPosition p) override { overflow = p; }
    void AddToClassList(std::string_view c) override { classes.insert(std::string(c)); }
    void RemoveFromClassList(std::string_view c) override { classes.erase(std::string(c)); }
    TextAnchor ResolvedTextAlign() const override { return align; }

    std::optional<LanguageDirection> direction;
    std::optional<TextOverflowPosition> overflow;
    std::set<std::string> classes;
    TextAnchor align = TextAnchor::UpperLeft;
};

std::u16string Shape(const std::string& text) {
    std::u16string input = Utf16::FromUtf8(text);
    // The size is in bytes, hence the division by two for the buffer. It is above zero even for an
    // empty text, as the result ends with a zero unit, which the return line relies on to find its
    // end.
    int32_t size = ShapeArabicLength(input.c_str());
    EXPECT_GT(size, 0);
    std::vector<char16_t> buffer(static_cast<size_t>(size) / 2);
    EXPECT_EQ(ShapeArabic(input.c_str(), buffer.data(), size), 0);
    return std::u16string(buffer.data());
}

// This range is the Unicode block Arabic Presentation Forms-B, which holds the joined letter
// shapes; plain Arabic letters lie outside it.
bool IsPresentationForm(char16_t c) {
    return c >= 0xFE70 && c <= 0xFEFF;
}

// Puts a queue in place of the real render loop, so that a test decides when the next frame comes.
class RightToLeftTest : public test::LocalizationTest {
protected:
    void SetUp() override {
        RightToLeft::SetNextRenderFrame(
            [this](std::function<void()> action) { _frame.push_back(std::move(action)); });
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it has to be taken out before the fixture
        // is destroyed.
        RightToLeft::SetNextRenderFrame(nullptr);
        test::LocalizationTest::TearDown();
    }
    void RenderFrame() {
        // The queue is moved out first, so an action that asks for another frame adds to the next
        // one and does not disturb this loop. The clear is needed because a moved vector has no
        // specified content.
        auto actions = std::move(_frame);
        _frame.clear();
        for (auto& action : actions) {
            action();
        }
    }

    std::vector<std::function<void()>> _frame;
};

// Any value other than zero means yes. A letter that is already in its joined form, such as
// U+FEE3, counts too; an empty text and a null pointer give zero.
TEST(QuillmarNative, DetectsArabicAndHebrewLetters) {
    EXPECT_NE(IsArabicOrHebrew(u"hello مرحبا"), 0);
    EXPECT_NE(IsArabicOrHebrew(u"שלום"), 0);
    EXPECT_NE(IsArabicOrHebrew(u"\uFEE3"), 0);
    EXPECT_EQ(IsArabicOrHebrew(u"hello 123 😀"), 0);
    EXPECT_EQ(IsArabicOrHebrew(u""), 0);
    EXPECT_EQ(IsArabicOrHebrew(nullptr), 0);
}

TEST(QuillmarNative, ShapesArabicIntoJoinedFormsInDisplayOrder) {
    std::u16string shaped = Shape("مرحبا");
    ASSERT_EQ(shaped.size(), 5u);
    EXPECT_TRUE(std::all_of(shaped.begin(), shaped.end(), IsPresentationForm));
    // Display order: the first letter (meem, initial form) is drawn last.
    EXPECT_EQ(shaped.back(), u'\uFEE3');
    // Lam followed by alef joins into one ligature.
    EXPECT_EQ(Shape("لا").size(), 1u);
    // Each line is reversed on its own; left-to-right words come out reversed.
    EXPECT_EQ(Shape("abc\ndef"), u"cba\nfed");
    EXPECT_EQ(Shape(""), u"");
}

TEST(QuillmarNative, RefusesBuffersThatAreTooSmall) {
    std::u16string input = u"مرحبا";
    int32_t size = ShapeArabicLength(input.c_str());
    std::vector<char16_t> buffer(16);
    // The buffer itself has 16 units; what is too small is the size passed in, one unit short of
    // what ShapeArabicLength asked for.
    EXPECT_NE(ShapeArabic(input.c_str(), buffer.data(), size - 2), 0);
    EXPECT_NE(ShapeArabic(input.c_str(), nullptr, size), 0);
    EXPECT_LT(ShapeArabicLength(nullptr), 0);
}

// The line is turned round for display, but the opening tag must still come before the closing one
// and both must stay readable, or the colour would be lost.
TEST(QuillmarNative, KeepsTagsReadableAndInOrder) {
    std::u16string shaped = Shape("<color=#FF0000>سلام</color> عليكم");
    size_t open = shaped.find(u"<color=#FF0000>");
    size_t close = shaped.find(u"</color>");
    ASSERT_NE(open, std::u16string::npos);
    ASSERT_NE(close, std::u16string::npos);
    EXPECT_LT(open, close);
}

// Like Shape, but reports a refused call as nullopt instead of failing the test, so that the
// caller can compare it with the reference result and print the line.
std::optional<std::u16string> ShapeNative(const std::u16string& input) {
    int32_t size = ShapeArabicLength(input.c_str());
    if (size < 0) {
        return std::nullopt;
    }
    std::vector<char16_t> buffer(static_cast<size_t>(size) / 2);
    if (ShapeArabic(input.c_str(), buffer.data(), size) != 0) {
        return std::nullopt;
    }
    return std::u16string(buffer.data());
}

// Lines of tags (closed, unclosed, stray '>' and empty ones), Arabic, Hebrew,
// Latin, digits, combining marks and emoji sequences, joined at random: the
// library's output must be byte for byte what the rescanning reversal gives.
TEST(QuillmarNative, ReversalMatchesTheRescanningReversalOnMixedLines) {
    const std::vector<std::u16string> pieces = {
        u"<b>", u"</b>", u"<color=#FF0000>", u"</color>", u"<link=\"u1\">", u"</link>", u"<", u">", u"<>",
        u"</>", u"</", u"<<", u">>", u"<i", u"سلام", u"عليكم", u"لا", u"مرحبا", u"שלום", u"abc", u"Ann",
        u"123", u" ", u" ", u"  ", u"\n", u"e\u0301", u"\u0628\u064E", u"😀", u"👍🏽", u"👨‍👩‍👧", u"🇸🇦",
        u"\u200D", u"\uFE0F", u"x", u"\U0001F3F4\U000E0067\U000E0062\U000E007F", u"\r\n", u"-",
    };
    std::mt19937 random(20261227);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    // Four fixed lines come first, the empty one among them, then 2,000 lines of up to 40 pieces
    // each.
    std::vector<std::u16string> lines = {u"", u"<color=#FF0000>سلام</color> عليكم", u"abc\ndef", u"مرحبا"};
    for (int n = 0; n < 2000; ++n) {
        std::u16string line;
        for (int k = length(random); k > 0; --k) {
            line += pieces[pick(random)];
        }
        lines.push_back(std::move(line));
    }
    for (const auto& line : lines) {
        auto expected = test::ShapeByRescanning(line);
        // Without this check, a reference and a library that both failed would give two empty
        // optionals, which compare as equal.
        ASSERT_TRUE(expected.has_value()) << Utf16::ToUtf8(line);
        EXPECT_EQ(ShapeNative(line), expected) << Utf16::ToUtf8(line);
    }
}

// One line of 80,000 Arabic letters (with a tag at each end, and one with a
// '<' that never closes) took close to a minute when every cluster searched
// the rest of the line for the next tag.
TEST(QuillmarNative, LongLinesAreReversedInOnePass) {
    std::u16string letters(80000, u'\u0628');
    for (const std::u16string& line : {u"<b>" + letters + u"</b>", u"<" + letters, letters + u">"}) {
        auto shaped = ShapeNative(line);
        ASSERT_TRUE(shaped.has_value());
        // Each letter becomes one unit and the brackets and tags keep their length, so shaping
        // must not change the size.
        EXPECT_EQ(shaped->size(), line.size());
    }
    auto tagged = ShapeNative(u"<b>" + letters + u"</b>");
    ASSERT_TRUE(tagged.has_value());
    EXPECT_EQ(tagged->substr(0, 3), u"<b>");
    EXPECT_EQ(tagged->substr(tagged->size() - 4), u"</b>");

    // The whole fix of a user's line of 20,000 letters (3.6 s before).
    std::u16string fixed = Utf16::FromUtf8(RightToLeft::Fix(Utf16::ToUtf8(letters.substr(0, 20000)), nullptr, false));
    EXPECT_EQ(fixed.size(), 20000u);
    EXPECT_TRUE(std::all_of(fixed.begin(), fixed.end(), IsPresentationForm));
}

TEST_F(RightToLeftTest, SafeFixDoesNothingBeforeTheManagerLoads) {
    auto element = std::make_shared<FakeTextElement>();
    EXPECT_EQ(RightToLeft::Fix("مرحبا", element), "مرحبا");
    EXPECT_FALSE(element->direction.has_value());
    EXPECT_FALSE(RightToLeft::IsEnabled());
}

TEST_F(RightToLeftTest, RestoresEnglishWordsBetweenArabicWords) {
    LoadManager(BuiltInLocalization::CreateDatabase(), "ar");
    EXPECT_TRUE(RightToLeft::IsEnabled());
    std::string fixed = RightToLeft::Fix("مرحبا hello world بالعالم");
    std::u16string out = Utf16::FromUtf8(fixed);
    // Both English words read forwards, in their first order, between the two
    // shaped Arabic words (the last Arabic word drawn first).
    size_t hello = out.find(u"hello world");
    ASSERT_NE(hello, std::u16string::npos) << fixed;
    std::u16string before = out.substr(0, hello);
    std::u16string after = out.substr(hello + 11);
    EXPECT_NE(IsArabicOrHebrew(before.c_str()), 0);
    EXPECT_NE(IsArabicOrHebrew(after.c_str()), 0);
    EXPECT_EQ(before, Shape("بالعالم") + u" ");
    EXPECT_EQ(after, u" " + Shape("مرحبا"));
    // Numbers and emoji keep their own order too.
    EXPECT_NE(Utf16::FromUtf8(RightToLeft::Fix("لدي 25 نقطة")).find(u" 25 "), std::u16string::npos);
    EXPECT_NE(RightToLeft::Fix("مرحبا 😀 صديقي").find("😀"), std::string::npos);
}

TEST_F(RightToLeftTest, TagsKeepTheirNamesAndAttributes) {
    LoadManager(BuiltInLocalization::CreateDatabase(), "ar");
    std::string fixed = RightToLeft::Fix("<color=#FF8800>مرحبا</color> <link=\"u1\">Ann</link>");
    EXPECT_NE(fixed.find("<color=#FF8800>"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find("</color>"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find("<link=\"u1\">Ann</link>"), std::string::npos) << fixed;
    // With the tags taken out, the result must equal that of the same words without tags, so tags
    // have no say in the word order.
    EXPECT_EQ(RichTextUtils::RemoveAllTags(fixed),
              RichTextUtils::RemoveAllTags(RightToLeft::Fix("مرحبا Ann")));
}

TEST_F(RightToLeftTest, ThousandsOfUnclosedTagsAreShapedWithoutFailing) {
    LoadManager(BuiltInLocalization::CreateDatabase(), "ar");
    std::string tags;
    for (int i = 0; i < 40000; ++i) {
        tags += "<b>";
    }
    // The input is over 120,000 units, more than the length limit. Each tag has three characters,
    // so 3 * MaxDepth of them are the tags the parser can nest.
    std::string fixed = RightToLeft::Fix("مرحبا " + tags);
    // The tags up to the parser's depth limit come back as they were.
    EXPECT_NE(fixed.find(tags.substr(0, 3 * RichTextParser::MaxDepth)), std::string::npos);
    EXPECT_LE(Utf16::FromUtf8(fixed).size(), TextLimits::MaxInputLength);
}

TEST_F(RightToLeftTest, SetsDirectionOverflowAndAlignmentClasses) {
    LoadManager(BuiltInLocalization::CreateDatabase(), "ar");
    auto element = std::make_shared<FakeTextElement>();
    // Two start classes are set beforehand to show that Fix takes both off at once and leaves the
    // unrelated class alone. The class for MiddleLeft is added in the next frame and not before.
    element->classes = {"text-lower-start", "text-middle-start", "other"};
    element->align = IRtlTextElement::TextAnchor::MiddleLeft;

    RightToLeft::Fix("مرحبا", element);
    EXPECT_EQ(element->direction, IRtlTextElement::LanguageDirection::RightToLeft);
    EXPECT_EQ(element->overflow, IRtlTextElement::TextOverflowPosition::Start);
    EXPECT_EQ(element->classes, (std::set<std::string>{"other"}));
    RenderFrame();
    EXPECT_EQ(element->classes, (std::set<std::string>{"other", "text-middle-start"}));

    // A left-to-right text turns direction and overflow back, and the class follows the new
    // alignment: text-middle-start goes and text-lower-start comes.
    element->align = IRtlTextElement::TextAnchor::LowerLeft;
    EXPECT_EQ(RightToLeft::Fix("plain text", element), "plain text");
    EXPECT_EQ(element->direction, IRtlTextElement::LanguageDirection::LeftToRight);
    EXPECT_EQ(element->overflow, IRtlTextElement::TextOverflowPosition::End);
    RenderFrame();
    EXPECT_EQ(element->classes, (std::set<std::string>{"other", "text-lower-start"}));

    // A centred text has no start side, so the old class is removed and none is added.
    element->align = IRtlTextElement::TextAnchor::UpperCenter;
    RightToLeft::FixTextAlignment(element);
    RenderFrame();
    EXPECT_EQ(element->classes, (std::set<std::string>{"other"}));
}

TEST_F(RightToLeftTest, AnElementGoneBeforeTheNextFrameIsLeftAlone) {
    LoadManager(BuiltInLocalization::CreateDatabase(), "ar");
    auto element = std::make_shared<FakeTextElement>();
    RightToLeft::Fix("مرحبا", element);
    // The weak pointer must be taken before the reset, as it is the one way left to see whether
    // the queued action holds the element.
    std::weak_ptr<FakeTextElement> watch = element;
    element.reset();
    // The pending pass does not keep the element alive, and skips it.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(_frame.size(), 1u);
    RenderFrame();
}

TEST_F(RightToLeftTest, EmptyTextsAndLeftToRightLanguages) {
    LoadManager(BuiltInLocalization::CreateDatabase(), "en");
    EXPECT_FALSE(RightToLeft::IsEnabled());
    auto element = std::make_shared<FakeTextElement>();
    EXPECT_EQ(RightToLeft::Fix("", element), "");
    // An empty text returns before anything is set on the element.
    EXPECT_FALSE(element->direction.has_value());
    // Arabic user text is shaped in any interface language.
    EXPECT_NE(RightToLeft::Fix("مرحبا"), "مرحبا");
}

TEST(RightToLeftText, FixLeftToRightTextWorksParagraphByParagraph) {
    // Letters are reversed within each word and words within each line, while the lines keep their
    // order.
    EXPECT_EQ(RightToLeft::FixLeftToRightText("dlrow olleh\nereht ih"), "hello world\nhi there");
    // Each text run is fixed on its own: the blank that starts " ba" is an
    // empty word of that run.
    EXPECT_EQ(RightToLeft::FixLeftToRightText("<b>olleh</b> ab"), "<b>hello</b>ba ");
    EXPECT_EQ(RightToLeft::FixLeftToRightText(""), "");
    // Empty words between blanks survive.
    EXPECT_EQ(RightToLeft::FixLeftToRightText("ba  dc"), "cd  ab");
}

}  // namespace
}  // namespace ql
