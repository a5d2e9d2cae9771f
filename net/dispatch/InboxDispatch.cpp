/*
 * Ties the inbox union of FlatBuffers messages to the function that opens its payloads, as one
 * compile-time constant. Open hands raw bytes to OpenContent with the inbox envelope as the type,
 * and ServiceOf combines Open's address with the union's enum, its traits and the listed message
 * types. The result is fixed at compile time, so no set-up call has to run first.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Inbox_generated.h"

namespace ql::detail {

namespace inbox = fbs::networking::socket::inbox;

namespace {

// The unnamed namespace is needed: the other services define an Open with this same signature in
// ql::detail, and with external linkage they would clash at link time.
OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<inbox::ServerContent>(data, size, "An inbox message");
}

}  // namespace

// constinit refuses an initializer that needs run-time code, so other static initializers can use
// this constant whatever order they run in.
constinit const ServiceDispatch kInboxDispatch = ServiceOf<
    inbox::AnyServerContent, inbox::AnyServerContentTraits, inbox::ConversationUpdateResponse,
    inbox::GetConversationsResponse, inbox::GetMessagesResponse, inbox::SendMessageResponse,
    inbox::CreateConversationResponse, inbox::DeleteConversationResponse, inbox::FindConversationResponse,
    inbox::GetConversationResponse, inbox::LeaveConversationResponse, inbox::TypingIndicatorEvent,
    inbox::JoinConversationResponse, inbox::GetTradeResponse, inbox::SetTradeOfferResponse,
    inbox::SetTraderStateResponse, inbox::StartTradeResponse, inbox::CancelTradeResponse,
    inbox::ClearGiftResponse, inbox::GetGiftsResponse, inbox::RedeemGiftResponse, inbox::GiftsExpiringEvent,
    inbox::NewGiftsEvent, inbox::SearchConversationsResponse, inbox::MarkAllReadResponse,
    inbox::BatchDeleteConversationsResponse, inbox::NewMessageEventV2, inbox::TradeUpdateEventV2,
    inbox::SetPushTokenResponseV2, inbox::DeleteMessageResponse, inbox::UpdateMessageResponse,
    inbox::MessageUpdatedEvent, inbox::CreateVoiceCallResponse, inbox::GetVoiceCallResponse,
    inbox::JoinVoiceCallResponse, inbox::LeaveVoiceCallResponse, inbox::VoiceCallInvitedEvent,
    inbox::VoiceCallUpdatedEvent, inbox::InviteVoiceCallUsersResponse,
    inbox::SearchInviteVoiceCallUsersResponse, inbox::UpdateVoiceCallMuteStatusResponse,
    inbox::PinMessageResponse, inbox::GetPinnedMessagesResponse, inbox::PinnedMessageUpdatedEvent,
    inbox::CreateMessageMediaResponse, inbox::RedeemUnclaimedGiftsResponse, inbox::SetMessageReactionResponse,
    inbox::GetMessageReactionsResponse, inbox::InAppNotificationEvent, inbox::ExchangeGiftResponse,
    inbox::ConversationStreakUpdatedEvent, inbox::ProcessQueuedRewardsResponse>(&Open);

}  // namespace ql::detail
