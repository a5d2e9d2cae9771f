#pragma once

#include <exception>
#include <string>

#include "base/Exceptions.h"
#include "core/content/AssetType.h"

namespace ql {

// An asset that could not be loaded; the cause, when known, is the inner
// exception.
class AssetLoadException : public base::Exception {
public:
    AssetLoadException(AssetType type, const std::string& name, std::exception_ptr inner = nullptr)
        : base::Exception("failed to load asset '" + name + "' of type '" + AssetTypeName(type) + "'",
                          inner) {}
};

}  // namespace ql
