#pragma once

#include <cstdint>

namespace fbs::crew {
struct Crew;
struct CrewMember;
struct CrewProfile;
enum class CrewPermission : int8_t;
}  // namespace fbs::crew
namespace fbs::user {
struct User;
}

namespace ql::crew {

// A profile is the crew as the viewer sees it and a member the user with a
// rank: without the crew or the user neither can be converted, so these throw
// ProtocolException naming table and field when the server left it out.
const fbs::crew::Crew& ReadProfileCrew(const fbs::crew::CrewProfile& profile);
const fbs::user::User& ReadMemberUser(const fbs::crew::CrewMember& member);

// What the viewer may do in a crew, read as a set. An absent vector grants
// nothing; values the client does not know are left out.
class CrewPermissions {
public:
    CrewPermissions() = default;
    static CrewPermissions Read(const fbs::crew::CrewProfile& profile);

    bool Has(fbs::crew::CrewPermission permission) const;
    bool Empty() const { return _bits == 0; }

private:
    uint8_t _bits = 0;
};

}  // namespace ql::crew
