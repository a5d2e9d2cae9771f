#pragma once

#include "app/Appearance.h"

namespace ql {

// Dark and Light answer for themselves; System and None ask the device.
class AppearanceExtensions {
public:
    static bool IsDark(Appearance appearance);
    static bool IsLight(Appearance appearance);
    // "None", "System", "Dark", "Light"; empty for a value outside the enumeration.
    static const char* Name(Appearance appearance);
};

}  // namespace ql
