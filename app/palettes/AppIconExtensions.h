#pragma once

#include <string>

#include "app/palettes/AppIcon.h"

namespace ql {

class AppIconExtensions {
public:
    // "app_icon_" and the icon's asset name; "app_icon_" alone for a value
    // outside the enumeration.
    static std::string ToAddressableName(AppIcon appIcon);
    // The member's name ("MaterialGold"); empty for a value outside it.
    static std::string AnalyticsName(AppIcon appIcon);
};

}  // namespace ql
