/*
 * Gives Style fields and the Image tint string names in the member registry, so that code holding
 * just a name can read and write them.
 */
#include "engine/ui/Style.h"

#include "base/reflection/MemberRegistry.h"
#include "engine/ui/Image.h"

namespace ql::engine {

// Style's fields are public data, so a member pointer is enough for each. The string is the key
// that callers look up, so changing one breaks every lookup by that name. Enum values, borders,
// flexBasis and the background image are not in this list.
void RegisterMembers(base::MemberTypeBuilder<Style>& type) {
    type.Field("translate", &Style::translate)
        .Field("rotate", &Style::rotate)
        .Field("scale", &Style::scale)
        .Field("opacity", &Style::opacity)
        .Field("width", &Style::width)
        .Field("height", &Style::height)
        .Field("left", &Style::left)
        .Field("top", &Style::top)
        .Field("right", &Style::right)
        .Field("bottom", &Style::bottom)
        .Field("minWidth", &Style::minWidth)
        .Field("minHeight", &Style::minHeight)
        .Field("maxWidth", &Style::maxWidth)
        .Field("maxHeight", &Style::maxHeight)
        .Field("marginLeft", &Style::marginLeft)
        .Field("marginTop", &Style::marginTop)
        .Field("marginRight", &Style::marginRight)
        .Field("marginBottom", &Style::marginBottom)
        .Field("paddingLeft", &Style::paddingLeft)
        .Field("paddingTop", &Style::paddingTop)
        .Field("paddingRight", &Style::paddingRight)
        .Field("paddingBottom", &Style::paddingBottom)
        .Field("flexGrow", &Style::flexGrow)
        .Field("flexShrink", &Style::flexShrink)
        .Field("fontSize", &Style::fontSize)
        .Field("color", &Style::color)
        .Field("backgroundColor", &Style::backgroundColor)
        .Field("backgroundImageTintColor", &Style::backgroundImageTintColor);
}

// The tint goes through a getter and setter pair rather than a member pointer, so a write by name
// runs SetTintColor just as a direct call would.
void RegisterMembers(base::MemberTypeBuilder<Image>& type) {
    type.Property<Color>(
        "tintColor", [](Image& i) { return i.TintColor(); },
        [](Image& i, const Color& c) { i.SetTintColor(c); });
}

}  // namespace ql::engine
