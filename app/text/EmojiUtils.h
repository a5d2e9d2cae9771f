#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ql {

// What the text layer knows of emoji: whether a text holds one, and the
// record of one entry of the emoji catalogue. The pattern is built once, on
// first use; every operation is safe on any thread.
class EmojiUtils {
public:
    // One entry of the emoji catalogue; field names as in its JSON.
    struct EmojiData {
        std::string name;
        std::string short_name;
        // The code points in upper-case hex joined by "-" ("1F468-200D-1F469").
        std::string unified;
        std::string non_qualified;
        int sheet_x = 0;
        int sheet_y = 0;
        int sort_order = 0;
        std::string subcategory;
        bool has_image_google = false;
        // Empty when the emoji has no skin variations.
        std::vector<EmojiData> skin_variations_array;
        std::string category;
    };

    // True when the text holds at least one emoji: a keycap, a flag of two
    // regional indicators, a tag sequence, or emoji (with an optional
    // presentation selector or skin tone) joined by zero-width joiners. Bare
    // digits, letters and a lone regional indicator are not emoji.
    static bool IsEmoji(std::string_view text);

    // True when the text starts with the app's internal emoji code, a
    // backslash and the letter u.
    static bool IsInternalEmoji(std::string_view text) {
        return text.size() >= 2 && text[0] == '\\' && text[1] == 'u';
    }
};

}  // namespace ql
