#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "app/text/EmojiUtils.h"

namespace ql {

// The emoji of the emoji picker, in display order. Immutable once created.
class EmojiTable {
public:
    static constexpr std::string_view EmojiTablePath = "Assets/Fonts/Emoji/emoji_table.asset";

    static std::shared_ptr<const EmojiTable> Create(std::vector<EmojiUtils::EmojiData> emojis) {
        return std::shared_ptr<const EmojiTable>(new EmojiTable(std::move(emojis)));
    }

    const std::vector<EmojiUtils::EmojiData>& AllEmojis() const { return _emojis; }

    // Each emoji followed by its skin variations, in order.
    std::vector<EmojiUtils::EmojiData> AllEmojisIncludingSkinVariations() const {
        std::vector<EmojiUtils::EmojiData> all;
        for (const auto& emoji : _emojis) {
            all.push_back(emoji);
            all.insert(all.end(), emoji.skin_variations_array.begin(), emoji.skin_variations_array.end());
        }
        return all;
    }

private:
    explicit EmojiTable(std::vector<EmojiUtils::EmojiData> emojis) : _emojis(std::move(emojis)) {}

    std::vector<EmojiUtils::EmojiData> _emojis;
};

}  // namespace ql
