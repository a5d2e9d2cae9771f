#pragma once

#include "engine/ui/StyleColor.h"
#include "engine/ui/StyleFloat.h"
#include "engine/ui/StyleLength.h"
#include "engine/ui/StyleRotate.h"
#include "engine/ui/StyleScale.h"
#include "engine/ui/StyleTranslate.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// The inline style of one UI element: the values its owner sets, each an
// explicit value or a keyword (Null: not set inline). Plain data, main
// thread only, owned by its element.
class Style {
public:
    StyleTranslate translate{StyleKeyword::Null};
    StyleRotate rotate{StyleKeyword::Null};
    StyleScale scale{StyleKeyword::Null};
    StyleFloat opacity{StyleKeyword::Null};
    StyleLength width{StyleKeyword::Null};
    StyleLength height{StyleKeyword::Null};
    StyleLength left{StyleKeyword::Null};
    StyleLength top{StyleKeyword::Null};
    StyleColor color{StyleKeyword::Null};
    StyleColor backgroundColor{StyleKeyword::Null};
};

// Tweenable by name: every value above under its own name.
void RegisterMembers(base::MemberTypeBuilder<Style>& type);

}  // namespace ql::engine
