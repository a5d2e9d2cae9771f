/*
 * Builds a crew from plain values or by copying the fields of a FlatBuffers table, so that the
 * crew does not depend on the buffer it was read from.
 */
#include "social/crews/Crew.h"

#include <utility>

#include "protocol/Models_generated.h"

namespace ql {

namespace {

// A string absent from the table reads as null and becomes empty.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

Crew::Crew(const fbs::crew::Crew& fbs)
    : _id(Text(fbs.id())),
      _name(Text(fbs.name())),
      _membersCount(fbs.num_members()),
      _maxMembers(fbs.max_members()),
      _isPublic(fbs.open()) {}

Crew::Crew(std::string id, std::string name, int32_t membersCount, int32_t maxMembers, bool isPublic)
    : _id(std::move(id)),
      _name(std::move(name)),
      _membersCount(membersCount),
      _maxMembers(maxMembers),
      _isPublic(isPublic) {}

}  // namespace ql
