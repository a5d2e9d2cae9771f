#pragma once

#include <map>
#include <string>

namespace ql {

// Rewrites the colour tags of rich text written for dark mode when the app
// is in light mode: the ten base greys of the Verevera palette swap to their
// light counterparts. Built on first use and kept; main thread (reads the
// appearance flag).
class LightMode {
public:
    static bool IsEnabled();

    // "<#RRGGBB>", "<color=#RRGGBB>" and both with the alpha "FF" become
    // "<color=#XXXXXX>" with the swapped colour when the six digits are a
    // dark-mode key (upper case only), else the digits as written. A tag
    // with another alpha is left alone. Unchanged in dark mode.
    static std::string FixColorTags(const std::string& darkModeText);

    // Dark-mode colour to light-mode colour, six upper-case hex digits each.
    static const std::map<std::string, std::string>& ColorSwaps();
};

}  // namespace ql
