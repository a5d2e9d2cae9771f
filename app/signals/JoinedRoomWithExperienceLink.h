#pragma once

#include <memory>

namespace ql {

class ExperienceInvite;

// Signal payload: a room was joined through an experience link.
struct JoinedRoomWithExperienceLink {
    std::shared_ptr<ql::ExperienceInvite> ExperienceInvite;
};

}  // namespace ql
