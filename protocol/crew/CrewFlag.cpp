/*
 * Converts a crew flag between its FlatBuffers table and CrewFlagDesign, with every colour
 * travelling as HTML colour text. Reading sends each colour through ColorOr, which replaces
 * missing or rejected text with a fallback instead of reporting it. Writing uses FormatFlagColor,
 * whose output ParseHtmlColor turns back into the same colour, so colours survive a round trip.
 * The only shared state is a constant table of names, so calls may come in any order.
 */
#include "protocol/crew/CrewFlag.h"

#include <array>

#include "base/Hex.h"
#include "protocol/Models_generated.h"

namespace ql::crew {

namespace {

// Changes ASCII letters only and ignores the locale; any other byte passes through as it is.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

struct NamedColor {
    std::string_view Name;
    FlagColor Color;
};

constexpr std::array<NamedColor, 16> kNamedColors{{
    {"aqua", {0x00, 0xFF, 0xFF}},    {"black", {0x00, 0x00, 0x00}},  {"blue", {0x00, 0x00, 0xFF}},
    {"fuchsia", {0xFF, 0x00, 0xFF}}, {"gray", {0x80, 0x80, 0x80}},   {"green", {0x00, 0x80, 0x00}},
    {"lime", {0x00, 0xFF, 0x00}},    {"maroon", {0x80, 0x00, 0x00}}, {"navy", {0x00, 0x00, 0x80}},
    {"olive", {0x80, 0x80, 0x00}},   {"purple", {0x80, 0x00, 0x80}}, {"red", {0xFF, 0x00, 0x00}},
    {"silver", {0xC0, 0xC0, 0xC0}},  {"teal", {0x00, 0x80, 0x80}},   {"white", {0xFF, 0xFF, 0xFF}},
    {"yellow", {0xFF, 0xFF, 0x00}},
}};

FlagColor ColorOr(const flatbuffers::String* text, FlagColor fallback) {
    if (text == nullptr)
        return fallback;
    return ParseHtmlColor(text->string_view()).value_or(fallback);
}

}  // namespace

std::optional<FlagColor> ParseHtmlColor(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (text.front() != '#') {
        for (const auto& named : kNamedColors)
            if (EqualsIgnoringCase(text, named.Name))
                return named.Color;
        return std::nullopt;
    }
    const std::string_view digits = text.substr(1);
    // Eight slots hold the longest accepted form. The loop stops there, so longer text cannot
    // overrun the array and is turned away by its length below. Alpha digits are checked too,
    // although their values are then dropped.
    std::array<int, 8> values{};
    for (size_t i = 0; i < digits.size() && i < values.size(); ++i) {
        values[i] = base::HexDigitValue(digits[i]);
        if (values[i] < 0)
            return std::nullopt;
    }
    switch (digits.size()) {
    case 3:
    case 4:
        // A short digit stands for itself doubled, and d * 17 equals d * 16 + d: "#F80" gives 255,
        // 136, 0.
        return FlagColor{static_cast<uint8_t>(values[0] * 17), static_cast<uint8_t>(values[1] * 17),
                         static_cast<uint8_t>(values[2] * 17)};
    case 6:
    case 8:
        // Two digits make one channel: "#1A2B3C" gives 26, 43, 60.
        return FlagColor{static_cast<uint8_t>(values[0] * 16 + values[1]),
                         static_cast<uint8_t>(values[2] * 16 + values[3]),
                         static_cast<uint8_t>(values[4] * 16 + values[5])};
    default:
        return std::nullopt;
    }
}

std::string FormatFlagColor(FlagColor color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Filling with '#' sets the final length and leaves the leading sign in place; the loop
    // overwrites positions 1 to 6.
    std::string out(7, '#');
    const uint8_t channels[] = {color.R, color.G, color.B};
    for (int i = 0; i < 3; ++i) {
        out[1 + 2 * i] = kDigits[channels[i] >> 4];
        out[2 + 2 * i] = kDigits[channels[i] & 0x0F];
    }
    return out;
}

CrewFlagDesign ReadCrewFlag(const fbs::crew::CrewFlag& flag) {
    CrewFlagDesign design;
    design.Pattern = flag.pattern();
    if (const auto* colors = flag.pattern_colors()) {
        // The sizes are tested separately, so a list of one colour still sets the base and leaves
        // the pattern colour at its white default.
        if (colors->size() >= 1)
            design.BaseColor = ColorOr(colors->Get(0), FlagColor{});
        if (colors->size() >= 2)
            design.PatternColor = ColorOr(colors->Get(1), FlagColor{});
    }
    if (const auto* emblem = flag.emblem())
        design.Emblem = emblem->str();
    design.EmblemColor = ColorOr(flag.emblem_color(), FlagColor{});
    return design;
}

flatbuffers::Offset<fbs::crew::CrewFlag> WriteCrewFlag(flatbuffers::FlatBufferBuilder& builder,
                                                       const CrewFlagDesign& design) {
    // FlatBuffers cannot create a string or vector while a table is open, so all children are
    // written before CreateCrewFlag.
    const std::array<flatbuffers::Offset<flatbuffers::String>, 2> colors{
        builder.CreateString(FormatFlagColor(design.BaseColor)),
        builder.CreateString(FormatFlagColor(design.PatternColor))};
    const auto patternColors = builder.CreateVector(colors.data(), colors.size());
    const auto emblem = builder.CreateString(design.Emblem);
    const auto emblemColor = builder.CreateString(FormatFlagColor(design.EmblemColor));
    return fbs::crew::CreateCrewFlag(builder, design.Pattern, patternColors, emblem, emblemColor);
}

}  // namespace ql::crew
