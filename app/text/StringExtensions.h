#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/text/IUserNameBadgeDecorations.h"
#include "app/text/TextGradient.h"
#include "app/text/UserNameBadge.h"
#include "engine/math/Color.h"

namespace ql {

// Wraps texts in the rich-text tags of the UI's text renderer, normalizes
// texts, counts user-perceived characters and parses sizes. The patterns are
// compiled once; all operations are safe on any thread except
// SetBadgeDecorations, which the application root calls once at start-up.
class StringExtensions {
public:
    static std::string Boldened(std::string_view text);
    static std::string Italicized(std::string_view text);
    static std::string Sized(std::string_view text, int32_t fontSize);
    // No closing tag: the line height holds to the end of the text.
    static std::string WithLineHeight(std::string_view text, int32_t lineHeight);
    static std::string Colored(std::string_view text, const engine::Color& color);
    // The link's id is the text itself when none is given.
    static std::string Link(std::string_view text, std::optional<std::string_view> id = std::nullopt);
    static std::string WithGradient(std::string_view text, TextGradient gradient);
    static std::string WithAlpha(std::string_view text, float alpha);
    static std::string Rotated(std::string_view text, int32_t degrees);
    static std::string WithNoBreak(std::string_view text);
    static std::string WithCollapsedWhitespace(std::string_view text);
    // Only the ASCII letters and digits remain.
    static std::string OnlyAlphaNumeric(std::string_view text);
    // Title casing of the en-US culture.
    static std::string EachWordCapitalized(std::string_view text);
    // Title casing of the current culture, then "The", "And" and "Or" in lower
    // case anywhere but at the very start.
    static std::string ToTitleCase(std::string_view text);
    // The number of user-perceived characters.
    static int TextElementsLength(std::string_view text);

    // Badged names: the text as it is for UserNameBadge::None, and also while
    // no decorations are installed.
    static std::string WithBadge(std::string_view text, UserNameBadge badge, bool colorName = false);
    static std::string WithVerboseBadge(std::string_view text, UserNameBadge badge);
    static void SetBadgeDecorations(std::shared_ptr<const IUserNameBadgeDecorations> decorations);

    // The first "<number> [mb|gb]" in the input, in bytes. A number without a
    // unit gives true and 0. False (and an error in the engine log) without a
    // number or when the size does not fit 64 bits.
    static bool TryParseSizeInBytes(std::string_view input, int64_t& size);
};

}  // namespace ql
