/*
 * Reads the inbox service's answers and events and makes sure the fields their handlers depend on
 * are there. The two sides differ in how they fail: InboxAnswers lets ProtocolException reach the
 * caller that made the request, while InboxEvents catches it, logs a warning and returns an empty
 * result. Tables are not copied: the references, pointers and string views handed out point into
 * the received buffer, which must outlive them.
 */
#include "protocol/inbox/InboxAnswers.h"

#include <string>

#include "core/Log.h"
#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"
#include "protocol/inbox/InboxModels.h"

namespace ql {

namespace {

// `event` is a fragment of the log sentence, as in "Dropped an inbox pin update: ", followed by
// the exception's message.
void LogDropped(const char* event, const ProtocolException& e) {
    Log::Warning(std::string("Dropped an inbox ") + event + ": " + e.Message());
}

// A missing string and an empty one look the same afterwards, so code that must tell them apart
// has to test the pointer itself.
std::string_view View(const flatbuffers::String* text) {
    return text ? text->string_view() : std::string_view();
}

}  // namespace

// This and the overloads below differ only in the getter and the two names. The names are plain
// text that ends up in the exception, so the compiler does not notice one that no longer matches
// its table.
const fbs::inbox::Conversation& InboxAnswers::Conversation(const inbox_fbs::CreateConversationResponse& answer) {
    return RequirePresent(answer.conversation(), "CreateConversationResponse", "Conversation");
}

const fbs::inbox::Conversation& InboxAnswers::Conversation(const inbox_fbs::ConversationUpdateResponse& answer) {
    return RequirePresent(answer.conversation(), "ConversationUpdateResponse", "Conversation");
}

const fbs::inbox::Message& InboxAnswers::Message(const inbox_fbs::SendMessageResponse& answer) {
    return RequirePresent(answer.message(), "SendMessageResponse", "Message");
}

const fbs::inbox::Trade& InboxAnswers::Trade(const inbox_fbs::StartTradeResponse& answer) {
    return RequirePresent(answer.trade(), "StartTradeResponse", "Trade");
}

const fbs::inbox::Trade& InboxAnswers::Trade(const inbox_fbs::SetTradeOfferResponse& answer) {
    return RequirePresent(answer.trade(), "SetTradeOfferResponse", "Trade");
}

const fbs::inbox::Trade& InboxAnswers::Trade(const inbox_fbs::SetTraderStateResponse& answer) {
    return RequirePresent(answer.trade(), "SetTraderStateResponse", "Trade");
}

const fbs::inbox::VoiceCall& InboxAnswers::Call(const inbox_fbs::CreateVoiceCallResponse& answer) {
    return RequirePresent(answer.call(), "CreateVoiceCallResponse", "Call");
}

const fbs::inbox::VoiceCall& InboxAnswers::Call(const inbox_fbs::GetVoiceCallResponse& answer) {
    return RequirePresent(answer.call(), "GetVoiceCallResponse", "Call");
}

const fbs::inbox::VoiceCall& InboxAnswers::Call(const inbox_fbs::JoinVoiceCallResponse& answer) {
    return RequirePresent(answer.call(), "JoinVoiceCallResponse", "Call");
}

const fbs::inbox::VoiceCall& InboxAnswers::Call(const inbox_fbs::LeaveVoiceCallResponse& answer) {
    return RequirePresent(answer.call(), "LeaveVoiceCallResponse", "Call");
}

const fbs::inbox::VoiceCall& InboxAnswers::Call(const inbox_fbs::InviteVoiceCallUsersResponse& answer) {
    return RequirePresent(answer.call(), "InviteVoiceCallUsersResponse", "Call");
}

const fbs::inbox::VoiceCall& InboxAnswers::Call(const inbox_fbs::UpdateVoiceCallMuteStatusResponse& answer) {
    return RequirePresent(answer.call(), "UpdateVoiceCallMuteStatusResponse", "Call");
}

// Entries are matched to attachments by position alone, so a differing count leaves no way to tell
// which belongs to which. Three attachments answered by two entries throw.
std::vector<const fbs::inbox::MessageMediaResponse*> InboxAnswers::MediaEntries(
    const inbox_fbs::CreateMessageMediaResponse& answer, std::size_t asked) {
    const auto* responses = answer.responses();
    // A missing vector counts as 0 entries. With `asked` 0 it therefore passes, and the loop below
    // never touches the null pointer.
    const std::size_t count = responses ? responses->size() : 0;
    if (count != asked) {
        throw ProtocolException("CreateMessageMediaResponse has " + std::to_string(count) + " entries for " +
                                std::to_string(asked) + " attachments.");
    }
    std::vector<const fbs::inbox::MessageMediaResponse*> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* entry = responses->Get(static_cast<flatbuffers::uoffset_t>(i));
        // Called only for its check, which throws when the media record is missing; the result is
        // not needed. One bad entry fails the whole answer, so the caller never gets a partial
        // list.
        InboxModels::ResponseMedia(*entry);
        entries.push_back(entry);
    }
    return entries;
}

const fbs::inbox::MessageMediaResponse& InboxAnswers::GifMedia(const inbox_fbs::CreateMessageMediaResponse& answer) {
    const auto* responses = answer.responses();
    // A missing vector, an empty one and one with several entries all give the same message. The
    // null test has to come first.
    if (!responses || responses->size() != 1)
        throw ProtocolException("Failed to create GIF media");
    const auto* entry = responses->Get(0);
    InboxModels::ResponseMedia(*entry);
    return *entry;
}

std::optional<NewMessage> InboxEvents::Read(const inbox_fbs::NewMessageEventV2& event) {
    try {
        NewMessage message;
        // Checked in order, so when both fields are missing the log names only the sender.
        message.Sender = &RequirePresent(event.sender(), "NewMessageEventV2", "Sender");
        message.Conversation = &RequirePresent(event.conversation(), "NewMessageEventV2", "Conversation");
        message.PreviouslyUnread = event.previously_unread();
        return message;
    } catch (const ProtocolException& e) {
        LogDropped("new message", e);
        return std::nullopt;
    }
}

std::optional<MessageUpdate> InboxEvents::Read(const inbox_fbs::MessageUpdatedEvent& event) {
    try {
        const auto& message = RequirePresent(event.message(), "MessageUpdatedEvent", "Message");
        // The conversation id is not required: without it the update is still delivered, with an
        // empty ConversationId. Only a missing message drops the event.
        return MessageUpdate{View(event.conversation_id()), &message};
    } catch (const ProtocolException& e) {
        LogDropped("message update", e);
        return std::nullopt;
    }
}

std::optional<PinUpdate> InboxEvents::Read(const inbox_fbs::PinnedMessageUpdatedEvent& event,
                                           std::optional<std::string_view> openConversationId) {
    PinUpdate update;
    update.Pinned = event.pinned();
    update.ConversationId = View(event.conversation_id());
    update.Message = event.message();
    // The raw id is tested as well because View turns a missing id into an empty one, which would
    // otherwise equal an empty open id.
    if (openConversationId && event.conversation_id() && *openConversationId == update.ConversationId) {
        try {
            // The message is already stored above; this call is there only to throw when it is
            // null. For a conversation that is not open, a null message is let through.
            RequirePresent(event.message(), "PinnedMessageUpdatedEvent", "Message");
        } catch (const ProtocolException& e) {
            LogDropped("pin update", e);
            return std::nullopt;
        }
    }
    // Pinning A shows A. Unpinning A shows B if the event names B as the latest pin left, and null
    // if it names none. Shown can also be null after a pin, when the conversation is not the open
    // one.
    update.Shown = update.Pinned ? update.Message : event.updated_most_recently_pinned_message();
    return update;
}

// Returns a pointer rather than an optional, so a dropped notification is nullptr.
const fbs::inbox::InAppNotification* InboxEvents::Read(const inbox_fbs::InAppNotificationEvent& event) {
    try {
        return &RequirePresent(event.notification(), "InAppNotificationEvent", "Notification");
    } catch (const ProtocolException& e) {
        LogDropped("notification", e);
        return nullptr;
    }
}

TradeUpdate InboxEvents::Read(const inbox_fbs::TradeUpdateEventV2& event) {
    TradeUpdate update;
    // The inner Read catches its own exception, so a bad message cannot stop the trade from being
    // read. Message is nullopt both when the event has no message and when it was dropped; only
    // the log tells the two apart.
    if (const auto* message = event.message_event())
        update.Message = Read(*message);
    update.Trade = event.trade();
    return update;
}

}  // namespace ql
