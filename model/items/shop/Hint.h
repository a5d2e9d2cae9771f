#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/localization/LocalizedString.h"

namespace ql::Shop {

class Gacha;
class ItemCollection;
class ItemCollectionSection;

// The short explanatory line with an icon that the grab, collection and
// section headers show. Only the Instantiate rules fill one, and each call
// makes a fresh hint, so a header always reflects the model it was asked of.
// The view shows PrelocalizedText when set, else Text; IconUrl as an image
// when set, else the style class IconClass.
class Hint {
public:
    static constexpr std::string_view UssIconFire = "icon-fire";
    static constexpr std::string_view UssIconHint = "icon-hint-new";
    static constexpr std::string_view UssIconCrewHeart = "icon-crew-heart";

    Hint() = default;

    const std::optional<LocalizedString>& Text() const { return _text; }
    const std::string& PrelocalizedText() const { return _prelocalizedText; }
    const std::string& IconClass() const { return _iconClass; }
    const std::string& IconUrl() const { return _iconUrl; }

    bool operator==(const Hint&) const = default;

    // None when the header has nothing to explain. Each rule lives beside
    // the model it reads.
    static std::optional<Hint> Instantiate(const Gacha& gacha);
    static std::optional<Hint> Instantiate(const ItemCollection& collection);
    static std::optional<Hint> Instantiate(const ItemCollectionSection& section);

private:
    Hint(std::optional<LocalizedString> text, std::string prelocalizedText, std::string_view iconClass,
         std::string iconUrl);

    std::optional<LocalizedString> _text;
    std::string _prelocalizedText;
    std::string _iconClass;
    std::string _iconUrl;
};

}  // namespace ql::Shop
