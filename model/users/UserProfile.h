#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "model/users/Pose.h"
#include "model/users/SocialLink.h"
#include "model/users/UserStatus.h"

namespace fbs::user {
struct Profile;
enum class PrivacySetting : int8_t;
}  // namespace fbs::user

namespace ql {

class Crew;
class UserManager;

// Another user's full profile page as the server sent it. Read-only once
// built; building it merges the profile's user into the shared cache.
class UserProfile {
public:
    using Privacy = fbs::user::PrivacySetting;
    using OptionalString = std::optional<std::string>;

    // The profile must carry its status (InvalidOperationException
    // otherwise); its user comes from the loaded user manager.
    explicit UserProfile(const fbs::user::Profile& profile);
    UserProfile(const fbs::user::Profile& profile, UserManager& users);

    const std::shared_ptr<ql::UserStatus>& Status() const { return _status; }
    const OptionalString& Bio() const { return _bio; }
    // Local time.
    const base::DateTime& JoinedAt() const { return _joinedAt; }
    const OptionalString& CountryCode() const { return _countryCode; }
    int32_t FollowingCount() const { return _followingCount; }
    // The server counts the user among their own followers, so one less.
    int32_t FollowerCount() const { return _followerCount; }
    int32_t FriendCount() const { return _friendCount; }
    bool IsFollowing() const { return _isFollowing; }
    const std::shared_ptr<const Crew>& GetCrew() const { return _crew; }
    bool HasCrew() const { return _crew != nullptr; }
    const std::optional<ql::Pose>& GetPose() const { return _pose; }
    bool HideNewsfeed() const { return _hideNewsfeed; }
    Privacy OnlinePrivacy() const { return _onlinePrivacy; }
    Privacy RoomPrivacy() const { return _roomPrivacy; }
    bool HideCountry() const { return _hideCountry; }
    bool HideWishlist() const { return _hideWishlist; }
    bool IsDeactivated() const { return _isDeactivated; }
    const std::vector<SocialLink>& SocialLinks() const { return _socialLinks; }
    const OptionalString& BioLanguage() const { return _bioLanguage; }

private:
    void Read(const fbs::user::Profile& profile);

    std::shared_ptr<ql::UserStatus> _status;
    OptionalString _bio;
    base::DateTime _joinedAt;
    OptionalString _countryCode;
    int32_t _followingCount = 0;
    int32_t _followerCount = 0;
    int32_t _friendCount = 0;
    bool _isFollowing = false;
    std::shared_ptr<const Crew> _crew;
    std::optional<ql::Pose> _pose;
    bool _hideNewsfeed = false;
    Privacy _onlinePrivacy{};
    Privacy _roomPrivacy{};
    bool _hideCountry = false;
    bool _hideWishlist = false;
    bool _isDeactivated = false;
    std::vector<SocialLink> _socialLinks;
    OptionalString _bioLanguage;
};

}  // namespace ql
