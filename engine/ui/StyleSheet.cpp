/*
 * Turns style sheet text into rules made of selectors and typed property values, collecting errors
 * and warnings with line numbers instead of failing as a whole. Parse drives ParseInto, which
 * blanks the comments, walks at-rules and blocks, and passes selectors to ParseSelector and
 * declarations to Expand. Expand looks a property up in the longhand table or splits a shorthand
 * into several table properties. Values that use var( stay as text, unexpanded. Imports recurse
 * through ParseInto with a stack of names that stops cycles, and SetVariable rewrites stored text
 * and raises a counter shared by every sheet.
 */
#include "engine/ui/StyleSheet.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/Hex.h"
#include "engine/ui/StyleEnums.h"
#include "engine/ui/StyleKeyword.h"
#include "engine/ui/detail/StyleProperty.h"
#include "engine/ui/detail/TransitionStyle.h"

namespace ql::engine {

namespace {

using detail::StyleProperty;
using P = StyleProperty;
using Kind = StyleSheet::Value::Kind;

// One count for all sheets together: a change tells a reader that some sheet was rewritten, not
// which one.
std::atomic<uint64_t> g_rewriteGeneration{0};

// Numbers beyond this are refused: no layout needs them and they overflow
// the arithmetic of the layout and the drawing.
constexpr float kMaxMagnitude = 1e6f;

// The result is a view into the caller's characters, so it lives no longer than they do. The casts
// matter because isspace is undefined for negative values, which bytes above 127 give where char
// is signed.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// What a type, class, name or pseudo-state in a selector may consist of. There is no special rule
// for the first character, so "2col" is accepted.
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Makes property names match the lower-case names in the tables; values do not go through here and
// keep their case.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits on whitespace outside parentheses.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        if (i >= s.size())
            break;
        const size_t start = i;
        int depth = 0;
        // Whitespace inside parentheses does not end a word, so "2px rgb(1, 2, 3)" gives two
        // words, not four. A ')' with no opening one is an ordinary character and leaves depth at
        // 0.
        while (i < s.size() && (depth > 0 || !std::isspace(static_cast<unsigned char>(s[i])))) {
            if (s[i] == '(')
                ++depth;
            else if (s[i] == ')' && depth > 0)
                --depth;
            ++i;
        }
        out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Splits on `sep` outside parentheses and quotes.
std::vector<std::string_view> SplitTop(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    int depth = 0;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Inside quotes just the same quote character counts, so a separator or parenthesis there
        // is plain text, and "it's" in double quotes does not end at the apostrophe.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Held at 0, since a negative depth after a stray ')' would stop every later separator
            // from splitting.
            depth = std::max(0, depth - 1);
        } else if (c == sep && depth == 0) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is pushed even when empty: "a;" gives "a" and "", and empty input gives one
    // empty piece. Callers have to expect that.
    out.push_back(s.substr(start));
    return out;
}

// Reads the number at the start of s and leaves the tail in rest, so "12px" gives 12 and "px";
// judging the tail is up to the caller. No leading whitespace is skipped, hence the trimming
// before most calls. A number refused for its size has already been written to value.
bool ParseFloat(std::string_view s, float& value, std::string_view& rest) {
    // from_chars refuses a leading '+'.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars reads "inf" and "nan" as numbers, so the finite test is needed besides the error
    // code. The limit itself still passes: 1000000 is accepted, 1000001 is not.
    if (ec != std::errc() || !std::isfinite(value) || std::fabs(value) > kMaxMagnitude)
        return false;
    rest = s.substr(static_cast<size_t>(end - s.data()));
    return true;
}

// Tries the keywords before the number, since from_chars would refuse them. "auto" and "none"
// count just where the property allows them, while "initial" is accepted for every length. On
// false v may be partly filled.
bool ParseLength(std::string_view s, StyleSheet::Value& v, bool allowAuto, bool allowNone) {
    s = Trim(s);
    if (allowAuto && s == "auto") {
        v.kind = Kind::Keyword;
        v.keyword = static_cast<int>(StyleKeyword::Auto);
        return true;
    }
    if (allowNone && s == "none") {
        v.kind = Kind::Keyword;
        v.keyword = static_cast<int>(StyleKeyword::None);
        return true;
    }
    if (s == "initial") {
        v.kind = Kind::Keyword;
        v.keyword = static_cast<int>(StyleKeyword::Initial);
        return true;
    }
    std::string_view rest;
    if (!ParseFloat(s, v.number, rest))
        return false;
    v.kind = Kind::Length;
    // A bare number means pixels, so "12" and "12px" give the same value. A percentage keeps its
    // written number: "50%" is stored as 50 with the Percent unit, not as 0.5. Other units, such
    // as "em", are refused.
    if (rest == "px" || (rest.empty()))
        v.unit = LengthUnit::Pixel;
    else if (rest == "%")
        v.unit = LengthUnit::Percent;
    else
        return false;
    return true;
}

// Like ParseLength but without a unit in the result: with allowPx, "3px" and "3" both give the
// plain number 3, and without it "3px" is refused.
bool ParseNumber(std::string_view s, StyleSheet::Value& v, bool allowPx) {
    s = Trim(s);
    if (s == "initial") {
        v.kind = Kind::Keyword;
        v.keyword = static_cast<int>(StyleKeyword::Initial);
        return true;
    }
    std::string_view rest;
    if (!ParseFloat(s, v.number, rest) || !(rest.empty() || (allowPx && rest == "px")))
        return false;
    v.kind = Kind::Number;
    return true;
}

// Accepts hex digits after '#', rgb() or rgba(), or one of the names below. Names and function
// names must be in lower case; hex digits are judged by HexDigitValue.
bool ParseColor(std::string_view s, Color& color) {
    s = Trim(s);
    if (!s.empty() && s.front() == '#') {
        s.remove_prefix(1);
        int d[8];
        // Stops at eight digits because d holds no more. A longer text is then refused by its
        // length below, as are lengths such as 5 or 7.
        for (size_t i = 0; i < s.size() && i < 8; ++i)
            if ((d[i] = base::HexDigitValue(s[i])) < 0)
                return false;
        if (s.size() == 3 || s.size() == 4) {
            // One digit stands for the same digit twice, and 17 times a digit does that: f is 15 *
            // 17 = 255 and 8 is 8 * 17 = 136, the same as 88. Without a fourth digit the colour is
            // opaque.
            color = {d[0] * 17 / 255.0f, d[1] * 17 / 255.0f, d[2] * 17 / 255.0f,
                     s.size() == 4 ? d[3] * 17 / 255.0f : 1};
            return true;
        }
        if (s.size() == 6 || s.size() == 8) {
            // Two digits a channel: "80" is 8 * 16 + 0 = 128, which becomes 128 / 255, about
            // 0.502.
            color = {(d[0] * 16 + d[1]) / 255.0f, (d[2] * 16 + d[3]) / 255.0f, (d[4] * 16 + d[5]) / 255.0f,
                     s.size() == 8 ? (d[6] * 16 + d[7]) / 255.0f : 1};
            return true;
        }
        return false;
    }
    const bool rgba = s.starts_with("rgba(");
    if (rgba || s.starts_with("rgb(")) {
        // back() is allowed here because the prefix test has shown that s is not empty. For a bare
        // "rgb(" the last character is '(' and the text is refused.
        if (s.back() != ')')
            return false;
        auto inner = s.substr(rgba ? 5 : 4);
        inner.remove_suffix(1);
        const auto parts = SplitTop(inner, ',');
        // The count must fit the function name: rgb() takes exactly three numbers and rgba()
        // exactly four.
        if (parts.size() != (rgba ? 4u : 3u))
            return false;
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < parts.size(); ++i) {
            std::string_view rest;
            if (!ParseFloat(Trim(parts[i]), c[i], rest) || !rest.empty())
                return false;
        }
        // The first three numbers run from 0 to 255 but alpha is taken as it stands: "rgba(255, 0,
        // 51, 0.5)" gives 1, 0, 0.2 and 0.5. For rgb() alpha keeps the 1 set above.
        color = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3]};
        return true;
    }
    // The values follow CSS, where "green" is half-bright at 128 and not full green.
    static constexpr std::pair<std::string_view, Color> kNamed[] = {
        {"transparent", Color::Clear()},
        {"clear", Color::Clear()},
        {"white", Color::White()},
        {"black", Color::Black()},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 128 / 255.0f, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},
        {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    };
    for (const auto& [n, c] : kNamed)
        if (s == n) {
            color = c;
            return true;
        }
    return false;
}

template <size_t N>
bool ParseEnum(std::string_view s, const std::pair<std::string_view, int> (&table)[N], StyleSheet::Value& v) {
    s = Trim(s);
    for (const auto& [n, e] : table)
        if (s == n) {
            v.kind = Kind::Enum;
            v.enumValue = e;
            return true;
        }
    if (s == "initial") {
        v.kind = Kind::Keyword;
        v.keyword = static_cast<int>(StyleKeyword::Initial);
        return true;
    }
    return false;
}

// Casts the enumerator to int so that tables for different enumerations share one element type,
// which lets a Longhand point at any of them.
#define QL_E(name, value) \
    { name, static_cast<int>(value) }
constexpr std::pair<std::string_view, int> kDisplay[] = {QL_E("flex", DisplayStyle::Flex),
                                                         QL_E("none", DisplayStyle::None)};
constexpr std::pair<std::string_view, int> kVisibility[] = {QL_E("visible", Visibility::Visible),
                                                            QL_E("hidden", Visibility::Hidden)};
constexpr std::pair<std::string_view, int> kOverflow[] = {QL_E("visible", Overflow::Visible),
                                                          QL_E("hidden", Overflow::Hidden)};
constexpr std::pair<std::string_view, int> kPosition[] = {QL_E("relative", Position::Relative),
                                                          QL_E("absolute", Position::Absolute)};
constexpr std::pair<std::string_view, int> kDirection[] = {
    QL_E("column", FlexDirection::Column), QL_E("column-reverse", FlexDirection::ColumnReverse),
    QL_E("row", FlexDirection::Row), QL_E("row-reverse", FlexDirection::RowReverse)};
constexpr std::pair<std::string_view, int> kWrap[] = {QL_E("nowrap", Wrap::NoWrap), QL_E("wrap", Wrap::Wrap),
                                                      QL_E("wrap-reverse", Wrap::WrapReverse)};
constexpr std::pair<std::string_view, int> kJustify[] = {
    QL_E("flex-start", Justify::FlexStart),     QL_E("center", Justify::Center),
    QL_E("flex-end", Justify::FlexEnd),         QL_E("space-between", Justify::SpaceBetween),
    QL_E("space-around", Justify::SpaceAround), QL_E("space-evenly", Justify::SpaceEvenly)};
// Shared by align-items, align-self and align-content, so a word added here becomes valid for all
// three.
constexpr std::pair<std::string_view, int> kAlign[] = {
    QL_E("auto", Align::Auto), QL_E("flex-start", Align::FlexStart), QL_E("center", Align::Center),
    QL_E("flex-end", Align::FlexEnd), QL_E("stretch", Align::Stretch)};
constexpr std::pair<std::string_view, int> kScaleMode[] = {QL_E("stretch-to-fill", ScaleMode::StretchToFill),
                                                           QL_E("scale-and-crop", ScaleMode::ScaleAndCrop),
                                                           QL_E("scale-to-fit", ScaleMode::ScaleToFit)};
constexpr std::pair<std::string_view, int> kFontStyle[] = {
    QL_E("normal", FontStyle::Normal), QL_E("bold", FontStyle::Bold), QL_E("italic", FontStyle::Italic),
    QL_E("bold-and-italic", FontStyle::BoldAndItalic)};
// The short words "left", "center" and "right" are aliases for the upper row, so "center" centres
// across but stays at the top; "middle-center" centres both ways.
constexpr std::pair<std::string_view, int> kTextAlign[] = {
    QL_E("left", TextAnchor::UpperLeft),           QL_E("center", TextAnchor::UpperCenter),
    QL_E("right", TextAnchor::UpperRight),         QL_E("upper-left", TextAnchor::UpperLeft),
    QL_E("upper-center", TextAnchor::UpperCenter), QL_E("upper-right", TextAnchor::UpperRight),
    QL_E("middle-left", TextAnchor::MiddleLeft),   QL_E("middle-center", TextAnchor::MiddleCenter),
    QL_E("middle-right", TextAnchor::MiddleRight), QL_E("lower-left", TextAnchor::LowerLeft),
    QL_E("lower-center", TextAnchor::LowerCenter), QL_E("lower-right", TextAnchor::LowerRight)};
constexpr std::pair<std::string_view, int> kWhiteSpace[] = {QL_E("normal", WhiteSpace::Normal),
                                                            QL_E("nowrap", WhiteSpace::NoWrap)};
constexpr std::pair<std::string_view, int> kTextOverflow[] = {QL_E("clip", TextOverflow::Clip),
                                                              QL_E("ellipsis", TextOverflow::Ellipsis)};
#undef QL_E

// The grammar a value is read with, chosen per property and switched on in ParseLonghandValue. It
// is not the kind of the result: Rotate and Scale both yield a Number, and the last four all yield
// Transitions.
enum class Type {
    Length,
    LengthAuto,
    LengthAutoNone,
    Number,
    NumberPx,
    Color,
    Enum,
    String,
    Url,
    Translate,
    Rotate,
    Scale,
    Transition,
    TransitionProperties,
    Times,
    Easings
};

// One row of the property table. The table pointer and size are filled for Type::Enum and stay
// null and 0 for the other types. Expand also builds nameless ones to lend their type to
// ExpandBox.
struct Longhand {
    std::string_view name;
    P property;
    Type type;
    const std::pair<std::string_view, int>* table = nullptr;
    size_t tableSize = 0;
};

// Expands to two initialisers, the array and its element count. It needs the array itself: given a
// pointer, sizeof would yield a wrong count.
#define QL_T(t) t, sizeof(t) / sizeof(t[0])
// A property becomes known to Expand by having a row here. The type decides what is accepted:
// max-width takes "none" while width does not, padding refuses "auto", and border widths take "2"
// or "2px" but no percentage. An Enum row needs its word table, or nothing but "initial" would
// pass.
const Longhand kLonghands[] = {
    {"display", P::Display, Type::Enum, QL_T(kDisplay)},
    {"visibility", P::Visibility, Type::Enum, QL_T(kVisibility)},
    {"overflow", P::Overflow, Type::Enum, QL_T(kOverflow)},
    {"position", P::Position, Type::Enum, QL_T(kPosition)},
    {"left", P::Left, Type::LengthAuto},
    {"top", P::Top, Type::LengthAuto},
    {"right", P::Right, Type::LengthAuto},
    {"bottom", P::Bottom, Type::LengthAuto},
    {"width", P::Width, Type::LengthAuto},
    {"height", P::Height, Type::LengthAuto},
    {"min-width", P::MinWidth, Type::LengthAuto},
    {"min-height", P::MinHeight, Type::LengthAuto},
    {"max-width", P::MaxWidth, Type::LengthAutoNone},
    {"max-height", P::MaxHeight, Type::LengthAutoNone},
    {"flex-direction", P::FlexDirection, Type::Enum, QL_T(kDirection)},
    {"flex-wrap", P::FlexWrap, Type::Enum, QL_T(kWrap)},
    {"flex-grow", P::FlexGrow, Type::Number},
    {"flex-shrink", P::FlexShrink, Type::Number},
    {"flex-basis", P::FlexBasis, Type::LengthAuto},
    {"justify-content", P::JustifyContent, Type::Enum, QL_T(kJustify)},
    {"align-items", P::AlignItems, Type::Enum, QL_T(kAlign)},
    {"align-self", P::AlignSelf, Type::Enum, QL_T(kAlign)},
    {"align-content", P::AlignContent, Type::Enum, QL_T(kAlign)},
    {"margin-left", P::MarginLeft, Type::LengthAuto},
    {"margin-top", P::MarginTop, Type::LengthAuto},
    {"margin-right", P::MarginRight, Type::LengthAuto},
    {"margin-bottom", P::MarginBottom, Type::LengthAuto},
    {"padding-left", P::PaddingLeft, Type::Length},
    {"padding-top", P::PaddingTop, Type::Length},
    {"padding-right", P::PaddingRight, Type::Length},
    {"padding-bottom", P::PaddingBottom, Type::Length},
    {"border-left-width", P::BorderLeftWidth, Type::NumberPx},
    {"border-top-width", P::BorderTopWidth, Type::NumberPx},
    {"border-right-width", P::BorderRightWidth, Type::NumberPx},
    {"border-bottom-width", P::BorderBottomWidth, Type::NumberPx},
    {"border-left-color", P::BorderLeftColor, Type::Color},
    {"border-top-color", P::BorderTopColor, Type::Color},
    {"border-right-color", P::BorderRightColor, Type::Color},
    {"border-bottom-color", P::BorderBottomColor, Type::Color},
    {"border-top-left-radius", P::BorderTopLeftRadius, Type::Length},
    {"border-top-right-radius", P::BorderTopRightRadius, Type::Length},
    {"border-bottom-right-radius", P::BorderBottomRightRadius, Type::Length},
    {"border-bottom-left-radius", P::BorderBottomLeftRadius, Type::Length},
    {"color", P::Color, Type::Color},
    {"background-color", P::BackgroundColor, Type::Color},
    {"background-image", P::BackgroundImage, Type::Url},
    {"background-image-tint-color", P::BackgroundImageTintColor, Type::Color},
    {"background-scale-mode", P::BackgroundScaleMode, Type::Enum, QL_T(kScaleMode)},
    {"font-family", P::FontFamily, Type::String},
    {"font-size", P::FontSize, Type::Length},
    {"font-style", P::FontStyle, Type::Enum, QL_T(kFontStyle)},
    {"text-align", P::TextAlign, Type::Enum, QL_T(kTextAlign)},
    {"white-space", P::WhiteSpace, Type::Enum, QL_T(kWhiteSpace)},
    {"text-overflow", P::TextOverflow, Type::Enum, QL_T(kTextOverflow)},
    {"letter-spacing", P::LetterSpacing, Type::Length},
    {"opacity", P::Opacity, Type::Number},
    {"translate", P::Translate, Type::Translate},
    {"rotate", P::Rotate, Type::Rotate},
    {"scale", P::Scale, Type::Scale},
    {"transition", P::Transition, Type::Transition},
    {"transition-property", P::TransitionProperty, Type::TransitionProperties},
    {"transition-duration", P::TransitionDuration, Type::Times},
    {"transition-delay", P::TransitionDelay, Type::Times},
    {"transition-timing-function", P::TransitionTimingFunction, Type::Easings},
};
#undef QL_T

// Compares exactly, so the name must already be in lower case. The pointer leads into the static
// table and stays valid; null makes Expand try the shorthands.
const Longhand* FindLonghand(std::string_view name) {
    for (const auto& l : kLonghands)
        if (l.name == name)
            return &l;
    return nullptr;
}

// Brings every unit to degrees, a bare number being degrees already: "0.5turn" gives 0.5 * 360 =
// 180 and "200grad" gives 200 * 0.9 = 180. An unknown unit is refused.
bool ParseAngle(std::string_view s, float& degrees) {
    std::string_view rest;
    if (!ParseFloat(Trim(s), degrees, rest))
        return false;
    if (rest == "deg" || rest.empty())
        return true;
    if (rest == "rad")
        degrees *= 57.29578f;
    else if (rest == "turn")
        degrees *= 360.0f;
    else if (rest == "grad")
        degrees *= 0.9f;
    else
        return false;
    return true;
}

// Reads one value by the grammar of l, using its type and word table but not its name or property,
// which is why ExpandBox and the "border" branch can pass stand-alone rows. On false v may hold a
// kind or number from the attempt.
bool ParseLonghandValue(const Longhand& l, std::string_view text, StyleSheet::Value& v) {
    text = Trim(text);
    switch (l.type) {
        case Type::Length:
            return ParseLength(text, v, false, false);
        case Type::LengthAuto:
            return ParseLength(text, v, true, false);
        case Type::LengthAutoNone:
            return ParseLength(text, v, true, true);
        case Type::Number:
            return ParseNumber(text, v, false);
        case Type::NumberPx:
            return ParseNumber(text, v, true);
        case Type::Color:
            // Tested here because ParseColor knows colours alone and would refuse the keyword.
            if (text == "initial") {
                v.kind = Kind::Keyword;
                v.keyword = static_cast<int>(StyleKeyword::Initial);
                return true;
            }
            v.kind = Kind::Color;
            return ParseColor(text, v.color);
        case Type::Enum: {
            // Counts with tableSize because the row holds a plain pointer, which no longer knows
            // the array's length.
            for (size_t i = 0; i < l.tableSize; ++i)
                if (text == l.table[i].first) {
                    v.kind = Kind::Enum;
                    v.enumValue = l.table[i].second;
                    return true;
                }
            if (text == "initial") {
                v.kind = Kind::Keyword;
                v.keyword = static_cast<int>(StyleKeyword::Initial);
                return true;
            }
            return false;
        }
        case Type::String:
            // Strips one matching pair of quotes. The size test keeps a lone quote character from
            // being taken as both ends of a pair; an empty result, as from two quotes with nothing
            // between, is refused.
            if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                text.back() == text.front())
                text = text.substr(1, text.size() - 2);
            if (text.empty())
                return false;
            v.kind = Kind::String;
            v.text = std::string(text);
            return true;
        case Type::Url:
            if (text == "none" || text == "initial") {
                v.kind = Kind::Keyword;
                v.keyword = static_cast<int>(text == "none" ? StyleKeyword::None : StyleKeyword::Initial);
                return true;
            }
            if ((text.starts_with("url(") || text.starts_with("resource(")) && text.back() == ')') {
                // Cuts out what lies between the parentheses: "url(a.png)" has 10 characters with
                // '(' at 3, so it takes 10 - 3 - 2 = 5 characters from position 4, "a.png". The
                // same sum serves "resource(".
                auto inner = Trim(text.substr(text.find('(') + 1, text.size() - text.find('(') - 2));
                if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') &&
                    inner.back() == inner.front())
                    inner = inner.substr(1, inner.size() - 2);
                v.kind = Kind::Url;
                v.text = std::string(inner);
                // An empty address, as in "url()", is refused rather than kept.
                return !v.text.empty();
            }
            return false;
        case Type::Translate: {
            const auto w = Words(text);
            if (w.empty() || w.size() > 2)
                return false;
            StyleSheet::Value a, b;
            b.kind = Kind::Length;
            // The kind is tested as well because ParseLength also accepts "initial", which cannot
            // be one half of a pair. "10px 50%" passes, giving 10 pixels across and 50 percent
            // down; with one word b keeps its default number.
            if (!ParseLength(w[0], a, false, false) || a.kind != Kind::Length ||
                (w.size() == 2 && (!ParseLength(w[1], b, false, false) || b.kind != Kind::Length)))
                return false;
            v.kind = Kind::Length;
            v.number = a.number;
            v.unit = a.unit;
            v.number2 = b.number;
            v.unit2 = b.unit;
            return true;
        }
        case Type::Rotate:
            v.kind = Kind::Number;
            return ParseAngle(text, v.number);
        case Type::Scale: {
            const auto w = Words(text);
            if (w.empty() || w.size() > 2)
                return false;
            std::string_view rest;
            if (!ParseFloat(w[0], v.number, rest) || !rest.empty())
                return false;
            // One number scales both axes: "1.5" gives 1.5 and 1.5, while "2 0.5" replaces the
            // second with 0.5.
            v.number2 = v.number;
            if (w.size() == 2 && (!ParseFloat(w[1], v.number2, rest) || !rest.empty()))
                return false;
            v.kind = Kind::Number;
            return true;
        }
        case Type::Transition:
        case Type::TransitionProperties:
        case Type::Times:
        case Type::Easings: {
            // Checked here, kept as text; the resolver combines the lists.
            const bool ok =
                text == "initial" || (l.type == Type::Transition ? detail::IsTransitionShorthand(text)
                                      : l.type == Type::Times    ? detail::IsTimeList(text)
                                      : l.type == Type::Easings  ? detail::IsEasingList(text)
                                                                 : detail::IsTransitionPropertyList(text));
            if (!ok)
                return false;
            // Here "initial" is kept as text under this kind too, not turned into a keyword as for
            // other properties, so whoever reads the text has to handle that word.
            v.kind = Kind::Transitions;
            v.text = std::string(text);
            return true;
        }
    }
    // Each case above returns, so this is reached just for a type value outside the enumeration.
    return false;
}

// Spreads one to four words over four properties, which props must list clockwise from the top, or
// from the top left for corners. Every word is read before anything is pushed, so a bad word
// leaves out unchanged. Only the grammar of like is used, not its property.
bool ExpandBox(std::string_view value, const P (&props)[4], const Longhand& like,
               std::vector<StyleSheet::Assignment>& out) {
    const auto w = Words(value);
    if (w.empty() || w.size() > 4)
        return false;
    StyleSheet::Value v[4];
    for (size_t i = 0; i < w.size(); ++i)
        if (!ParseLonghandValue(like, w[i], v[i]))
            return false;
    // top right bottom left, CSS order, with the usual repetition.
    const size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    // The row follows from the word count and the column from the side. For "4px 8px" row 1 is 0,
    // 1, 0, 1: top and bottom get 4, right and left get 8. With three words row 2 is 0, 1, 2, 1,
    // so the left side repeats the right.
    for (int side = 0; side < 4; ++side)
        out.push_back({static_cast<uint16_t>(props[side]), v[pick[w.size() - 1][side]]});
    return true;
}

}  // namespace

// Appends to out without clearing it and pushes nothing when it returns false, in which case error
// holds the message. The property name must already be in lower case.
bool StyleSheet::Expand(std::string_view property, std::string_view value, std::vector<Assignment>& out,
                        std::string& error) {
    value = Trim(value);
    if (value.empty()) {
        error = "The property '" + std::string(property) + "' has no value.";
        return false;
    }
    if (const auto* l = FindLonghand(property)) {
        Value v;
        if (!ParseLonghandValue(*l, value, v)) {
            // The quoted value is cut to 64 characters so that a huge value cannot make a huge
            // message.
            error = "The value '" + std::string(value.substr(0, 64)) + "' is not valid for '" +
                    std::string(property) + "'.";
            return false;
        }
        out.push_back({static_cast<uint16_t>(l->property), std::move(v)});
        return true;
    }
    bool ok = false;
    // Rows that lend their type to ExpandBox and the "border" branch. Their property is a filler
    // that is not read there, as the targets are named separately.
    const Longhand lengthAuto{"", P::MarginTop, Type::LengthAuto};
    const Longhand length{"", P::PaddingTop, Type::Length};
    const Longhand number{"", P::BorderTopWidth, Type::NumberPx};
    const Longhand color{"", P::BorderTopColor, Type::Color};
    if (property == "margin") {
        ok =
            ExpandBox(value, {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft}, lengthAuto, out);
    } else if (property == "padding") {
        ok =
            ExpandBox(value, {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft}, length, out);
    } else if (property == "border-width") {
        ok = ExpandBox(value,
                       {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth},
                       number, out);
    } else if (property == "border-color") {
        ok = ExpandBox(value,
                       {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor},
                       color, out);
    } else if (property == "border-radius") {
        // Corners go clockwise from the top left, so with two words the first sets top left and
        // bottom right, the second the other two.
        ok = ExpandBox(value,
                       {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                        P::BorderBottomLeftRadius},
                       length, out);
    } else if (property == "border") {
        // width and colour, in either order.
        const auto w = Words(value);
        Value width, col;
        bool haveWidth = false, haveColor = false;
        ok = !w.empty() && w.size() <= 2;
        // Each word is tried as a width first and as a colour next, and each role can be filled
        // once. "red 2px" works because "red" is no number, while "2px 3px" fails since the second
        // word is neither a free width nor a colour.
        for (auto word : w) {
            Value v;
            if (!haveWidth && ParseLonghandValue(number, word, v)) {
                width = v;
                haveWidth = true;
            } else if (!haveColor && ParseLonghandValue(color, word, v)) {
                col = v;
                haveColor = true;
            } else {
                ok = false;
            }
        }
        // A part that was not given yields no assignments: "border: 2px" sets the four widths and
        // says nothing about the colours.
        if (ok) {
            if (haveWidth)
                for (auto p :
                     {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth})
                    out.push_back({static_cast<uint16_t>(p), width});
            if (haveColor)
                for (auto p :
                     {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor})
                    out.push_back({static_cast<uint16_t>(p), col});
        }
    } else if (property == "flex") {
        // grow [shrink] [basis]; "none" is 0 0 auto, "auto" 1 1 auto.
        const auto w = Words(value);
        Value grow, shrink, basis;
        grow.kind = shrink.kind = Kind::Number;
        basis.kind = Kind::Keyword;
        basis.keyword = static_cast<int>(StyleKeyword::Auto);
        ok = !w.empty() && w.size() <= 3;
        if (ok && w.size() == 1 && (w[0] == "none" || w[0] == "auto")) {
            grow.number = shrink.number = w[0] == "auto" ? 1.0f : 0.0f;
        } else if (ok) {
            shrink.number = 1;
            ok = ParseNumber(w[0], grow, false);
            if (ok && w.size() >= 2 && !ParseNumber(w[1], shrink, false)) {
                ok = w.size() == 2 && ParseLength(w[1], basis, true, false);
            } else if (ok && w.size() == 3) {
                ok = ParseLength(w[2], basis, true, false);
            } else if (ok && w.size() == 1) {
                // A lone number means a basis of zero, not auto: "flex: 2" becomes grow 2, shrink
                // 1, basis 0, so that items share the whole space by their grow factors.
                basis.kind = Kind::Length;
                basis.number = 0;
            }
        }
        // The three are pushed together or not at all, so an accepted "flex" settles grow, shrink
        // and basis at once.
        if (ok) {
            out.push_back({static_cast<uint16_t>(P::FlexGrow), grow});
            out.push_back({static_cast<uint16_t>(P::FlexShrink), shrink});
            out.push_back({static_cast<uint16_t>(P::FlexBasis), basis});
        }
    } else {
        error = "Unknown property '" + std::string(property.substr(0, 64)) + "'.";
        return false;
    }
    if (!ok)
        error = "The value '" + std::string(value.substr(0, 64)) + "' is not valid for '" +
                std::string(property) + "'.";
    return ok;
}

namespace {

// Maps a position in the text to its line. The newline positions are gathered once, so each lookup
// is a binary search and not a new count from the start.
class Reader {
public:
    explicit Reader(std::string_view text) : _text(text) {
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                _newlines.push_back(i);
    }
    int LineAt(size_t pos) const {
        return static_cast<int>(std::lower_bound(_newlines.begin(), _newlines.end(), pos) -
                                _newlines.begin()) +
               1;
    }

private:
    std::string_view _text;
    std::vector<size_t> _newlines;
};

// The text with comments blanked out (newlines kept, so lines still count).
std::string StripComments(std::string_view text, bool& unterminated) {
    // Works on a copy of the same length, so that positions in the result match those in the
    // original.
    std::string out(text);
    unterminated = false;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '/' && out[i + 1] == '*') {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (size_t j = i; j < stop; ++j)
                if (out[j] != '\n')
                    out[j] = ' ';
            // With no end found, everything from the opening mark on has just been blanked, so
            // there is nothing left to scan.
            if (end == std::string::npos) {
                unterminated = true;
                break;
            }
            // Together with the loop's own step this goes on at the first character after the
            // comment.
            i = stop - 1;
        }
    }
    return out;
}

// Reads left to right; each turn of the loop takes either one '>' or one compound, that is a type
// with its classes, name and pseudo-states. The combinator met before a compound is stored on that
// compound. On false the selector may be partly filled and is to be dropped.
bool ParseSelector(std::string_view text, StyleSheet::Selector& selector, std::string& error) {
    using Compound = StyleSheet::Compound;
    selector = {};
    size_t i = 0;
    auto pendingCombinator = Compound::Combinator::None;
    int ids = 0, classes = 0, types = 0;
    while (i < text.size()) {
        bool sawSpace = false;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            sawSpace = true;
        }
        if (i >= text.size())
            break;
        if (text[i] == '>') {
            // Refuses both a leading '>' and two in a row, as in "a > > b".
            if (selector.compounds.empty() || pendingCombinator == Compound::Combinator::Child) {
                error = "A '>' has nothing on its left.";
                return false;
            }
            pendingCombinator = Compound::Combinator::Child;
            ++i;
            continue;
        }
        // Another compound begins with no '>' before it. Whitespace in between makes it a
        // descendant; without any, the character could not continue the previous compound, as the
        // '$' in "a$b", so it is an error.
        if (!selector.compounds.empty() && pendingCombinator == Compound::Combinator::None) {
            if (!sawSpace) {
                error = "Unexpected character in selector.";
                return false;
            }
            pendingCombinator = Compound::Combinator::Descendant;
        }
        if (selector.compounds.size() >= StyleSheet::MaxSelectorCompounds) {
            error = "The selector has too many parts.";
            return false;
        }
        Compound c;
        c.combinator = selector.compounds.empty() ? Compound::Combinator::None : pendingCombinator;
        pendingCombinator = Compound::Combinator::None;
        bool any = false;
        // '*' leaves the type empty and adds nothing to the specificity, so "*.big" weighs the
        // same as ".big".
        if (text[i] == '*') {
            ++i;
            any = true;
        } else if (IsIdentChar(text[i])) {
            const size_t s = i;
            while (i < text.size() && IsIdentChar(text[i]))
                ++i;
            c.type = std::string(text.substr(s, i - s));
            ++types;
            any = true;
        }
        // The suffixes may come in any order and number and need no whitespace: "Button.big:hover"
        // is a single compound with a type, a class and a state.
        while (i < text.size() && (text[i] == '.' || text[i] == '#' || text[i] == ':')) {
            const char kind = text[i++];
            const size_t s = i;
            while (i < text.size() && IsIdentChar(text[i]))
                ++i;
            if (i == s) {
                error = "A selector part has no name.";
                return false;
            }
            const std::string ident(text.substr(s, i - s));
            if (kind == '.') {
                c.classes.push_back(ident);
                ++classes;
            } else if (kind == '#') {
                c.name = ident;
                ++ids;
            } else {
                static constexpr std::pair<std::string_view, PseudoStates> kStates[] = {
                    {"active", PseudoStates::Active},   {"hover", PseudoStates::Hover},
                    {"checked", PseudoStates::Checked}, {"disabled", PseudoStates::Disabled},
                    {"focus", PseudoStates::Focus},     {"root", PseudoStates::Root}};
                bool found = false;
                for (const auto& [n, st] : kStates)
                    if (ident == n) {
                        // The states are flags, so ":hover:active" holds both in the one compound.
                        c.pseudo = c.pseudo | st;
                        found = true;
                    }
                if (!found) {
                    error = "Unknown pseudo-state ':" + ident.substr(0, 32) + "'.";
                    return false;
                }
                // A pseudo-state weighs as much as a class.
                ++classes;
            }
            any = true;
        }
        if (!any) {
            error = "Unexpected character in selector.";
            return false;
        }
        selector.compounds.push_back(std::move(c));
    }
    // Whitespace at the end is harmless, because a descendant combinator is noted just when
    // another part follows; what is caught here is a trailing '>', as in "a >", and a blank
    // selector.
    if (selector.compounds.empty() || pendingCombinator != Compound::Combinator::None) {
        error = "The selector is empty or ends in a combinator.";
        return false;
    }
    // Packs the counts into one comparable number: "#a .b.c Label" gives 1 * 10000 + 2 * 100 + 1 =
    // 10201. The cap of 99 keeps a level from spilling into the next, as 100 classes would
    // otherwise equal one name.
    selector.specificity = std::min(ids, 99) * 10000 + std::min(classes, 99) * 100 + std::min(types, 99);
    return true;
}

}  // namespace

// Returns a sheet even when the text is bad; what went wrong is in its errors and warnings, next
// to the rules that could be read.
std::shared_ptr<StyleSheet> StyleSheet::Parse(std::string_view text, std::string name,
                                              const ImportResolver& imports) {
    auto sheet = std::make_shared<StyleSheet>();
    sheet->_name = std::move(name);
    // Starting with the sheet's own name lets ParseInto catch a sheet that imports itself,
    // directly or through others.
    std::vector<std::string> stack{sheet->_name};
    sheet->ParseInto(text, imports, stack);
    // Notes whether a pseudo-state stands on any part but the last: "Panel:hover Label" sets the
    // flag, "Label:hover" does not. It runs after parsing so that rules merged from imports are
    // covered as well.
    for (const auto& rule : sheet->_rules)
        for (const auto& sel : rule.selectors)
            for (size_t i = 0; i + 1 < sel.compounds.size(); ++i)
                if (sel.compounds[i].pseudo != PseudoStates::None)
                    sheet->_ancestorPseudo = true;
    return sheet;
}

// Appends to this sheet's rules, errors and warnings. The stack names the sheets being read, from
// the outermost to this one. Most errors cost one selector, declaration or rule and reading goes
// on; a missing or unclosed block ends it.
void StyleSheet::ParseInto(std::string_view original, const ImportResolver& imports,
                           std::vector<std::string>& stack) {
    // Tested before the text is copied and scanned, so an oversized sheet costs one message and no
    // work.
    if (original.size() > MaxTextBytes) {
        _errors.push_back({1, "The style sheet is larger than 1 MiB and was not read."});
        return;
    }
    bool unterminated = false;
    // Every view below points into this string, so it has to outlive them; whatever the rules keep
    // is copied into strings of their own.
    const std::string stripped = StripComments(original, unterminated);
    const std::string_view text = stripped;
    const Reader reader(text);
    // Reported on the last line of the text, not where the comment opens. The rules before the
    // comment are still read.
    if (unterminated)
        _errors.push_back({reader.LineAt(text.size()), "A comment is not closed."});

    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        // Where the at-rule or selector starts; errors about the rule as a whole and about its
        // selectors carry this line.
        const int line = reader.LineAt(i);
        if (text[i] == '@') {
            const size_t end = text.find(';', i);
            const size_t brace = text.find('{', i);
            // A '{' ahead of the next ';', or with no ';' at all, marks an at-rule with a block;
            // otherwise it is a statement up to the ';'.
            if (brace != std::string_view::npos && (end == std::string_view::npos || brace < end)) {
                _errors.push_back({line, "At-rules with blocks are not supported."});
                // Skip the block, counting nesting.
                int depth = 0;
                size_t j = brace;
                for (; j < text.size(); ++j) {
                    if (text[j] == '{')
                        ++depth;
                    else if (text[j] == '}' && --depth == 0)
                        break;
                }
                // Goes on behind the matching brace. If the block is not closed, j is the text
                // size and the outer loop ends.
                i = j + 1;
                continue;
            }
            // Takes what lies between '@' and ';'. At the end of the text the ';' may be missing,
            // so a last import without one still counts.
            const auto statement =
                Trim(text.substr(i + 1, (end == std::string_view::npos ? text.size() : end) - i - 1));
            i = end == std::string_view::npos ? text.size() : end + 1;
            if (!statement.starts_with("import")) {
                _warnings.push_back({line, "Unknown at-rule ignored."});
                continue;
            }
            auto target = Trim(statement.substr(6));
            // The url( ) wrapper goes first and the quotes next, so url("a"), "a" and a bare a all
            // name the same sheet.
            if (target.starts_with("url(") && target.ends_with(")"))
                target = Trim(target.substr(4, target.size() - 5));
            if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') &&
                target.back() == target.front())
                target = target.substr(1, target.size() - 2);
            const std::string importName(target);
            // Looks just at sheets still being read, compared by name as written. Importing one
            // sheet twice in a row is therefore no cycle, and its rules are then added twice.
            if (std::find(stack.begin(), stack.end(), importName) != stack.end()) {
                _errors.push_back(
                    {line, "The import of '" + importName.substr(0, 64) + "' is circular and was skipped."});
                continue;
            }
            // The stack includes the outermost sheet, so exactly MaxImportDepth levels of imports
            // fit below it.
            if (static_cast<int>(stack.size()) > MaxImportDepth) {
                _errors.push_back({line, "Imports are nested too deeply."});
                continue;
            }
            std::optional<std::string> imported;
            // With no resolver set, nothing is called and the import is reported as not found, the
            // same as when the resolver returns no text.
            if (imports)
                imported = imports(importName);
            if (!imported) {
                _errors.push_back(
                    {line, "The imported sheet '" + importName.substr(0, 64) + "' was not found."});
                continue;
            }
            // The imported sheet's own diagnostics keep their lines but are
            // prefixed by its name.
            StyleSheet inner;
            // On the stack just while the imported text is read, so that its own imports see it as
            // an ancestor and later siblings do not.
            stack.push_back(importName);
            inner.ParseInto(*imported, imports, stack);
            stack.pop_back();
            // Prefixes add up over the levels: an error in "c", imported by "b", reaches the outer
            // sheet as "b: c: " and the message, with the line counted in "c".
            for (auto& e : inner._errors)
                _errors.push_back({e.line, importName + ": " + e.message});
            for (auto& w : inner._warnings)
                _warnings.push_back({w.line, importName + ": " + w.message});
            // The rules join at the place of the import, ahead of those that follow it in this
            // sheet, so their order matches the text. The limit counts own and imported rules
            // together.
            for (auto& r : inner._rules) {
                if (_rules.size() >= MaxRules)
                    break;
                _rules.push_back(std::move(r));
            }
            continue;
        }
        // Looks for either brace, so that a stray '}' is noticed before it is taken for part of
        // the next selector.
        const size_t open = text.find_first_of("{}", i);
        if (open == std::string_view::npos) {
            _errors.push_back({line, "A rule has no declaration block."});
            break;
        }
        // Skips the brace together with the text before it, and reading resumes right after.
        if (text[open] == '}') {
            _errors.push_back({line, "Unexpected '}'."});
            i = open + 1;
            continue;
        }
        // The block ends at its closing brace; a nested block is refused
        // whole, however deep it goes.
        size_t close = open + 1;
        // Starts at 1 because the opening brace is already behind close; the block ends when the
        // count returns to 0.
        int depth = 1;
        bool nested = false;
        for (; close < text.size(); ++close) {
            if (text[close] == '{') {
                ++depth;
                nested = true;
            } else if (text[close] == '}' && --depth == 0) {
                break;
            }
        }
        const auto prelude = Trim(text.substr(i, open - i));
        const auto body = text.substr(open + 1, std::min(close, text.size()) - open - 1);
        i = close + 1;
        // An unclosed block has swallowed the rest of the text, so the rule is dropped and there
        // is nothing further to read.
        if (close >= text.size()) {
            _errors.push_back({line, "A declaration block is not closed."});
            break;
        }
        if (nested) {
            _errors.push_back({line, "Nested blocks are not supported; the rule was skipped."});
            continue;
        }
        // Tested before the rule is parsed, so the rules up to the limit stay in place and the
        // remaining text is left unread.
        if (_rules.size() >= MaxRules) {
            _errors.push_back({line, "The style sheet has too many rules; the rest were skipped."});
            break;
        }
        Rule rule;
        // Each selector stands alone: in "a, b$ { ... }" the second is reported and the rule still
        // applies to the first.
        for (auto part : SplitTop(prelude, ',')) {
            Selector sel;
            std::string error;
            if (ParseSelector(Trim(part), sel, error))
                rule.selectors.push_back(std::move(sel));
            else
                _errors.push_back({line, error});
        }
        // With no usable selector the rule could match nothing, so its declarations are skipped
        // and not checked for errors either.
        if (rule.selectors.empty())
            continue;
        // Where the current piece of the body starts in the whole text, which is what LineAt
        // needs.
        size_t offset = open + 1;
        for (auto decl : SplitTop(body, ';')) {
            // A piece begins right after the previous ';', usually with the line break, so its
            // leading whitespace is passed over to report the line on which the property itself
            // stands.
            const int declLine = reader.LineAt(
                offset + (decl.size() - Trim(decl).size() > 0 ? decl.find_first_not_of(" \t\r\n") : 0));
            // Has to come before decl is trimmed, since it needs the full length; the 1 stands for
            // the ';' that SplitTop removed.
            offset += decl.size() + 1;
            decl = Trim(decl);
            // Normal after the last ';' of a block, so it is not an error.
            if (decl.empty())
                continue;
            // Splits at the first colon, so that the value may contain further ones.
            const size_t colon = decl.find(':');
            if (colon == std::string_view::npos) {
                _errors.push_back({declLine, "A declaration has no ':'."});
                continue;
            }
            // Ends the rule's declarations but not the rule, which is kept with those read so far.
            if (rule.declarations.size() >= MaxDeclarationsPerRule) {
                _errors.push_back({declLine, "A rule has too many declarations."});
                break;
            }
            Declaration d;
            d.property = Lower(Trim(decl.substr(0, colon)));
            d.text = std::string(Trim(decl.substr(colon + 1)));
            d.line = declLine;
            // Custom properties are kept as plain text and not expanded, because what the text
            // means depends on where it is used. Their value may even be empty, which Expand would
            // refuse.
            if (d.property.starts_with("--")) {
                if (d.property.size() == 2) {
                    _errors.push_back({declLine, "A custom property has no name."});
                    continue;
                }
                rule.declarations.push_back(std::move(d));
                continue;
            }
            // A value with var( cannot be typed until the variable is known, so expanded stays
            // empty and neither the name nor the value is checked here.
            d.usesVar = d.text.find("var(") != std::string::npos;
            if (!d.usesVar) {
                std::string error;
                if (!Expand(d.property, d.text, d.expanded, error)) {
                    // The severity hangs on the start of Expand's message, so rewording "Unknown
                    // property" there would turn these warnings into errors. Either way the
                    // declaration is dropped and the rest of the rule goes on.
                    if (error.starts_with("Unknown property"))
                        _warnings.push_back({declLine, error});
                    else
                        _errors.push_back({declLine, error});
                    continue;
                }
            }
            rule.declarations.push_back(std::move(d));
        }
        // A rule whose declarations were all dropped is still added and counts towards the limit.
        _rules.push_back(std::move(rule));
    }
}

// Rewrites the text of each declaration with this name in all rules, those merged from imports
// included. It adds none: when nothing matches, it returns false and the sheet is unchanged. The
// name is compared with its leading dashes.
bool StyleSheet::SetVariable(std::string_view name, std::string_view value) {
    bool found = false;
    for (auto& rule : _rules)
        for (auto& d : rule.declarations)
            if (d.property == name) {
                d.text = std::string(Trim(value));
                found = true;
            }
    // Goes up once per successful call, however many declarations were rewritten and even if the
    // text is the same as before. Relaxed order keeps the count itself exact but does not order
    // the text changes for other threads.
    if (found)
        g_rewriteGeneration.fetch_add(1, std::memory_order_relaxed);
    return found;
}

// Meant to be compared with an earlier result: a different number means that a variable was set in
// some sheet since.
uint64_t StyleSheet::RewriteGeneration() noexcept {
    return g_rewriteGeneration.load(std::memory_order_relaxed);
}

}  // namespace ql::engine
