#pragma once

#include <optional>
#include <string>

#include "core/content/AssetType.h"

namespace ql {

// What an asset class declares about itself, in a static member
// `static AssetAttribute Attribute()`; a class without one inherits its
// base's. Plain value.
struct AssetAttribute {
    AssetType Type = AssetType::Unknown;
    bool AllowCache = true;
    // The file-name extension inside an engine bundle, dot included.
    std::optional<std::string> Extension;

    AssetAttribute() = default;
    AssetAttribute(AssetType assetType, std::optional<std::string> extension, bool allowCache = true)
        : Type(assetType), AllowCache(allowCache), Extension(std::move(extension)) {}
};

}  // namespace ql
