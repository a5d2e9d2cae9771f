#pragma once

#include <optional>
#include <string>

#include "app/signals/ShareContentType.h"
#include "engine/math/Rect.h"

namespace ql {

// Signal payload: share a text through the system's share sheet, anchored at SourceRect;
// ContentType tells what the text links to, when it does.
struct ShareText {
    std::optional<std::string> Text;
    engine::Rect SourceRect;
    std::optional<ShareContentType> ContentType;
};

}  // namespace ql
