/*
 * Wraps text in markup, cleans and counts characters, and reads sizes such as "2 GB" out of free
 * text. The wrapping methods share one joining helper and return new strings, so the result of one
 * can be the text of another. Methods that must judge whole characters convert the UTF-8 to ICU's
 * UTF-16 string first, while those that look only for ASCII work on the bytes. The badge methods
 * also depend on process-wide decorations, which are read through a locking accessor.
 */
#include "app/text/StringExtensions.h"

#include "app/globalization/IcuText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <mutex>

#include "app/globalization/CultureInfo.h"
#include "app/localization/StringStyles.h"
#include "base/Exceptions.h"
#include "engine/Debug.h"

namespace ql {

namespace {

using icutext::FromIcu;
using icutext::ToIcu;

std::mutex g_badgeMutex;
// Guarded by g_badgeMutex; null until SetBadgeDecorations installs an object.
std::shared_ptr<const IUserNameBadgeDecorations> g_badgeDecorations;

// Returns a copy of the pointer, so the caller's object stays alive even if another one is
// installed while it is in use.
std::shared_ptr<const IUserNameBadgeDecorations> BadgeDecorations() {
    std::lock_guard lock(g_badgeMutex);
    return g_badgeDecorations;
}

// Compiled on the first call and shared afterwards; each parse makes its own matcher from it. The
// unit group is optional, so a bare number matches too.
const icu::RegexPattern& SizeRegex() {
    static const auto pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error;
        return std::unique_ptr<icu::RegexPattern>(
            icu::RegexPattern::compile(icu::UnicodeString(u"(?<value>\\d+(?:\\.\\d*)?)\\s*(?<unit>mb|gb)?"),
                                       UREGEX_CASE_INSENSITIVE, error, status));
    }();
    return *pattern;
}

// Adds up the sizes first so that the result is allocated once. The pieces are only views:
// temporaries such as std::to_string(...) in the callers last until the end of the full
// expression, which covers this call.
std::string Concat(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (auto piece : pieces) {
        size += piece.size();
    }
    std::string out;
    out.reserve(size);
    for (auto piece : pieces) {
        out += piece;
    }
    return out;
}

}  // namespace

std::string StringExtensions::Boldened(std::string_view text) {
    return Concat({"<b>", text, "</b>"});
}

std::string StringExtensions::Italicized(std::string_view text) {
    return Concat({"<i>", text, "</i>"});
}

std::string StringExtensions::Sized(std::string_view text, int32_t fontSize) {
    return Concat({"<size=", std::to_string(fontSize), ">", text, "</size>"});
}

std::string StringExtensions::WithLineHeight(std::string_view text, int32_t lineHeight) {
    return Concat({"<line-height=", std::to_string(lineHeight), "px>", text});
}

std::string StringExtensions::Colored(std::string_view text, const engine::Color& color) {
    return Concat({"<color=#", StringStyles::ToHexRGBA(color), ">", text, "</color>"});
}

std::string StringExtensions::Link(std::string_view text, std::optional<std::string_view> id) {
    return Concat({"<link=", id ? *id : text, ">", text, "</link>"});
}

std::string StringExtensions::WithGradient(std::string_view text, TextGradient gradient) {
    return Concat({"<gradient=\"", TextGradientName(gradient), "\">", text, "</gradient>"});
}

std::string StringExtensions::WithAlpha(std::string_view text, float alpha) {
    // The alpha channel of a colour's hex form: its last two digits.
    std::string hex = StringStyles::ToHexRGBA(engine::Color{0, 0, 0, alpha}).substr(6);
    // The trailing tag sets full alpha instead of restoring an earlier value, so text after it is
    // opaque even when this result sits inside another alpha range.
    return Concat({"<alpha=#", hex, ">", text, "<alpha=#FF>"});
}

std::string StringExtensions::Rotated(std::string_view text, int32_t degrees) {
    return Concat({"<rotate=", std::to_string(degrees), ">", text, "</rotate>"});
}

std::string StringExtensions::WithNoBreak(std::string_view text) {
    return Concat({"<nobr>", text, "</nobr>"});
}

// Each run of Unicode white space becomes one blank, including runs at the start and end, which
// are not trimmed: "  a \t b" gives " a b".
std::string StringExtensions::WithCollapsedWhitespace(std::string_view text) {
    icu::UnicodeString input = ToIcu(text);
    icu::UnicodeString out;
    bool inRun = false;
    for (int32_t i = 0; i < input.length();) {
        UChar32 c = input.char32At(i);
        // A character outside the BMP takes two UTF-16 units, so the step depends on the
        // character.
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            if (!inRun) {
                out.append(u' ');
            }
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return FromIcu(out);
}

std::string StringExtensions::OnlyAlphaNumeric(std::string_view text) {
    std::string out;
    // Every byte of a multi-byte UTF-8 character is outside these ranges, so such characters
    // vanish whole: "Zoë 7" gives "Zo7".
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += c;
        }
    }
    return out;
}

std::string StringExtensions::EachWordCapitalized(std::string_view text) {
    static const auto culture = CultureInfo::GetCultureInfo("en-US");
    return culture->ToTitleCase(text);
}

std::string StringExtensions::ToTitleCase(std::string_view text) {
    std::string titled = CultureInfo::CurrentCulture()->ToTitleCase(text);
    // Articles and conjunctions in lower case, except at the very start. No
    // word boundaries: "Orange" loses its capital too.
    static constexpr std::string_view kWords[] = {"The", "And", "Or"};
    // Starting at 1 spares a leading word: "The Cat And The Dog" becomes "The Cat and the Dog".
    // Near the end, compare() sees a shorter remainder, which simply does not match.
    for (size_t i = 1; i < titled.size();) {
        bool matched = false;
        for (std::string_view word : kWords) {
            if (titled.compare(i, word.size(), word) == 0) {
                titled[i] = static_cast<char>(titled[i] - 'A' + 'a');
                i += word.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            ++i;
        }
    }
    return titled;
}

int StringExtensions::TextElementsLength(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return 0;
    }
    icu::UnicodeString input = ToIcu(text);
    graphemes->setText(input);
    int count = 0;
    // Each next() moves to the end of one grapheme, so "e" plus a combining accent counts once,
    // and empty text gives 0.
    for (int32_t p = graphemes->next(); p != icu::BreakIterator::DONE; p = graphemes->next()) {
        ++count;
    }
    return count;
}

std::string StringExtensions::WithBadge(std::string_view text, UserNameBadge badge, bool colorName) {
    auto decorations = BadgeDecorations();
    if (badge == UserNameBadge::None || !decorations) {
        return std::string(text);
    }
    // With colorName true the name goes in as it is; otherwise it is wrapped in the Whitefish
    // colour. Spacing and sprite follow outside that colour tag.
    std::string name = colorName ? std::string(text) : Colored(text, decorations->Whitefish());
    return name + decorations->Spacing(badge) + decorations->Sprite(badge);
}

std::string StringExtensions::WithVerboseBadge(std::string_view text, UserNameBadge badge) {
    auto decorations = BadgeDecorations();
    if (badge == UserNameBadge::None || !decorations) {
        return std::string(text);
    }
    return Concat({text, " ", decorations->VerboseSprite(badge)});
}

// Passing null turns badges off again.
void StringExtensions::SetBadgeDecorations(std::shared_ptr<const IUserNameBadgeDecorations> decorations) {
    std::lock_guard lock(g_badgeMutex);
    g_badgeDecorations = std::move(decorations);
}

bool StringExtensions::TryParseSizeInBytes(std::string_view input, int64_t& size) {
    size = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = ToIcu(input);
    std::unique_ptr<icu::RegexMatcher> matcher(SizeRegex().matcher(text, status));
    // Searches anywhere and takes the first number: "about 20 MB free" gives 20 MB, but "3 files,
    // 2 GB" stops at the 3, which has no unit, and yields 0.
    if (U_FAILURE(status) || !matcher->find(status)) {
        engine::Debug::LogError("TryParseSizeInBytes: No match");
        return false;
    }
    std::string value = FromIcu(
        matcher->group(SizeRegex().groupNumberFromName(icu::UnicodeString(u"value"), status), status));
    icu::UnicodeString unitText =
        matcher->group(SizeRegex().groupNumberFromName(icu::UnicodeString(u"unit"), status), status);
    // The pattern ignores case, so "gb" must become "GB" before the comparisons below.
    unitText.toUpper(icu::Locale::getRoot());
    std::string unit = FromIcu(unitText);
    try {
        if (!value.empty() && value.back() == '.') {
            value.pop_back();
        }
        double number = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The pattern's \d also accepts non-ASCII decimal digits, which from_chars does not read;
        // such input ends here and returns false.
        if (error != std::errc() || end != value.data() + value.size()) {
            throw base::FormatException("'" + value + "' is not a number");
        }
        double bytes = 0;
        if (unit == "MB") {
            // For example, "1.5 mb" gives 1.5 * 1048576 = 1572864.
            bytes = number * 1024 * 1024;
        } else if (unit == "GB") {
            bytes = number * 1024 * 1024 * 1024;
        }
        // Converting a size beyond 64 bits would be undefined; refuse it.
        if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0 || bytes < -9223372036854775808.0) {
            throw base::OverflowException("size '" + value + " " + unit + "' does not fit 64 bits");
        }
        // The conversion drops any fraction of a byte.
        size = static_cast<int64_t>(bytes);
        return true;
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
        size = 0;
        return false;
    }
}

}  // namespace ql
