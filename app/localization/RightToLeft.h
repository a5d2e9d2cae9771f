#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/localization/IRtlTextElement.h"

namespace ql {

// Prepares texts and UI text elements for right-to-left languages: detects
// Arabic and Hebrew, has Arabic shaped by the native utility library,
// restores left-to-right words inside shaped lines and sets the direction,
// ellipsis side and start-alignment class of elements.
//
// Main thread only. An element is held weakly until the alignment pass of the
// next render frame, so destroying it in between is safe.
class RightToLeft {
public:
    static constexpr std::string_view Uss = "rtl";
    static constexpr std::string_view UssNormal = "rtl-normal";
    static constexpr std::string_view UssReverse = "rtl-reverse";
    static constexpr std::string_view UssTextUpperStart = "text-upper-start";
    static constexpr std::string_view UssTextMiddleStart = "text-middle-start";
    static constexpr std::string_view UssTextLowerStart = "text-lower-start";

    // Runs an action on the main thread at the next render frame. The
    // application root installs the frame loop's scheduler; until then the
    // action runs at once.
    using NextRenderFrame = std::function<void(std::function<void()>)>;
    static void SetNextRenderFrame(NextRenderFrame scheduler);

    // True when the localization manager is loaded and its language is
    // written right to left.
    static bool IsEnabled();

    // The text ready for display. With safe, nothing happens before the
    // localization manager has loaded. An empty text is returned as it is and
    // the element left alone.
    static std::string Fix(const std::string& text, const std::shared_ptr<IRtlTextElement>& element = nullptr,
                           bool safe = true);

    // Re-derives the element's start-alignment class one render frame later.
    static void FixTextAlignment(const std::shared_ptr<IRtlTextElement>& element);

    // Shaped text with its left-to-right words put back in reading order,
    // paragraph by paragraph; rich-text tags pass unchanged.
    static std::string FixLeftToRightText(const std::string& shaped);
};

}  // namespace ql
