// The username and display-name rules the screens apply while a name is
// typed, with the length error in English.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/Settings.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "base/Task.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/DisplayNameValidator.h"
#include "model/users/UserNameValidator.h"

namespace ql {
namespace {

// Counts pieces, not bytes or units: 15 times the four-byte sequence below is 60 bytes and 30
// UTF-16 units. Zero times gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Two UTF-8 bytes, one UTF-16 unit.
const std::string kAccented = "\xC3\xA9";
// Four UTF-8 bytes, two UTF-16 units (a surrogate pair).
const std::string kOutsideBasicPlane = "\xF0\x9F\x98\x80";

TEST(UserNameValidatorTest, BlanksBecomeUnderscoresAndNewlinesGo) {
    struct Case {
        std::optional<std::string> input;
        std::optional<std::string> output;
        bool changed;
    };
    // A blank is replaced and a newline is dropped without a substitute, so "ann lee\nsecond"
    // joins up as "ann_leesecond". A lone newline leaves an empty name and still counts as a
    // change. None stays none and does not become empty.
    const Case cases[] = {
        {"ann lee", "ann_lee", true},
        {"ann_lee", "ann_lee", false},
        {"ann lee\nsecond", "ann_leesecond", true},
        {" ann\n\n", "_ann", true},
        {"\n", "", true},
        {"", "", false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.value_or("<none>"));
        // Filled beforehand, so a Correct that left the output unwritten for an unchanged name
        // would be noticed.
        std::optional<std::string> output = "left from before";
        EXPECT_EQ(UserNameValidator::Correct(c.input, output), c.changed);
        EXPECT_EQ(output, c.output);
    }
}

TEST(UserNameValidatorTest, LengthsFrom3To30CountUtf16Units) {
    struct Case {
        const char* what;
        std::optional<std::string> name;
        bool correct;
    };
    // Both bounds are inclusive. Thirty accented letters are 60 bytes and pass, so bytes are not
    // what is counted. A letter and a pair are two characters but 1 + 2 = 3 units and pass, while
    // 15 pairs and a letter are only 16 characters but 31 units and fail.
    const Case cases[] = {
        {"none", std::nullopt, false},
        {"empty", "", false},
        {"2", "ab", false},
        {"3", "abc", true},
        {"30", Repeat("a", 30), true},
        {"31", Repeat("a", 31), false},
        {"30 accented letters, 60 bytes", Repeat(kAccented, 30), true},
        {"31 accented letters", Repeat(kAccented, 31), false},
        {"a letter and a pair: 3 units", "a" + kOutsideBasicPlane, true},
        {"15 pairs: 30 units", Repeat(kOutsideBasicPlane, 15), true},
        {"15 pairs and a letter: 31 units", Repeat(kOutsideBasicPlane, 15) + "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UserNameValidator::HasCorrectLength(c.name), c.correct);
    }
}

TEST(DisplayNameValidatorTest, ADisplayNameIsNeverCorrected) {
    for (const std::optional<std::string>& input :
         {std::optional<std::string>("Ann Lee\n"), std::optional<std::string>(""),
          std::optional<std::string>()}) {
        std::optional<std::string> output = "left from before";
        // False means unchanged, yet the output is still written: it receives the input as it is,
        // with its newline, or none.
        EXPECT_FALSE(DisplayNameValidator::Correct(input, output));
        EXPECT_EQ(output, input);
    }
}

TEST(DisplayNameValidatorTest, LengthsFrom1To30CountUtf16Units) {
    struct Case {
        const char* what;
        std::optional<std::string> name;
        bool correct;
    };
    // The lower bound is 1 here, so a single letter passes. One pair already counts as 2, and 16
    // pairs make 32 units and fail although they are only 16 characters.
    const Case cases[] = {
        {"none", std::nullopt, false},
        {"empty", "", false},
        {"1", "a", true},
        {"one pair", kOutsideBasicPlane, true},
        {"30", Repeat("a", 30), true},
        {"31", Repeat("a", 31), false},
        {"30 accented letters", Repeat(kAccented, 30), true},
        {"16 pairs: 32 units", Repeat(kOutsideBasicPlane, 16), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayNameValidator::HasCorrectLength(c.name), c.correct);
    }
}

TEST(DisplayNameValidatorTest, OnlyAsciiLettersDigitsBlanksStopsAndUnderscoresPass) {
    // Pins the published text of the pattern; the cases below test the function, and the two have
    // to agree.
    EXPECT_EQ(DisplayNameValidator::Pattern, "^[a-zA-Z0-9 ._]*$");
    struct Case {
        // A std::string, so that a name can contain a NUL. The length of 7 given with that case
        // keeps the whole "ann\0lee"; without it the text would end at "ann" and pass.
        std::string name;
        bool correct;
    };
    // Only characters are judged, so the empty name and the blanks pass here whatever the length
    // rule says. The final newline matters because in some regex dialects "$" also matches just
    // before it; here "ann\n" has to fail.
    const Case cases[] = {
        {"Ann Lee_2.0", true},
        {"azAZ09 ._", true},
        {"", true},
        {"   ", true},
        {"ann-lee", false},
        {"Zo" + kAccented, false},
        {kOutsideBasicPlane, false},
        {"ann\n", false},
        {"ann\tlee", false},
        {std::string("ann\0lee", 7), false},
        {"ann/lee", false},
        {"ann@", false},
        {"[ann]", false},
        {"^ann$", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayNameValidator::HasCorrectCharacters(c.name), c.correct);
    }
}

TEST(NameLengthErrorTest, BothNamesShowTheirBoundsInOneText) {
    // There is no fixture, so the test sets up its own engine. Declared first, it is destroyed
    // last, after the localization object.
    engine::Engine engine;
    LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
    Settings::SetLanguage("en");
    auto localization = engine::ScriptableObject::CreateInstance<LocalizationManager>();
    ASSERT_TRUE(localization->BindAsync(nullptr).IsCompletedSuccessfully());

    // The two validators differ only in the lower bound put into the text, 3 against 1.
    EXPECT_EQ(UserNameValidator::GetLengthError(), "Must be 3 to 30 characters long.");
    EXPECT_EQ(DisplayNameValidator::GetLengthError(), "Must be 1 to 30 characters long.");

    // Undone in reverse, since the database and the language are static and outlast this test.
    localization->Unbind();
    LocalizationManager::SetDatabase(nullptr);
    Settings::SetLanguage(std::nullopt);
}

}  // namespace
}  // namespace ql
