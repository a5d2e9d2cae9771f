/*
 * Reads meaning out of inbox and streak tables that have already arrived, and writes the media
 * request for a picked file or a searched GIF. No function keeps state: the answer depends only on
 * the table and the times passed in, so a caller asks again when the clock moves on. The streak
 * rules build on each other, with RestoreDeadline feeding CanRestore, which in turn decides
 * whether a lost streak still counts as active or has ended. For those answers to agree, pass them
 * the same `receivedAt` and `now`.
 */
#include "protocol/inbox/InboxModels.h"

#include <cmath>
#include <limits>

#include "core/content/ObjectId.h"
#include "protocol/RequirePresent.h"

namespace ql {

using fbs::inbox::InAppNotificationRichComponentPosition;
using fbs::inbox::MessageMediaType;

const fbs::item::GameItem& InboxModels::TipItem(const fbs::inbox::Tip& tip) {
    return RequirePresent(tip.item(), "Tip", "Item");
}

const fbs::item::GameItem& InboxModels::TradeChangeItem(const fbs::inbox::TradeChange& change) {
    return RequirePresent(change.item(), "TradeChange", "Item");
}

const fbs::inbox::MessageMedia& InboxModels::ResponseMedia(const fbs::inbox::MessageMediaResponse& response) {
    return RequirePresent(response.media(), "MessageMediaResponse", "Media");
}

int64_t InboxModels::TradeChangeAmount(const fbs::inbox::TradeChange& change) {
    const int64_t amount = TradeChangeItem(change).amount();
    return change.type() == fbs::inbox::TradeChangeType::Remove ? -amount : amount;
}

std::optional<InboxModels::TimePoint> InboxModels::SentAt(const fbs::inbox::Message& message) {
    const auto* id = message.id();
    ObjectId parsed;
    // The null test comes first because string_view() would dereference the id; a missing id and a
    // malformed one then end the same way.
    if (id == nullptr || !ObjectId::TryParse(id->string_view(), parsed))
        return std::nullopt;
    return parsed.CreationTime();
}

bool InboxModels::IsDeleted(const fbs::inbox::Message& message) {
    return message.deleted_at() >= 1;
}

bool InboxModels::IsEdited(const fbs::inbox::Message& message) {
    return message.edit_count() >= 1;
}

const fbs::inbox::InAppNotificationRichComponent* InboxModels::ComponentAt(
    const fbs::inbox::InAppNotification& notification, InAppNotificationRichComponentPosition position) {
    const auto* components = notification.rich_components();
    if (components == nullptr)
        return nullptr;
    // Vector order decides between components that share a position. A missing vector and one
    // without a match both give null, so the caller cannot tell them apart.
    for (const auto* component : *components)
        if (component->position() == position)
            return component;
    return nullptr;
}

uint32_t InboxModels::RoundDuration(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, is caught here and never
    // reaches the cast below.
    if (!(seconds > 0))
        return 0;
    constexpr double kMax = std::numeric_limits<uint32_t>::max();
    // Converting a double beyond the integer's range is undefined, so this bound, which also takes
    // infinity, has to come before the cast.
    if (seconds >= kMax)
        return std::numeric_limits<uint32_t>::max();
    // Independent of the floating-point rounding mode the process runs in.
    const double whole = std::floor(seconds);
    const double fraction = seconds - whole;
    auto rounded = static_cast<uint32_t>(whole);
    // 2.5 stays 2 because 2 is even, 3.5 becomes 4, and 2.6 becomes 3. The increment cannot wrap,
    // since `whole` is at most 4294967294 here.
    if (fraction > 0.5 || (fraction == 0.5 && rounded % 2 == 1))
        ++rounded;
    return rounded;
}

flatbuffers::Offset<fbs::inbox::MessageMediaRequest> InboxModels::WriteMediaRequest(
    flatbuffers::FlatBufferBuilder& builder, const PickedMedia& media) {
    // The 0 after the duration is the URL's place: picked media names none.
    return fbs::inbox::CreateMessageMediaRequest(builder, media.Type, media.Width, media.Height,
                                                 media.SizeInBytes, RoundDuration(media.DurationInSeconds), 0,
                                                 media.ThumbnailSizeInBytes);
}

flatbuffers::Offset<fbs::inbox::MessageMediaRequest> InboxModels::WriteMediaRequest(
    flatbuffers::FlatBufferBuilder& builder, const SearchedGif& gif) {
    // The string has to be finished before the request's table is started, as FlatBuffers does not
    // allow one to be built inside the other.
    const auto url = builder.CreateString(gif.Url.data(), gif.Url.size());
    return fbs::inbox::CreateMessageMediaRequest(builder, MessageMediaType::Gif, gif.Width, gif.Height,
                                                 gif.SizeInBytes, 0, url, 0);
}

std::optional<StreakRules::TimePoint> StreakRules::RestoreDeadline(const fbs::streak::StreakInfo& info,
                                                                   TimePoint receivedAt) {
    const auto* restore = info.restore();
    if (restore == nullptr)
        return std::nullopt;
    // `time_left` counts from the table's arrival. Passing the current time instead would push the
    // deadline forward on every call, and it would never be reached.
    return receivedAt + std::chrono::seconds(restore->time_left());
}

bool StreakRules::CanRestore(const fbs::streak::StreakInfo& info, TimePoint receivedAt, TimePoint now) {
    const auto deadline = RestoreDeadline(info, receivedAt);
    // The comparison is strict: with 60 seconds left on arrival, the offer holds at 59 seconds and
    // is gone at exactly 60.
    return deadline && *deadline > now;
}

bool StreakRules::IsActive(const fbs::streak::StreakInfo& info, TimePoint receivedAt, TimePoint now) {
    if (info.count() < kMinStreakCount)
        return false;
    // A lost streak stays active for as long as it can be restored.
    return info.status() != fbs::streak::StreakStatus::Lost || CanRestore(info, receivedAt, now);
}

bool StreakRules::HasEnded(const fbs::streak::StreakInfo& info, TimePoint receivedAt, TimePoint now) {
    // Not the opposite of IsActive: a started streak with a count of 2 is neither active nor
    // ended.
    return info.status() == fbs::streak::StreakStatus::Lost && !CanRestore(info, receivedAt, now);
}

bool StreakRules::ShowsTemporaryMessage(const fbs::streak::StreakInfo& info,
                                        std::optional<TimePoint> lastSentAt) {
    switch (info.status()) {
        case fbs::streak::StreakStatus::Started:
            return info.count() == kOnARollCount;
        case fbs::streak::StreakStatus::AtRisk: {
            // Compared in whole seconds: any int64 the server sends stays in range.
            if (!lastSentAt)
                return true;
            // Flooring drops the fraction: with a last change at second 100, a message sent at
            // 99.9 counts as 99 and the warning shows, while one sent at 100.4 counts as 100 and
            // hides it.
            const auto sentAt =
                std::chrono::floor<std::chrono::seconds>(lastSentAt->time_since_epoch()).count();
            return sentAt < info.last_update_at();
        }
        default:
            return false;
    }
}

bool StreakRules::AnnouncesNewStreak(const fbs::streak::StreakInfo* before,
                                     const fbs::streak::StreakInfo& after) {
    // Without an earlier state there is no change to see, so a streak that is already unlocked
    // when first loaded is not announced.
    return before != nullptr && before->status() == fbs::streak::StreakStatus::Started &&
           after.status() == fbs::streak::StreakStatus::Unlocked && after.count() == kMinStreakCount;
}

StreakRules::Restore StreakRules::RestoreKind(const fbs::streak::RestoreMetadata& offer) {
    // Free restores are tested first, so an offer that also carries a price is still free while
    // any are left.
    if (offer.free_restores_left() >= 1)
        return Restore::Free;
    return offer.price() != nullptr ? Restore::Paid : Restore::Unavailable;
}

}  // namespace ql
