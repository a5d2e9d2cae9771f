#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ql {

// Filters for user-written rich text: they give the matches of the patterns
// below, take texts up to TextLimits::MaxInputLength (the rest is cut off)
// and run in time linear in the text. Stateless; safe on any thread.
class RichTextUtils {
public:
    // Group 1: "/" of a closing tag or empty; group 2: the tag name.
    static constexpr std::string_view RichTextTagPattern = R"re(<(/?)([\w-]+)[^>]*>)re";
    // Group 1: the link's value; group 2: the visible text; group 3: one
    // optional whitespace character after the closing tag.
    static constexpr std::string_view UrlPattern = R"re(<link="?([^">]+)"?>(.*?)</link>(\s?))re";
    // Group 1: "#" and six hexadecimal digits.
    static constexpr std::string_view ShortColorPattern = R"re(<(#[0-9a-fA-F]{6})>)re";

    // The tags that user-written text may keep, compared with the lower-cased
    // tag name.
    static constexpr std::array<std::string_view, 6> AllowedTags = {"b",     "i", "s", "strikethrough",
                                                                    "color", "t"};

    static bool DoesPossiblyContainTags(std::string_view text);

    // "<#ff8800>" becomes "<color=#ff8800>".
    static std::string NormalizeTags(std::string_view text);

    // Removes every tag whose lower-cased name is not in AllowedTags. No tag
    // is assembled from the pieces around a removed one ("<<size=1>link=x>"
    // loses the link tag as well), so filtering the result again changes
    // nothing; an allowed tag whose attributes hold another "<"
    // ("<i<link=x>") is removed too. Linear in the length of the text.
    static std::string RemoveUnsafeTags(std::string_view text);

    // Removes every tag, to the same fixed point as RemoveUnsafeTags.
    static std::string RemoveAllTags(std::string_view text);

    // Each link tag becomes its value and one blank: "<link=u42>Ann</link> hi"
    // becomes "u42 hi".
    static std::string UnpackLinks(std::string_view text);
};

}  // namespace ql
