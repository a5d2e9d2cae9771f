#include "engine/ui/Style.h"

#include "base/reflection/MemberRegistry.h"
#include "engine/ui/Image.h"

namespace ql::engine {

void RegisterMembers(base::MemberTypeBuilder<Style>& type) {
    type.Field("translate", &Style::translate)
        .Field("rotate", &Style::rotate)
        .Field("scale", &Style::scale)
        .Field("opacity", &Style::opacity)
        .Field("width", &Style::width)
        .Field("height", &Style::height)
        .Field("left", &Style::left)
        .Field("top", &Style::top)
        .Field("color", &Style::color)
        .Field("backgroundColor", &Style::backgroundColor);
}

void RegisterMembers(base::MemberTypeBuilder<Image>& type) {
    type.Property<Color>(
        "tintColor", [](Image& i) { return i.TintColor(); },
        [](Image& i, const Color& c) { i.SetTintColor(c); });
}

}  // namespace ql::engine
