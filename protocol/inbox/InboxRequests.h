#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ClientContentExtensions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Inbox_generated.h"

namespace ql {

namespace inbox_fbs = fbs::networking::socket::inbox;

// Finishes `builder` with the inbox service's ClientContent around
// `request`, tagged with the request's member of the client union, and wraps
// the bytes in an Inbox envelope. A table that is no member does not compile.
template <class Request>
ClientRequest WrapInboxRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = inbox_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != inbox_fbs::AnyClientContent::NONE, "not a message of the inbox service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// The mute lengths the conversation menu offers, in minutes; the last mutes
// until the user unmutes.
enum class MuteDuration : int32_t {
    FifteenMinutes = 15,
    OneHour = 60,
    EightHours = 480,
    OneDay = 1440,
    UntilUnmuted = 99999999,
};

// A conversation's name, mute and pin as the client holds them before a
// change. The server takes every update request as the whole new state of
// the three, so each writer repeats those it does not change.
struct ConversationSettings {
    std::string Id;
    std::optional<std::string> Name;
    bool Muted = false;
    bool Pinned = false;
};

// Membership edits of one update; a list left empty goes out empty.
struct MemberChanges {
    std::vector<std::string> Added;
    std::vector<std::string> Removed;
    std::vector<std::string> Promoted;
    std::vector<std::string> Demoted;
};

// One item picked to hand back, with the wrapped gift it came from; the item
// is already written with its own writer.
struct GiftPick {
    std::string GiftId;
    flatbuffers::Offset<fbs::item::GameItem> Item;
};

// The inbox requests whose fields follow rules beyond their tables: each
// writes its strings and vectors, then the request, and returns the
// request's offset in `builder`. Requests without such rules are written
// with their generated Create functions.
class InboxRequests {
public:
    // ---- Conversations ---------------------------------------------------

    // Mutes for `duration`, or unmutes with nullopt (neither Mute nor
    // MuteDuration is then written, both being defaults).
    static flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> Mute(
        flatbuffers::FlatBufferBuilder& builder, const ConversationSettings& current,
        std::optional<MuteDuration> duration);
    static flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> Pin(
        flatbuffers::FlatBufferBuilder& builder, const ConversationSettings& current, bool pinned);
    // Without a name the conversation has none.
    static flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> Rename(
        flatbuffers::FlatBufferBuilder& builder, const ConversationSettings& current,
        std::optional<std::string_view> name);
    static flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> ChangeMembers(
        flatbuffers::FlatBufferBuilder& builder, const ConversationSettings& current, const MemberChanges& changes);

    // The existing conversation of exactly these users.
    static flatbuffers::Offset<inbox_fbs::FindConversationRequest> FindByMembers(
        flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> memberIds);
    // A crew's conversation: the member list is present and empty.
    static flatbuffers::Offset<inbox_fbs::FindConversationRequest> FindCrewConversation(
        flatbuffers::FlatBufferBuilder& builder, std::string_view crewId);

    // One page of the list; the first page has no cursor.
    static flatbuffers::Offset<inbox_fbs::GetConversationsRequestV2> ConversationsPage(
        flatbuffers::FlatBufferBuilder& builder, inbox_fbs::ConversationFilterType filter,
        std::optional<std::string_view> lastConversationId);

    static flatbuffers::Offset<inbox_fbs::CreateConversationRequest> CreateWithText(
        flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> memberIds, std::string_view text);
    // The conversation a trade with someone never met starts in.
    static flatbuffers::Offset<inbox_fbs::CreateConversationRequest> CreateForTrade(
        flatbuffers::FlatBufferBuilder& builder, std::string_view partnerId);
    static flatbuffers::Offset<inbox_fbs::CreateConversationRequest> CreateForVoiceCall(
        flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> memberIds);

    // ---- Messages --------------------------------------------------------

    static flatbuffers::Offset<inbox_fbs::SendMessageRequest> SendText(
        flatbuffers::FlatBufferBuilder& builder, std::string_view conversationId, std::string_view text,
        std::optional<std::string_view> replyToMessageId);
    // An invitation to the 2D room the user is in.
    static flatbuffers::Offset<inbox_fbs::SendMessageRequest> InviteToRoom(
        flatbuffers::FlatBufferBuilder& builder, std::string_view conversationId, std::string_view roomId);
    // An invitation to the 3D world the user is in: "world" or
    // "world:instance".
    static flatbuffers::Offset<inbox_fbs::SendMessageRequest> InviteToWorld(
        flatbuffers::FlatBufferBuilder& builder, std::string_view conversationId, std::string_view worldId,
        std::optional<std::string_view> instanceId);
    // The attachments' ids in the order of the attachments.
    static flatbuffers::Offset<inbox_fbs::SendMessageRequest> SendMedia(
        flatbuffers::FlatBufferBuilder& builder, std::string_view conversationId,
        std::span<const std::string> mediaIds);

    // The edit with white space trimmed from both ends; nullopt, and nothing
    // written, when that equals the message's current text.
    static std::optional<flatbuffers::Offset<inbox_fbs::UpdateMessageRequest>> Edit(
        flatbuffers::FlatBufferBuilder& builder, std::string_view messageId, std::string_view currentText,
        std::string_view editedText);

    // Every field written, the receivers an empty list when there are none.
    static flatbuffers::Offset<inbox_fbs::TypingIndicatorEvent> Typing(
        flatbuffers::FlatBufferBuilder& builder, std::string_view conversationId, std::string_view senderName,
        std::span<const std::string> receiverIds, bool show);

    // The reaction's id on the wire: the emoji's code points in upper-case
    // hexadecimal joined by "-" ("1F44F", "2764-FE0F"). Throws
    // ArgumentException for an empty text or one that is not UTF-8.
    static std::string ReactionId(std::string_view emoji);

    // ---- Trades, gifts and calls -----------------------------------------

    // The whole offer after the change; nothing left is a present, empty
    // vector, which the server reads as "offer nothing".
    static flatbuffers::Offset<inbox_fbs::SetTradeOfferRequest> SetTradeOffer(
        flatbuffers::FlatBufferBuilder& builder, std::string_view partnerId,
        std::span<const flatbuffers::Offset<fbs::item::GameItem>> offers);

    // The state the trade's action asks for, from the user's own side and
    // the partner's: lock an open side, accept once both are locked (or the
    // partner accepted), collect once both accepted (or the partner
    // collected); any other pair steps back to NONE.
    static fbs::inbox::TraderState NextTraderState(fbs::inbox::TraderState mine, fbs::inbox::TraderState partner);

    // One entry per wrapped gift, in the order its first item was picked.
    static flatbuffers::Offset<inbox_fbs::ExchangeGiftRequest> ExchangeGifts(
        flatbuffers::FlatBufferBuilder& builder, std::span<const GiftPick> picks);

    // A call in a conversation, the only kind: the type stays unwritten.
    static flatbuffers::Offset<inbox_fbs::CreateVoiceCallRequest> CreateVoiceCall(
        flatbuffers::FlatBufferBuilder& builder, std::string_view conversationId);

    // Always page 0; no query is an empty one.
    static flatbuffers::Offset<inbox_fbs::SearchInviteVoiceCallUsersRequest> SearchCallInvitees(
        flatbuffers::FlatBufferBuilder& builder, std::string_view callId, std::string_view query);
};

}  // namespace ql
