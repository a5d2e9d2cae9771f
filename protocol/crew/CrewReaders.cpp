/*
 * Checks the parts of crew tables that later code relies on, and packs the viewer's permission
 * list into a bit set in which bit n stands for the permission of value n.
 */
#include "protocol/crew/CrewReaders.h"

#include "protocol/Models_generated.h"
#include "protocol/RequirePresent.h"

namespace ql::crew {

namespace fc = fbs::crew;

const fc::Crew& ReadProfileCrew(const fc::CrewProfile& profile) {
    return RequirePresent(profile.crew(), "CrewProfile", "Crew");
}

const fbs::user::User& ReadMemberUser(const fc::CrewMember& member) {
    return RequirePresent(member.user(), "CrewMember", "User");
}

namespace {

bool Known(int value) {
    return value >= static_cast<int>(fc::CrewPermission::MIN) && value <= static_cast<int>(fc::CrewPermission::MAX);
}

}  // namespace

CrewPermissions CrewPermissions::Read(const fc::CrewProfile& profile) {
    CrewPermissions permissions;
    if (const auto* values = profile.permissions()) {
        for (const auto value : *values) {
            const int bit = static_cast<int>(value);
            // The range check comes before the shift, so an unknown value from the server never
            // becomes a shift count. A repeated value sets the same bit again and changes nothing.
            if (Known(bit))
                permissions._bits = static_cast<uint8_t>(permissions._bits | (1u << bit));
        }
    }
    return permissions;
}

bool CrewPermissions::Has(fc::CrewPermission permission) const {
    const int bit = static_cast<int>(permission);
    // An unknown permission is answered with false, again before shifting.
    return Known(bit) && (_bits & (1u << bit)) != 0;
}

}  // namespace ql::crew
