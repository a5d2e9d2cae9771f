/*
 * Copies a profile table from the server into an object that owns its data. Both constructors
 * build the status first, in the initializer list, and then share Read for the other fields.
 * Tables and strings that are absent become empty optionals, null pointers or an empty list.
 */
#include "model/users/UserProfile.h"

#include <algorithm>
#include <chrono>

#include "base/Exceptions.h"
#include "protocol/Models_generated.h"
#include "social/crews/Crew.h"

namespace ql {

namespace {

// Keeps absent and empty apart: a null gives no value, while a string of length zero gives an
// empty text.
std::optional<std::string> Text(const flatbuffers::String* text) {
    return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

// The initializer lists dereference the status before Read runs, so the check has to sit in this
// helper.
const fbs::user::UserStatus& RequireStatus(const fbs::user::Profile& profile) {
    if (!profile.user_status())
        throw base::InvalidOperationException("Nullable object must have a value.");
    return *profile.user_status();
}

}  // namespace

UserProfile::UserProfile(const fbs::user::Profile& profile)
    : _status(std::make_shared<ql::UserStatus>(RequireStatus(profile))) {
    Read(profile);
}

UserProfile::UserProfile(const fbs::user::Profile& profile, UserManager& users)
    : _status(std::make_shared<ql::UserStatus>(RequireStatus(profile), users)) {
    Read(profile);
}

void UserProfile::Read(const fbs::user::Profile& profile) {
    _followingCount = static_cast<int32_t>(profile.num_following());
    // Widened to 64 bits before subtracting, so 0 followers gives -1 and is raised to 0 instead of
    // wrapping; 1 gives 0 and 10 gives 9.
    _followerCount = static_cast<int32_t>(std::max<int64_t>(int64_t{profile.num_followers()} - 1, 0));
    _friendCount = static_cast<int32_t>(profile.num_friends());
    _bio = Text(profile.bio());
    _countryCode = Text(profile.country_code());
    // The server's value counts seconds from the system clock's epoch.
    const std::chrono::system_clock::time_point joined{std::chrono::seconds(profile.joined_at())};
    _joinedAt = base::DateTime::FromTimePoint(joined, base::DateTimeKind::Utc).ToLocalTime();
    _isFollowing = RequireStatus(profile).is_following();
    _hideNewsfeed = profile.hide_newsfeed();
    _onlinePrivacy = profile.online_privacy();
    _roomPrivacy = profile.current_room_privacy();
    _hideCountry = profile.hide_country();
    _hideWishlist = profile.hide_wishlist();
    _isDeactivated = profile.is_deactivated();
    _bioLanguage = Text(profile.bio_language());
    if (const auto* crew = profile.crew())
        _crew = std::make_shared<const Crew>(*crew);
    if (const auto* pose = profile.pose())
        _pose.emplace(*pose);
    if (const auto* links = profile.social_links()) {
        _socialLinks.reserve(links->size());
        for (const auto* link : *links)
            _socialLinks.emplace_back(*link);
    }
}

}  // namespace ql
