/*
 * Copies the last-admin flag from the server's answer to leaving a crew.
 */
#include "model/users/LeaveCrewResponse.h"

#include "protocol/Crew_generated.h"

namespace ql {

LeaveCrewResponse::LeaveCrewResponse(const fbs::networking::socket::crew::QuitCrewResponse& fbs)
    : _isLastAdmin(fbs.is_last_admin()) {}

}  // namespace ql
