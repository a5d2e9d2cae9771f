#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/content/DownloadDelegates.h"

namespace ql {

// How a URL's body becomes its target: a URL ending in ".xz" with a target
// that does not is fetched to target + ".xz" and unpacked by the LZMA
// transform; anything else is stored as fetched (no suffix, no transform).
struct DownloadTransformChoice {
    static std::pair<std::optional<std::string>, DownloadTransformDelegate> For(const std::string& url,
                                                                                const std::string& path);
};

}  // namespace ql
