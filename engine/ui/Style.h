#pragma once

#include <vector>

#include "engine/ui/StyleBackground.h"
#include "engine/ui/StyleColor.h"
#include "engine/ui/StyleEnum.h"
#include "engine/ui/StyleEnums.h"
#include "engine/ui/StyleFloat.h"
#include "engine/ui/StyleInt.h"
#include "engine/ui/StyleLength.h"
#include "engine/ui/StyleRotate.h"
#include "engine/ui/StyleScale.h"
#include "engine/ui/StyleString.h"
#include "engine/ui/StyleTranslate.h"
#include "engine/ui/Transition.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// The inline style of one UI element: the values its owner sets, each an
// explicit value or a keyword (Null: not set inline, so the style sheets
// decide). Inline values win over every sheet. Plain data, main thread only,
// owned by its element; the element restyles on its next update, so code
// that writes here needs no call afterwards.
class Style {
public:
    // Transforms: drawn only, never change layout; the origin is the centre.
    StyleTranslate translate{StyleKeyword::Null};
    StyleRotate rotate{StyleKeyword::Null};
    StyleScale scale{StyleKeyword::Null};
    StyleFloat opacity{StyleKeyword::Null};

    StyleEnum<DisplayStyle> display{StyleKeyword::Null};
    StyleEnum<Visibility> visibility{StyleKeyword::Null};
    StyleEnum<Overflow> overflow{StyleKeyword::Null};
    StyleEnum<Position> position{StyleKeyword::Null};
    StyleLength left{StyleKeyword::Null};
    StyleLength top{StyleKeyword::Null};
    StyleLength right{StyleKeyword::Null};
    StyleLength bottom{StyleKeyword::Null};

    StyleLength width{StyleKeyword::Null};
    StyleLength height{StyleKeyword::Null};
    StyleLength minWidth{StyleKeyword::Null};
    StyleLength minHeight{StyleKeyword::Null};
    StyleLength maxWidth{StyleKeyword::Null};
    StyleLength maxHeight{StyleKeyword::Null};

    StyleEnum<FlexDirection> flexDirection{StyleKeyword::Null};
    StyleEnum<Wrap> flexWrap{StyleKeyword::Null};
    StyleFloat flexGrow{StyleKeyword::Null};
    StyleFloat flexShrink{StyleKeyword::Null};
    StyleLength flexBasis{StyleKeyword::Null};
    StyleEnum<Justify> justifyContent{StyleKeyword::Null};
    StyleEnum<Align> alignItems{StyleKeyword::Null};
    StyleEnum<Align> alignSelf{StyleKeyword::Null};
    StyleEnum<Align> alignContent{StyleKeyword::Null};

    StyleLength marginLeft{StyleKeyword::Null};
    StyleLength marginTop{StyleKeyword::Null};
    StyleLength marginRight{StyleKeyword::Null};
    StyleLength marginBottom{StyleKeyword::Null};
    StyleLength paddingLeft{StyleKeyword::Null};
    StyleLength paddingTop{StyleKeyword::Null};
    StyleLength paddingRight{StyleKeyword::Null};
    StyleLength paddingBottom{StyleKeyword::Null};

    StyleFloat borderLeftWidth{StyleKeyword::Null};
    StyleFloat borderTopWidth{StyleKeyword::Null};
    StyleFloat borderRightWidth{StyleKeyword::Null};
    StyleFloat borderBottomWidth{StyleKeyword::Null};
    StyleColor borderLeftColor{StyleKeyword::Null};
    StyleColor borderTopColor{StyleKeyword::Null};
    StyleColor borderRightColor{StyleKeyword::Null};
    StyleColor borderBottomColor{StyleKeyword::Null};
    StyleLength borderTopLeftRadius{StyleKeyword::Null};
    StyleLength borderTopRightRadius{StyleKeyword::Null};
    StyleLength borderBottomRightRadius{StyleKeyword::Null};
    StyleLength borderBottomLeftRadius{StyleKeyword::Null};

    StyleColor color{StyleKeyword::Null};
    StyleColor backgroundColor{StyleKeyword::Null};
    StyleBackground backgroundImage{StyleKeyword::Null};
    StyleColor backgroundImageTintColor{StyleKeyword::Null};
    StyleEnum<ScaleMode> backgroundScaleMode{StyleKeyword::Null};

    StyleString fontFamily{StyleKeyword::Null};
    StyleLength fontSize{StyleKeyword::Null};
    StyleEnum<FontStyle> fontStyleAndWeight{StyleKeyword::Null};
    StyleEnum<TextAnchor> textAlign{StyleKeyword::Null};
    StyleEnum<WhiteSpace> whiteSpace{StyleKeyword::Null};
    StyleEnum<TextOverflow> textOverflow{StyleKeyword::Null};
    StyleLength letterSpacing{StyleKeyword::Null};

    // Transitions: empty and unset means the sheets decide.
    std::vector<Transition> transitions;
    bool transitionsSet = false;
};

// Tweenable by name: the transforms, opacity, sizes, offsets, margins and
// colours under their own names.
void RegisterMembers(base::MemberTypeBuilder<Style>& type);

}  // namespace ql::engine
