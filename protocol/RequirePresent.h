#pragma once

namespace ql {

// Thrown out of line so that every call site stays a compare and a branch.
[[noreturn]] void ThrowAbsentTable(const char* table, const char* field);

// Readers that convert a sub-table without which the enclosing model means
// nothing (an event without its wallet, a crew member without the user) go
// through this instead of dereferencing: a server table lacking the field
// still verifies, because readers never check required fields, so the
// absence is refused here as a ProtocolException naming table and field,
// e.g. RequirePresent(member->User(), "CrewMember", "User").
template <class T>
const T& RequirePresent(const T* value, const char* table, const char* field) {
    if (value == nullptr) ThrowAbsentTable(table, field);
    return *value;
}

}  // namespace ql
