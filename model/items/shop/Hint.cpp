/*
 * Puts a hint together from finished parts for the Instantiate rules; the icon class is copied
 * into a string of its own.
 */
#include "model/items/shop/Hint.h"

#include <utility>

namespace ql::Shop {

Hint::Hint(std::optional<LocalizedString> text, std::string prelocalizedText, std::string_view iconClass,
           std::string iconUrl)
    : _text(std::move(text)),
      _prelocalizedText(std::move(prelocalizedText)),
      _iconClass(iconClass),
      _iconUrl(std::move(iconUrl)) {}

}  // namespace ql::Shop
