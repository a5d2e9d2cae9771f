#pragma once

#include <memory>
#include <optional>
#include <string>

namespace fbs::networking::socket::user {
struct GetMiniProfileResponse;
}

namespace ql {

class Crew;
class UserManager;
class UserStatus;

// The short profile of a user tapped in a room or a list. Read-only once
// built, apart from the status a follow action updates.
class MiniProfile {
public:
    // The response must carry the user's status (InvalidOperationException
    // otherwise); the status's user comes from the user manager.
    explicit MiniProfile(const fbs::networking::socket::user::GetMiniProfileResponse& fbs);
    MiniProfile(const fbs::networking::socket::user::GetMiniProfileResponse& fbs, UserManager& users);

    const std::shared_ptr<UserStatus>& Status() const { return _status; }
    const std::optional<std::string>& Bio() const { return _bio; }
    // The language code of the bio.
    const std::optional<std::string>& BioLanguage() const { return _bioLanguage; }
    const std::shared_ptr<const Crew>& GetCrew() const { return _crew; }
    // The response no longer carries the flag, so the subscription status
    // is never hidden here.
    bool HideSubscriptionStatus() const { return false; }

private:
    void Read(const fbs::networking::socket::user::GetMiniProfileResponse& fbs);

    std::shared_ptr<UserStatus> _status;
    std::optional<std::string> _bio;
    std::optional<std::string> _bioLanguage;
    std::shared_ptr<const Crew> _crew;
};

}  // namespace ql
