/*
 * Turns raw feed tables into values that can be shown: creation times, colours, media lists, end
 * times and the post to present. Absent or unusable input mostly yields nullopt or an empty list
 * instead of an exception. String views in the results point into the received buffer and must not
 * outlive it.
 */
#include "protocol/feed/FeedModels.h"

#include "core/content/ObjectId.h"
#include "protocol/UserConversions.h"

namespace ql {

using fbs::feed::PostType;
using fbs::feed::announcements::AnnouncementType;

namespace {

constexpr std::string_view kRatingPrefix = "rating:";

// The time comes from the id itself, as no separate field is read. Only posts ask for the prefix
// to be removed, and an id without it is parsed as it stands.
std::optional<FeedModels::TimePoint> TimeOfId(const flatbuffers::String* id, bool ratingPrefix) {
    if (id == nullptr)
        return std::nullopt;
    auto text = id->string_view();
    if (ratingPrefix && text.starts_with(kRatingPrefix))
        text.remove_prefix(kRatingPrefix.size());
    ObjectId parsed;
    if (!ObjectId::TryParse(text, parsed))
        return std::nullopt;
    return parsed.CreationTime();
}

}  // namespace

std::optional<FeedModels::TimePoint> FeedModels::CreatedAt(const fbs::feed::Post& post) {
    return TimeOfId(post.id(), true);
}

std::optional<FeedModels::TimePoint> FeedModels::CreatedAt(const fbs::feed::Comment& comment) {
    return TimeOfId(comment.id(), false);
}

std::optional<FeedModels::Argb> FeedModels::BackgroundColor(const fbs::feed::Post& post) {
    // Unsigned, so that the shifts below bring in zeros: 0xFF102030 splits into 255, 16, 32, 48.
    // Only a value of zero in all four bytes means no colour; a zero top byte alone does not.
    const auto argb = static_cast<uint32_t>(post.bg_color());
    if (argb == 0)
        return std::nullopt;
    return Argb{static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16),
                static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
}

std::vector<std::string_view> FeedModels::Media(const fbs::feed::Post& post) {
    std::vector<std::string_view> media;
    switch (post.type()) {
        case PostType::Photo:
        case PostType::Video:
        case PostType::InApp:
            break;
        default:
            return media;
    }
    const auto* first = post.media_url();
    // Without a first address the carousel is not looked at, so a non-empty result always starts
    // with the post's main media.
    if (first == nullptr || first->size() == 0)
        return media;
    const auto* carousel = post.carousel_media_urls();
    media.reserve(1 + (carousel != nullptr ? carousel->size() : 0));
    media.push_back(first->string_view());
    if (carousel != nullptr)
        for (const auto* url : *carousel)
            media.push_back(url->string_view());
    return media;
}

std::optional<FeedModels::TimePoint> FeedModels::EndsAt(
    const fbs::feed::announcements::Announcement& announcement, TimePoint receivedAt) {
    // The field is relative, so receivedAt must be the time the announcement arrived; passing the
    // current time would move the end later with every call.
    return UserConversions::EndsAt(receivedAt, announcement.ends_in());
}

FeedModels::TimePoint FeedModels::ExpiresAt(const fbs::feed::MarketAdListing& listing, TimePoint receivedAt) {
    return UserConversions::EndsAt(receivedAt, listing.seconds_remaining());
}

AnnouncementType FeedModels::LatestAnnouncement(const fbs::feed::announcements::AnnouncementBar* bar) {
    return bar != nullptr ? bar->latest_type() : AnnouncementType::None;
}

std::optional<std::string_view> FeedModels::WhatsNewToPresent(const fbs::feed::FeedSessionMetadata& metadata,
                                                              bool loggedInBefore,
                                                              std::optional<std::string_view> lastPresented) {
    const auto* id = metadata.whats_new_post_id();
    if (!loggedInBefore || id == nullptr || id->size() == 0)
        return std::nullopt;
    // Nothing is remembered here: the caller must keep the id it presented and pass it in next
    // time, or the same post is returned again.
    if (lastPresented && *lastPresented == id->string_view())
        return std::nullopt;
    return id->string_view();
}

}  // namespace ql
