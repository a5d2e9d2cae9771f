#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/Models_generated.h"

namespace ql {

// A user's name on another service, shown on the profile. Read-only once
// built; the value may be missing on the wire and is then none, which the
// profile settings count the same as an empty name.
class SocialLink {
public:
    using Type = fbs::user::SocialLinkType;

    explicit SocialLink(const fbs::user::SocialLink& fbs);
    SocialLink(std::optional<std::string> value, Type type);

    const std::optional<std::string>& Value() const { return _value; }
    Type GetType() const { return _type; }

    // Ordinal on the value (none equals only none) and equal types.
    bool Equals(const SocialLink& other) const;
    bool operator==(const SocialLink& other) const { return Equals(other); }
    std::size_t Hash() const;

    // The value string first, then the table; a none value is left out.
    flatbuffers::Offset<fbs::user::SocialLink> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

private:
    std::optional<std::string> _value;
    Type _type = Type::Instagram;
};

}  // namespace ql

template <>
struct std::hash<ql::SocialLink> {
    std::size_t operator()(const ql::SocialLink& link) const noexcept { return link.Hash(); }
};
