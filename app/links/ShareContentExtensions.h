#pragma once

#include <optional>

#include "app/localization/LocalizedString.h"
#include "app/signals/ShareContentType.h"

namespace ql {

// The confirmation text shown once a link was copied for sharing.
class ShareContentExtensions {
public:
    // Nothing for a value that names no kind of shared content.
    static std::optional<LocalizedString> GetShareMessage(ShareContentType type);
};

}  // namespace ql
