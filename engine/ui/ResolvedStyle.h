#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Color.h"
#include "engine/ui/Rotate.h"
#include "engine/ui/Scale.h"
#include "engine/ui/StyleEnums.h"
#include "engine/ui/StyleLength.h"
#include "engine/ui/Transition.h"
#include "engine/ui/Translate.h"

namespace ql::engine {

class Texture2D;

// The custom properties ("--name") in effect on an element, its own and
// inherited, with their values as written.
using CustomProperties = std::vector<std::pair<std::string, std::string>>;

// The computed style of an element: sheets in order and by specificity,
// then the inline style, with inherited text properties taken from the
// parent. Lengths keep their unit (percentages resolve in layout) and sizes
// may be Auto or None. Recomputed only when the element or an ancestor is
// marked for restyle.
struct ResolvedStyle {
    DisplayStyle display = DisplayStyle::Flex;
    Visibility visibility = Visibility::Visible;
    Overflow overflow = Overflow::Visible;
    Position position = Position::Relative;
    StyleLength left{StyleKeyword::Auto}, top{StyleKeyword::Auto}, right{StyleKeyword::Auto},
        bottom{StyleKeyword::Auto};
    StyleLength width{StyleKeyword::Auto}, height{StyleKeyword::Auto};
    StyleLength minWidth{StyleKeyword::Auto}, minHeight{StyleKeyword::Auto};
    StyleLength maxWidth{StyleKeyword::None}, maxHeight{StyleKeyword::None};

    FlexDirection flexDirection = FlexDirection::Column;
    Wrap flexWrap = Wrap::NoWrap;
    float flexGrow = 0;
    float flexShrink = 1;
    StyleLength flexBasis{StyleKeyword::Auto};
    Justify justifyContent = Justify::FlexStart;
    Align alignItems = Align::Stretch;
    Align alignSelf = Align::Auto;
    Align alignContent = Align::FlexStart;

    StyleLength marginLeft{0.0f}, marginTop{0.0f}, marginRight{0.0f}, marginBottom{0.0f};
    StyleLength paddingLeft{0.0f}, paddingTop{0.0f}, paddingRight{0.0f}, paddingBottom{0.0f};
    float borderLeftWidth = 0, borderTopWidth = 0, borderRightWidth = 0, borderBottomWidth = 0;
    Color borderLeftColor = Color::Clear(), borderTopColor = Color::Clear(),
          borderRightColor = Color::Clear(), borderBottomColor = Color::Clear();
    float borderTopLeftRadius = 0, borderTopRightRadius = 0, borderBottomRightRadius = 0,
          borderBottomLeftRadius = 0;

    Color backgroundColor = Color::Clear();
    std::shared_ptr<Texture2D> backgroundImage;
    Color backgroundImageTintColor = Color::White();
    ScaleMode backgroundScaleMode = ScaleMode::StretchToFill;

    float opacity = 1;
    Translate translate{};
    Rotate rotate{};
    Scale scale{};
    std::vector<Transition> transitions;

    // Inherited.
    Color color = Color::Black();
    std::string fontFamily;
    float fontSize = 12;
    FontStyle fontStyleAndWeight = FontStyle::Normal;
    TextAnchor textAlign = TextAnchor::UpperLeft;
    WhiteSpace whiteSpace = WhiteSpace::Normal;
    TextOverflow textOverflow = TextOverflow::Clip;
    float letterSpacing = 0;
    std::shared_ptr<const CustomProperties> customProperties;

    // The value of custom property `name` ("--name"), or null.
    const std::string* CustomProperty(std::string_view name) const {
        // Later entries (the element's own) shadow inherited ones.
        if (customProperties)
            for (auto it = customProperties->rbegin(); it != customProperties->rend(); ++it)
                if (it->first == name)
                    return &it->second;
        return nullptr;
    }
};

}  // namespace ql::engine
