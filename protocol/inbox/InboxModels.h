#pragma once

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/Models_generated.h"

namespace ql {

// What the inbox's model tables mean beyond their accessors, and the one
// inbox model the client writes.
class InboxModels {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // A tip, a trade change and a media answer mean nothing without their
    // sub-table: these refuse its absence with a ProtocolException naming
    // table and field.
    static const fbs::item::GameItem& TipItem(const fbs::inbox::Tip& tip);
    static const fbs::item::GameItem& TradeChangeItem(const fbs::inbox::TradeChange& change);
    static const fbs::inbox::MessageMedia& ResponseMedia(const fbs::inbox::MessageMediaResponse& response);

    // The item's amount as the change counts it: negative when the item was
    // taken out of the offer. Wider than the amount, so the most negative
    // amount turns without overflow.
    static int64_t TradeChangeAmount(const fbs::inbox::TradeChange& change);

    // A message carries no time of its own: it is its id's creation time.
    // Absent for an id that is no 24-digit hexadecimal object id.
    static std::optional<TimePoint> SentAt(const fbs::inbox::Message& message);

    // Only a deletion time of 1 or more marks a message deleted.
    static bool IsDeleted(const fbs::inbox::Message& message);
    static bool IsEdited(const fbs::inbox::Message& message);

    // The first of the banner's components placed at `position`, or null.
    static const fbs::inbox::InAppNotificationRichComponent* ComponentAt(
        const fbs::inbox::InAppNotification& notification,
        fbs::inbox::InAppNotificationRichComponentPosition position);

    // Media picked on the device, whose file and thumbnail the client uploads.
    struct PickedMedia {
        fbs::inbox::MessageMediaType Type = fbs::inbox::MessageMediaType::Image;
        uint32_t Width = 0;
        uint32_t Height = 0;
        uint32_t SizeInBytes = 0;
        double DurationInSeconds = 0;
        uint32_t ThumbnailSizeInBytes = 0;
    };
    // A GIF chosen from the GIF search: its address travels, no file does.
    struct SearchedGif {
        std::string_view Url;
        uint32_t Width = 0;
        uint32_t Height = 0;
        uint32_t SizeInBytes = 0;
    };
    static flatbuffers::Offset<fbs::inbox::MessageMediaRequest> WriteMediaRequest(
        flatbuffers::FlatBufferBuilder& builder, const PickedMedia& media);
    static flatbuffers::Offset<fbs::inbox::MessageMediaRequest> WriteMediaRequest(
        flatbuffers::FlatBufferBuilder& builder, const SearchedGif& gif);

    // Whole seconds to the nearest, a half going to the even second; below
    // 0 and NaN give 0, beyond the field's range its largest value.
    static uint32_t RoundDuration(double seconds);
};

// The client's rules on a conversation's streak. Relative times count from
// `receivedAt`, the moment the table arrived.
class StreakRules {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr int32_t kMinStreakCount = 3;
    static constexpr int32_t kOnARollCount = 2;

    // Absent without a restore offer.
    static std::optional<TimePoint> RestoreDeadline(const fbs::streak::StreakInfo& info,
                                                    TimePoint receivedAt);
    static bool CanRestore(const fbs::streak::StreakInfo& info, TimePoint receivedAt, TimePoint now);
    static bool IsActive(const fbs::streak::StreakInfo& info, TimePoint receivedAt, TimePoint now);
    static bool HasEnded(const fbs::streak::StreakInfo& info, TimePoint receivedAt, TimePoint now);

    // Whether the conversation shows a streak message of its own: a streak
    // about to start, or one at risk while the local user has sent nothing
    // since its last change (`lastSentAt` absent: never sent).
    static bool ShowsTemporaryMessage(const fbs::streak::StreakInfo& info,
                                      std::optional<TimePoint> lastSentAt);

    // A change from a starting streak to one just unlocked at the minimum
    // count: the new streak is announced once.
    static bool AnnouncesNewStreak(const fbs::streak::StreakInfo* before,
                                   const fbs::streak::StreakInfo& after);

    enum class Restore { Free, Paid, Unavailable };
    // How the offer restores: free while free restores are left, else at
    // its price; an offer with neither cannot be taken.
    static Restore RestoreKind(const fbs::streak::RestoreMetadata& offer);
};

}  // namespace ql
