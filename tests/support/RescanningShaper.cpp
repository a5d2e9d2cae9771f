/*
 * Turns text from logical into reversed, visual order. Shape runs the whole text through ICU's
 * Arabic letter shaping, splits the result at newlines and passes each line to ReverseLine, which
 * cuts it into tokens, pairs the tags and writes the tokens from last to first. The lines
 * themselves keep their order. A failure in ICU at either stage makes the whole result nullopt.
 */
#include "tests/support/RescanningShaper.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ushape.h>

#include <memory>
#include <vector>

namespace ql::test {

namespace {

// A piece of the line, with start and length in UTF-16 units.
struct Token {
    int32_t start;
    int32_t length;
    bool isTag;
    bool isClosing;
};

// Reverses one line by user-perceived characters, so surrogate pairs,
// combining marks and emoji sequences stay whole. A tag ("<...>") is one
// token; the texts of matching opening and closing tags swap places so that
// the reversed line still opens each tag before closing it.
std::optional<std::u16string> ReverseLine(std::u16string_view line) {
    std::vector<Token> tokens;
    // Making a break iterator loads its rules; each thread keeps one.
    thread_local std::unique_ptr<icu::BreakIterator> graphemes = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    // The initialiser runs once per thread, so if it fails, later calls on that thread return
    // nullopt too.
    if (!graphemes) {
        return std::nullopt;
    }
    // Aliases the line's memory instead of copying it, so the iterator needs a new setText before
    // it is used after this call.
    icu::UnicodeString text(false, line.data(), static_cast<int32_t>(line.size()));
    graphemes->setText(text);
    const auto size = static_cast<int32_t>(line.size());
    int32_t i = 0;
    while (i < size) {
        // A '<' with no '>' after it falls through and is treated as an ordinary character.
        if (line[i] == u'<') {
            size_t close = line.find(u'>', i);
            if (close != std::u16string_view::npos) {
                auto length = static_cast<int32_t>(close) - i + 1;
                bool closing = length > 2 && line[i + 1] == u'/';
                tokens.push_back({i, length, true, closing});
                i += length;
                continue;
            }
        }
        // Gives the first boundary after i, even when i follows a tag and is no boundary itself.
        // The fallback moves one unit, so the loop always advances.
        int32_t end = graphemes->following(i);
        if (end == icu::BreakIterator::DONE || end <= i) {
            end = i + 1;
        }
        // A cluster never swallows the start of a tag.
        size_t nextTag = line.find(u'<', i + 1);
        if (nextTag != std::u16string_view::npos && static_cast<int32_t>(nextTag) < end) {
            end = static_cast<int32_t>(nextTag);
        }
        tokens.push_back({i, end - i, false, false});
        i = end;
    }

    // Holds the index of the matching tag, or -1 for none. Names are not compared: a closing tag
    // pairs with the nearest one still open.
    std::vector<int> partner(tokens.size(), -1);
    std::vector<int> open;
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (!tokens[t].isTag) {
            continue;
        }
        if (!tokens[t].isClosing) {
            open.push_back(static_cast<int>(t));
        } else if (!open.empty()) {
            partner[t] = open.back();
            partner[open.back()] = static_cast<int>(t);
            open.pop_back();
        }
    }

    std::u16string out;
    out.reserve(line.size());
    for (size_t t = tokens.size(); t-- > 0;) {
        // "<b>ab</b>" has the tokens <b>, a, b, </b>. Read backwards with the tag texts swapped,
        // they give "<b>ba</b>". An unmatched tag keeps its own text.
        const Token& source = partner[t] >= 0 ? tokens[partner[t]] : tokens[t];
        out.append(line.substr(source.start, source.length));
    }
    return out;
}

std::optional<std::u16string> Shape(std::u16string_view input) {
    std::u16string shaped;
    if (!input.empty()) {
        // The letters stay in logical order here, as ReverseLine does the reversing. The length
        // may change, for example when lam and alef join into one ligature.
        constexpr uint32_t options =
            U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_GROW_SHRINK;
        UErrorCode status = U_ZERO_ERROR;
        int32_t length =
            u_shapeArabic(input.data(), static_cast<int32_t>(input.size()), nullptr, 0, options, &status);
        // The first call has no room for output, so an overflow status is the expected answer and
        // carries the needed length.
        if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
            return std::nullopt;
        }
        shaped.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        u_shapeArabic(input.data(), static_cast<int32_t>(input.size()), shaped.data(), length, options,
                      &status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
    }
    std::u16string out;
    out.reserve(shaped.size());
    size_t start = 0;
    // A final newline yields one more, empty line, so "a\n" comes back as "a\n"; empty input
    // passes through once and gives an empty string, not nullopt.
    while (true) {
        size_t end = shaped.find(u'\n', start);
        std::u16string_view line = std::u16string_view(shaped).substr(
            start, end == std::u16string::npos ? std::u16string::npos : end - start);
        auto reversed = ReverseLine(line);
        if (!reversed) {
            return std::nullopt;
        }
        out += *reversed;
        if (end == std::u16string::npos) {
            break;
        }
        out += u'\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

std::optional<std::u16string> ShapeByRescanning(std::u16string_view text) {
    return Shape(text);
}

}  // namespace ql::test
