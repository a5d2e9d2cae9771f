#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ushape.h>
#include <unicode/utf16.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/QuillmarNative.h"

namespace {

bool IsRtlLetter(UChar32 c) {
    return (c >= 0x0590 && c <= 0x05FF)      // Hebrew
           || (c >= 0x0600 && c <= 0x06FF)   // Arabic
           || (c >= 0x0750 && c <= 0x077F)   // Arabic Supplement
           || (c >= 0x0870 && c <= 0x08FF)   // Arabic Extended-B and -A
           || (c >= 0xFB1D && c <= 0xFB4F)   // Hebrew presentation forms
           || (c >= 0xFB50 && c <= 0xFDFF)   // Arabic presentation forms A
           || (c >= 0xFE70 && c <= 0xFEFF);  // Arabic presentation forms B
}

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
    if (!graphemes) {
        return std::nullopt;
    }
    icu::UnicodeString text(false, line.data(), static_cast<int32_t>(line.size()));
    graphemes->setText(text);
    const auto size = static_cast<int32_t>(line.size());
    // The next '<' after the current cluster and the next '>' from the
    // current tag are kept as the scan moves on instead of being searched
    // for again from every cluster, which made a long line quadratic. Both
    // only move forwards, so the line is read once for each.
    constexpr auto none = std::u16string_view::npos;
    size_t nextOpen = line.find(u'<');
    size_t nextClose = line.find(u'>');
    int32_t i = 0;
    while (i < size) {
        const auto at = static_cast<size_t>(i);
        if (line[at] == u'<') {
            if (nextClose != none && nextClose < at) {
                nextClose = line.find(u'>', at);
            }
            if (nextClose != none) {
                auto length = static_cast<int32_t>(nextClose) - i + 1;
                bool closing = length > 2 && line[at + 1] == u'/';
                tokens.push_back({i, length, true, closing});
                i += length;
                continue;
            }
        }
        int32_t end = graphemes->following(i);
        if (end == icu::BreakIterator::DONE || end <= i) {
            end = i + 1;
        }
        // A cluster never swallows the start of a tag.
        if (nextOpen != none && nextOpen <= at) {
            nextOpen = line.find(u'<', at + 1);
        }
        if (nextOpen != none && static_cast<int32_t>(nextOpen) < end) {
            end = static_cast<int32_t>(nextOpen);
        }
        tokens.push_back({i, end - i, false, false});
        i = end;
    }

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
        const Token& source = partner[t] >= 0 ? tokens[partner[t]] : tokens[t];
        out.append(line.substr(source.start, source.length));
    }
    return out;
}

std::optional<std::u16string> Shape(const char16_t* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::u16string_view input(text);
    std::u16string shaped;
    if (!input.empty()) {
        constexpr uint32_t options =
            U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_GROW_SHRINK;
        UErrorCode status = U_ZERO_ERROR;
        int32_t length =
            u_shapeArabic(input.data(), static_cast<int32_t>(input.size()), nullptr, 0, options, &status);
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

extern "C" {

int32_t IsArabicOrHebrew(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    std::u16string_view view(text);
    for (size_t i = 0; i < view.size();) {
        UChar32 c;
        U16_NEXT(view.data(), i, view.size(), c);
        if (IsRtlLetter(c)) {
            return 1;
        }
    }
    return 0;
}

int32_t ShapeArabicLength(const char16_t* text) {
    auto shaped = Shape(text);
    if (!shaped) {
        return -1;
    }
    return static_cast<int32_t>((shaped->size() + 1) * sizeof(char16_t));
}

int32_t ShapeArabic(const char16_t* text, void* buffer, int32_t bufferSize) {
    if (buffer == nullptr || bufferSize < 0) {
        return 1;
    }
    auto shaped = Shape(text);
    if (!shaped) {
        return 2;
    }
    size_t bytes = (shaped->size() + 1) * sizeof(char16_t);
    if (bytes > static_cast<size_t>(bufferSize)) {
        return 3;
    }
    std::memcpy(buffer, shaped->c_str(), bytes);
    return 0;
}
}
