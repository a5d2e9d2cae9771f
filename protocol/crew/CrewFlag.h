#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fbs::crew {
struct CrewFlag;
}

namespace ql::crew {

// A colour of a crew flag; the flag carries no alpha.
struct FlagColor {
    uint8_t R = 255;
    uint8_t G = 255;
    uint8_t B = 255;
    friend bool operator==(const FlagColor&, const FlagColor&) = default;
};

// A crew's flag: a base colour, one of the built-in patterns in a second
// colour and a built-in emblem in a third.
struct CrewFlagDesign {
    int32_t Pattern = 0;  // index of the pattern, 0 to 7
    FlagColor BaseColor;
    FlagColor PatternColor;
    std::string Emblem;
    FlagColor EmblemColor;
    friend bool operator==(const CrewFlagDesign&, const CrewFlagDesign&) = default;
};

// An HTML colour: "#" with 3, 4, 6 or 8 hexadecimal digits (alpha, if any,
// is dropped) or one of the sixteen basic colour names, in any letter case.
// Anything else is no colour.
std::optional<FlagColor> ParseHtmlColor(std::string_view text);

// "#" and the red, green and blue values as two upper-case hexadecimal
// digits each: pure red is "#FF0000".
std::string FormatFlagColor(FlagColor color);

// Reads a flag as the server sends it. A colour that is absent or does not
// parse is white, so a flag never fails to read; the base colour is the
// first of PatternColors and the pattern colour the second, further ones are
// ignored.
CrewFlagDesign ReadCrewFlag(const fbs::crew::CrewFlag& flag);

// Writes a flag for the create and update requests: both pattern colours
// (base first) and the emblem colour in the form of FormatFlagColor.
flatbuffers::Offset<fbs::crew::CrewFlag> WriteCrewFlag(flatbuffers::FlatBufferBuilder& builder,
                                                       const CrewFlagDesign& design);

}  // namespace ql::crew
