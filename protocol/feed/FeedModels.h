#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/Models_generated.h"

namespace ql {

// What the feed's model tables mean beyond their accessors. Relative times
// count from `receivedAt`, the moment the table arrived.
class FeedModels {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Posts and comments carry no time of their own: it is their id's
    // creation time, after the "rating:" that marks the post holding a world
    // rating. Absent for an id that is no 24-digit hexadecimal object id.
    static std::optional<TimePoint> CreatedAt(const fbs::feed::Post& post);
    static std::optional<TimePoint> CreatedAt(const fbs::feed::Comment& comment);

    struct Argb {
        uint8_t A = 0;
        uint8_t R = 0;
        uint8_t G = 0;
        uint8_t B = 0;
        friend bool operator==(const Argb&, const Argb&) = default;
    };
    // A text post's own background: none when the field is absent or 0,
    // otherwise alpha in the top byte and red, green, blue below it.
    static std::optional<Argb> BackgroundColor(const fbs::feed::Post& post);

    // A photo, video or room post's media in order: MediaUrl, then the
    // carousel. A post without a MediaUrl, or an empty one, has none, and
    // so has every other kind of post.
    static std::vector<std::string_view> Media(const fbs::feed::Post& post);

    // Absent: the announcement never ends.
    static std::optional<TimePoint> EndsAt(const fbs::feed::announcements::Announcement& announcement,
                                           TimePoint receivedAt);
    static TimePoint ExpiresAt(const fbs::feed::MarketAdListing& listing, TimePoint receivedAt);

    // An absent bar is no announcement, the same as the type None.
    static fbs::feed::announcements::AnnouncementType LatestAnnouncement(
        const fbs::feed::announcements::AnnouncementBar* bar);

    // The post to present as what is new when a session begins: only for a
    // user who logged in before, and only when the server names a post
    // other than the last one presented. An empty id names no post.
    static std::optional<std::string_view> WhatsNewToPresent(const fbs::feed::FeedSessionMetadata& metadata,
                                                             bool loggedInBefore,
                                                             std::optional<std::string_view> lastPresented);
};

}  // namespace ql
