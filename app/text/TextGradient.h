/*
 * Gives each gradient the name that StringExtensions::WithGradient writes into its tag.
 */
#pragma once

#include <string_view>

namespace ql {

// Gradients the text renderer knows by name.
enum class TextGradient {
    MythicalGradient = 0,
    MythicalGradientLightMode = 1,
};

constexpr std::string_view TextGradientName(TextGradient gradient) {
    switch (gradient) {
        case TextGradient::MythicalGradient:
            return "MythicalGradient";
        case TextGradient::MythicalGradientLightMode:
            return "MythicalGradientLightMode";
    }
    // Reached only by a value that matches no enumerator.
    return "";
}

}  // namespace ql
