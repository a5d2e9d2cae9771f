#pragma once

namespace ql {

// Marks a field for injection. With AllowNull a missing module is not an
// error: the field keeps its value and nothing is logged.
struct InjectAttribute {
    bool AllowNull = false;
};

// Whether a described field is public. Public fields are never injected;
// the access is part of the description so that the rule holds for classes
// that list such a field.
enum class FieldAccess { NonPublic, Public };

}  // namespace ql
