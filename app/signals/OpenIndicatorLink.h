#pragma once

#include <optional>
#include <string>

namespace ql {

// Signal payload: open the link of an indicator.
struct OpenIndicatorLink {
    std::optional<std::string> Link;
};

}  // namespace ql
