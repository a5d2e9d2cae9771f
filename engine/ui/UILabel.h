#pragma once

#include <string>
#include <utility>

#include "engine/ui/TextElement.h"

namespace ql::engine {

// The app's text label. Texts that are already localized (names, amounts,
// server texts) go in through SetPrelocalizedText, so no translation pass
// touches them; style classes are the element's class list.
class UILabel : public Label {
public:
    using Label::Label;
    const char* TypeName() const noexcept override { return "UILabel"; }

    void SetPrelocalizedText(std::string text) { SetText(std::move(text)); }
};

}  // namespace ql::engine
