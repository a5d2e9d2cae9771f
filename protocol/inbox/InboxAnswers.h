#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/Inbox_generated.h"

namespace ql {

namespace inbox_fbs = fbs::networking::socket::inbox;

// The server member that answers an inbox request: the member of the same
// stem ending in "Response", except that both list requests of the second
// form are answered by the first form's response. The tags of a request and
// its answer part from tag 20 on, so a request waits for this type under its
// own envelope id (Session::SendAsync<Request, InboxAnswer<Request>>).
// TypingIndicatorEvent is sent without waiting and has no answer.
template <class Request>
struct InboxAnswerOf;

template <class Request>
using InboxAnswer = typename InboxAnswerOf<Request>::type;

#define QL_INBOX_ANSWER(Request, Response)            \
    template <>                                       \
    struct InboxAnswerOf<inbox_fbs::Request> {        \
        using type = inbox_fbs::Response;             \
    };
QL_INBOX_ANSWER(ConversationUpdateRequest, ConversationUpdateResponse)
QL_INBOX_ANSWER(GetConversationsRequest, GetConversationsResponse)
QL_INBOX_ANSWER(GetMessagesRequest, GetMessagesResponse)
QL_INBOX_ANSWER(SendMessageRequest, SendMessageResponse)
QL_INBOX_ANSWER(CreateConversationRequest, CreateConversationResponse)
QL_INBOX_ANSWER(DeleteConversationRequest, DeleteConversationResponse)
QL_INBOX_ANSWER(FindConversationRequest, FindConversationResponse)
QL_INBOX_ANSWER(GetConversationRequest, GetConversationResponse)
QL_INBOX_ANSWER(LeaveConversationRequest, LeaveConversationResponse)
QL_INBOX_ANSWER(JoinConversationRequest, JoinConversationResponse)
QL_INBOX_ANSWER(GetTradeRequest, GetTradeResponse)
QL_INBOX_ANSWER(SetTradeOfferRequest, SetTradeOfferResponse)
QL_INBOX_ANSWER(SetTraderStateRequest, SetTraderStateResponse)
QL_INBOX_ANSWER(StartTradeRequest, StartTradeResponse)
QL_INBOX_ANSWER(CancelTradeRequest, CancelTradeResponse)
QL_INBOX_ANSWER(ClearGiftRequest, ClearGiftResponse)
QL_INBOX_ANSWER(GetGiftsRequest, GetGiftsResponse)
QL_INBOX_ANSWER(RedeemGiftRequest, RedeemGiftResponse)
QL_INBOX_ANSWER(GetGiftsRequestV2, GetGiftsResponse)
QL_INBOX_ANSWER(SearchConversationsRequest, SearchConversationsResponse)
QL_INBOX_ANSWER(GetConversationsRequestV2, GetConversationsResponse)
QL_INBOX_ANSWER(MarkAllReadRequest, MarkAllReadResponse)
QL_INBOX_ANSWER(BatchDeleteConversationsRequest, BatchDeleteConversationsResponse)
QL_INBOX_ANSWER(SetPushTokenRequestV2, SetPushTokenResponseV2)
QL_INBOX_ANSWER(DeleteMessageRequest, DeleteMessageResponse)
QL_INBOX_ANSWER(UpdateMessageRequest, UpdateMessageResponse)
QL_INBOX_ANSWER(CreateVoiceCallRequest, CreateVoiceCallResponse)
QL_INBOX_ANSWER(GetVoiceCallRequest, GetVoiceCallResponse)
QL_INBOX_ANSWER(JoinVoiceCallRequest, JoinVoiceCallResponse)
QL_INBOX_ANSWER(LeaveVoiceCallRequest, LeaveVoiceCallResponse)
QL_INBOX_ANSWER(InviteVoiceCallUsersRequest, InviteVoiceCallUsersResponse)
QL_INBOX_ANSWER(SearchInviteVoiceCallUsersRequest, SearchInviteVoiceCallUsersResponse)
QL_INBOX_ANSWER(UpdateVoiceCallMuteStatusRequest, UpdateVoiceCallMuteStatusResponse)
QL_INBOX_ANSWER(PinMessageRequest, PinMessageResponse)
QL_INBOX_ANSWER(GetPinnedMessagesRequest, GetPinnedMessagesResponse)
QL_INBOX_ANSWER(CreateMessageMediaRequest, CreateMessageMediaResponse)
QL_INBOX_ANSWER(RedeemUnclaimedGiftsRequest, RedeemUnclaimedGiftsResponse)
QL_INBOX_ANSWER(SetMessageReactionRequest, SetMessageReactionResponse)
QL_INBOX_ANSWER(GetMessageReactionsRequest, GetMessageReactionsResponse)
QL_INBOX_ANSWER(ExchangeGiftRequest, ExchangeGiftResponse)
QL_INBOX_ANSWER(ProcessQueuedRewardsRequest, ProcessQueuedRewardsResponse)
#undef QL_INBOX_ANSWER

// Answers that mean nothing without one field. The server's table verifies
// without it (readers never check required fields), so each of these throws
// ProtocolException naming table and field, and the request fails as an
// error response would have failed it. Where the field may be absent
// (GetConversationResponse, FindConversationResponse, GetTradeResponse:
// "there is none") the generated getter is read directly.
class InboxAnswers {
public:
    static const fbs::inbox::Conversation& Conversation(const inbox_fbs::CreateConversationResponse& answer);
    static const fbs::inbox::Conversation& Conversation(const inbox_fbs::ConversationUpdateResponse& answer);
    static const fbs::inbox::Message& Message(const inbox_fbs::SendMessageResponse& answer);

    static const fbs::inbox::Trade& Trade(const inbox_fbs::StartTradeResponse& answer);
    static const fbs::inbox::Trade& Trade(const inbox_fbs::SetTradeOfferResponse& answer);
    static const fbs::inbox::Trade& Trade(const inbox_fbs::SetTraderStateResponse& answer);

    static const fbs::inbox::VoiceCall& Call(const inbox_fbs::CreateVoiceCallResponse& answer);
    static const fbs::inbox::VoiceCall& Call(const inbox_fbs::GetVoiceCallResponse& answer);
    static const fbs::inbox::VoiceCall& Call(const inbox_fbs::JoinVoiceCallResponse& answer);
    static const fbs::inbox::VoiceCall& Call(const inbox_fbs::LeaveVoiceCallResponse& answer);
    static const fbs::inbox::VoiceCall& Call(const inbox_fbs::InviteVoiceCallUsersResponse& answer);
    static const fbs::inbox::VoiceCall& Call(const inbox_fbs::UpdateVoiceCallMuteStatusResponse& answer);

    // The entries of a media answer, the n-th for the n-th attachment asked
    // for. An answer with another count is refused, so that no file is ever
    // uploaded to the address made for another; so is an entry without its
    // media record. A GIF asks for one entry and fails with "Failed to create
    // GIF media" on any other count.
    static std::vector<const fbs::inbox::MessageMediaResponse*> MediaEntries(
        const inbox_fbs::CreateMessageMediaResponse& answer, std::size_t asked);
    static const fbs::inbox::MessageMediaResponse& GifMedia(const inbox_fbs::CreateMessageMediaResponse& answer);
};

// Server events whose handling reads a field it cannot do without. Each
// reader hands back the fields, or drops the event with a warning in the log
// (nullopt) when one is missing: an event arrives unasked, so there is no
// request to fail and nothing to raise.
struct NewMessage {
    const fbs::user::User* Sender = nullptr;
    const fbs::inbox::Conversation* Conversation = nullptr;
    bool PreviouslyUnread = false;
};

struct MessageUpdate {
    std::string_view ConversationId;
    const fbs::inbox::Message* Message = nullptr;
};

struct PinUpdate {
    bool Pinned = false;
    std::string_view ConversationId;
    // The message whose pin changed; present whenever the conversation is
    // the open one.
    const fbs::inbox::Message* Message = nullptr;
    // What the pin bar shows after the change: the message just pinned, or
    // the most recent pin left after an unpin; null for an empty bar.
    const fbs::inbox::Message* Shown = nullptr;
};

// The trade's message first, handled as a new message, then the trade,
// which may be absent (an update without a trade).
struct TradeUpdate {
    std::optional<NewMessage> Message;
    const fbs::inbox::Trade* Trade = nullptr;
};

class InboxEvents {
public:
    static std::optional<NewMessage> Read(const inbox_fbs::NewMessageEventV2& event);
    static std::optional<MessageUpdate> Read(const inbox_fbs::MessageUpdatedEvent& event);
    // `openConversationId` is the conversation on screen, if any; only for
    // that one is the message needed.
    static std::optional<PinUpdate> Read(const inbox_fbs::PinnedMessageUpdatedEvent& event,
                                         std::optional<std::string_view> openConversationId);
    static const fbs::inbox::InAppNotification* Read(const inbox_fbs::InAppNotificationEvent& event);
    // A trade update whose message lacks its fields keeps its trade: the
    // message is dropped and logged alone.
    static TradeUpdate Read(const inbox_fbs::TradeUpdateEventV2& event);
};

}  // namespace ql
