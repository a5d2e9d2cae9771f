/*
 * Builds the message for a missing sub-table, such as "CrewMember has no User.", and throws it.
 */
#include "protocol/RequirePresent.h"

#include <string>

#include "protocol/ProtocolException.h"

namespace ql {

void ThrowAbsentTable(const char* table, const char* field) {
    throw ProtocolException(std::string(table) + " has no " + field + ".");
}

}  // namespace ql
