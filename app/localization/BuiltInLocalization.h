#pragma once

#include <memory>

#include "app/localization/LocalizationDatabase.h"

namespace ql {

// The client's own localization database: the key index, the string tables
// and the style table compiled from app/localization/tables at build time.
class BuiltInLocalization {
public:
    // A new database, not yet loaded for any language.
    static std::shared_ptr<LocalizationDatabase> CreateDatabase();
};

}  // namespace ql
