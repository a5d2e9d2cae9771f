#pragma once

namespace fbs::networking::socket::crew {
struct QuitCrewResponse;
}

namespace ql {

// The answer to leaving a crew. The last admin cannot leave, so then the
// leave did not take place and the user keeps the crew.
class LeaveCrewResponse {
public:
    explicit LeaveCrewResponse(const fbs::networking::socket::crew::QuitCrewResponse& fbs);

    bool IsLastAdmin() const { return _isLastAdmin; }

private:
    bool _isLastAdmin = false;
};

}  // namespace ql
