/*
 * Keeps one social link as an optional name and a type, and carries it between the wire table and
 * the program with a missing name kept distinct from an empty one. Equals and Hash must cover the
 * same two fields, or equal links could land in different hash buckets.
 */
#include "model/users/SocialLink.h"

#include <functional>
#include <string_view>
#include <utility>

namespace ql {

SocialLink::SocialLink(const fbs::user::SocialLink& fbs)
    : _value(fbs.value() ? std::optional<std::string>(fbs.value()->str()) : std::nullopt), _type(fbs.type()) {}

SocialLink::SocialLink(std::optional<std::string> value, Type type) : _value(std::move(value)), _type(type) {}

bool SocialLink::Equals(const SocialLink& other) const {
    return _value == other._value && _type == other._type;
}

std::size_t SocialLink::Hash() const {
    // A missing value hashes apart from an empty one, as they compare.
    std::size_t seed = _value ? std::hash<std::string_view>()(*_value) : 0x9e3779b9u;
    const auto type = std::hash<int>()(static_cast<int>(_type));
    // Mixing in shifted copies of the seed spreads the type over many bits; a bare xor with a
    // small enum's hash might change only the lowest few.
    seed ^= type + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    return seed;
}

flatbuffers::Offset<fbs::user::SocialLink> SocialLink::Serialize(flatbuffers::FlatBufferBuilder& builder) const {
    const auto value = _value ? builder.CreateString(*_value) : flatbuffers::Offset<flatbuffers::String>();
    return fbs::user::CreateSocialLink(builder, _type, value);
}

}  // namespace ql
