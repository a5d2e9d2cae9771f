#pragma once

#include <optional>
#include <string>
#include <typeinfo>

#include "base/Exceptions.h"
#include "core/content/AssetType.h"

namespace ql {

// An asset class, identity or key the asset manager does not know.
class AssetNotFoundException : public base::Exception {
public:
    // The class form names the class's short name.
    AssetNotFoundException(const std::type_info& type, const std::optional<std::string>& id)
        : base::Exception("Asset not found: type='" + ShortName(type) + "' id='" + id.value_or("") + "'") {}
    explicit AssetNotFoundException(const std::optional<std::string>& id)
        : base::Exception("Asset not found: id='" + id.value_or("") + "'") {}
    AssetNotFoundException(AssetType type, const std::optional<std::string>& id)
        : base::Exception("Asset not found: type='" + AssetTypeName(type) + "' id='" + id.value_or("") +
                          "'") {}

private:
    static std::string ShortName(const std::type_info& type) {
        std::string name = base::DemangledName(type);
        if (const auto colon = name.rfind("::"); colon != std::string::npos)
            name = name.substr(colon + 2);
        return name;
    }
};

}  // namespace ql
