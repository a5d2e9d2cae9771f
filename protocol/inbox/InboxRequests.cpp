/*
 * Writes inbox requests into the caller's FlatBuffers builder, and works out two values without
 * one: a reaction's id and the next state of a trade. Strings and vectors are finished before the
 * table that refers to them, because FlatBuffers cannot nest them; for the same reason the caller
 * must have no table open in that builder when calling a writer. The conversation updates all pass
 * through Update, so the rule of repeating unchanged settings is kept in one place. Text is copied
 * into the builder, so the views passed in need to live only until the call returns.
 */
#include "protocol/inbox/InboxRequests.h"

#include <cstdio>

#include "base/Exceptions.h"
#include "base/Utf8.h"

namespace ql {

namespace {

using Builder = flatbuffers::FlatBufferBuilder;
using Strings = flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>>;

// Passes the length along because a string_view need not end in a null character.
flatbuffers::Offset<flatbuffers::String> Text(Builder& builder, std::string_view text) {
    return builder.CreateString(text.data(), text.size());
}

flatbuffers::Offset<flatbuffers::String> OptionalText(Builder& builder, const std::optional<std::string_view>& text) {
    // A zero offset leaves the field out of the table. An empty but present text is different: it
    // is written as an empty string.
    return text ? Text(builder, *text) : 0;
}

// Always a vector, empty when there is nothing: the server tells "no change"
// or "nobody" from an empty list, never from an absent one.
Strings Ids(Builder& builder, std::span<const std::string> ids) {
    // The offsets are collected first because every string has to be complete before the vector
    // holding them is started.
    std::vector<flatbuffers::Offset<flatbuffers::String>> offsets;
    offsets.reserve(ids.size());
    for (const auto& id : ids)
        offsets.push_back(Text(builder, id));
    return builder.CreateVector(offsets);
}

// The one writer of the update request: name, mute and pin as they are to
// be, the four member lists always present.
flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> Update(Builder& builder, std::string_view id,
                                                                 std::optional<std::string_view> name, bool mute,
                                                                 int32_t muteMinutes, bool pin,
                                                                 const MemberChanges& changes) {
    const auto conversation = Text(builder, id);
    const auto nameText = OptionalText(builder, name);
    const auto added = Ids(builder, changes.Added);
    const auto removed = Ids(builder, changes.Removed);
    const auto promoted = Ids(builder, changes.Promoted);
    const auto demoted = Ids(builder, changes.Demoted);
    // The generated parameters follow the table's order, not this function's: `mute` stands before
    // the name, and the minutes and `pin` come after the lists. Added, removed, promoted and
    // demoted share one type, so swapping two of them would still compile.
    return inbox_fbs::CreateConversationUpdateRequest(builder, conversation, mute, nameText, added, removed,
                                                      promoted, demoted, muteMinutes, pin);
}

// The view points into `settings`, which must stay alive and unchanged until Update has copied the
// name.
std::optional<std::string_view> NameOf(const ConversationSettings& settings) {
    return settings.Name ? std::optional<std::string_view>(*settings.Name) : std::nullopt;
}

}  // namespace

flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> InboxRequests::Mute(
    Builder& builder, const ConversationSettings& current, std::optional<MuteDuration> duration) {
    // The enumerators' values are the minutes themselves: OneHour gives 60 and a set mute flag,
    // nullopt gives 0 and a cleared one.
    const int32_t minutes = duration ? static_cast<int32_t>(*duration) : 0;
    return Update(builder, current.Id, NameOf(current), minutes > 0, minutes, current.Pinned, {});
}

flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> InboxRequests::Pin(Builder& builder,
                                                                             const ConversationSettings& current,
                                                                             bool pinned) {
    // The settings hold whether the conversation is muted but not for how long, so the flag is
    // repeated and the minutes go as 0. Rename and ChangeMembers do the same.
    return Update(builder, current.Id, NameOf(current), current.Muted, 0, pinned, {});
}

flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> InboxRequests::Rename(
    Builder& builder, const ConversationSettings& current, std::optional<std::string_view> name) {
    // Takes the argument in place of NameOf(current). The old name is not consulted, so nullopt
    // drops it rather than keeping it.
    return Update(builder, current.Id, name, current.Muted, 0, current.Pinned, {});
}

flatbuffers::Offset<inbox_fbs::ConversationUpdateRequest> InboxRequests::ChangeMembers(
    Builder& builder, const ConversationSettings& current, const MemberChanges& changes) {
    return Update(builder, current.Id, NameOf(current), current.Muted, 0, current.Pinned, changes);
}

flatbuffers::Offset<inbox_fbs::FindConversationRequest> InboxRequests::FindByMembers(
    Builder& builder, std::span<const std::string> memberIds) {
    const auto members = Ids(builder, memberIds);
    return inbox_fbs::CreateFindConversationRequest(builder, members);
}

flatbuffers::Offset<inbox_fbs::FindConversationRequest> InboxRequests::FindCrewConversation(
    Builder& builder, std::string_view crewId) {
    // An empty span still yields a vector, where a zero offset would leave the member list out.
    const auto members = Ids(builder, {});
    const auto crew = Text(builder, crewId);
    return inbox_fbs::CreateFindConversationRequest(builder, members, crew);
}

flatbuffers::Offset<inbox_fbs::GetConversationsRequestV2> InboxRequests::ConversationsPage(
    Builder& builder, inbox_fbs::ConversationFilterType filter, std::optional<std::string_view> lastConversationId) {
    const auto last = OptionalText(builder, lastConversationId);
    return inbox_fbs::CreateGetConversationsRequestV2(builder, filter, last);
}

flatbuffers::Offset<inbox_fbs::CreateConversationRequest> InboxRequests::CreateWithText(
    Builder& builder, std::span<const std::string> memberIds, std::string_view text) {
    const auto members = Ids(builder, memberIds);
    const auto content = Text(builder, text);
    return inbox_fbs::CreateCreateConversationRequest(builder, members, fbs::inbox::MessageType::Text, content);
}

flatbuffers::Offset<inbox_fbs::CreateConversationRequest> InboxRequests::CreateForTrade(Builder& builder,
                                                                                       std::string_view partnerId) {
    // Ids reads std::string elements, so the view is copied into a local string and passed as a
    // span of one. The local only has to outlive that call.
    const std::string partner(partnerId);
    const auto members = Ids(builder, std::span(&partner, 1));
    return inbox_fbs::CreateCreateConversationRequest(builder, members, fbs::inbox::MessageType::Trade);
}

flatbuffers::Offset<inbox_fbs::CreateConversationRequest> InboxRequests::CreateForVoiceCall(
    Builder& builder, std::span<const std::string> memberIds) {
    const auto members = Ids(builder, memberIds);
    return inbox_fbs::CreateCreateConversationRequest(builder, members, fbs::inbox::MessageType::VoiceCall);
}

flatbuffers::Offset<inbox_fbs::SendMessageRequest> InboxRequests::SendText(
    Builder& builder, std::string_view conversationId, std::string_view text,
    std::optional<std::string_view> replyToMessageId) {
    const auto conversation = Text(builder, conversationId);
    const auto content = Text(builder, text);
    const auto reply = OptionalText(builder, replyToMessageId);
    // The zeros hold the places of optional fields before the reply. The last three are the room,
    // the world and the media, which the writers below fill; a value put one place off would land
    // in another field.
    return inbox_fbs::CreateSendMessageRequest(builder, conversation, fbs::inbox::MessageType::Text, content, 0, 0,
                                               0, 0, reply);
}

flatbuffers::Offset<inbox_fbs::SendMessageRequest> InboxRequests::InviteToRoom(Builder& builder,
                                                                               std::string_view conversationId,
                                                                               std::string_view roomId) {
    const auto conversation = Text(builder, conversationId);
    // The content is written as an empty string rather than left out; the world invitation and the
    // media message do the same.
    const auto content = Text(builder, std::string_view());
    const auto room = Text(builder, roomId);
    return inbox_fbs::CreateSendMessageRequest(builder, conversation, fbs::inbox::MessageType::RoomInvite, content,
                                               0, room);
}

flatbuffers::Offset<inbox_fbs::SendMessageRequest> InboxRequests::InviteToWorld(
    Builder& builder, std::string_view conversationId, std::string_view worldId,
    std::optional<std::string_view> instanceId) {
    // World "w1" with instance "i7" becomes "w1:i7", and without an instance stays "w1". An
    // instance that is present but empty still adds the colon, giving "w1:".
    std::string address(worldId);
    if (instanceId) {
        address += ':';
        address += *instanceId;
    }
    const auto conversation = Text(builder, conversationId);
    const auto content = Text(builder, std::string_view());
    const auto world = Text(builder, address);
    // Has the same message type as a room invitation; what differs is that the address goes in the
    // world field and the room field stays unset.
    return inbox_fbs::CreateSendMessageRequest(builder, conversation, fbs::inbox::MessageType::RoomInvite, content,
                                               0, 0, world);
}

flatbuffers::Offset<inbox_fbs::SendMessageRequest> InboxRequests::SendMedia(Builder& builder,
                                                                            std::string_view conversationId,
                                                                            std::span<const std::string> mediaIds) {
    const auto conversation = Text(builder, conversationId);
    const auto content = Text(builder, std::string_view());
    const auto media = Ids(builder, mediaIds);
    return inbox_fbs::CreateSendMessageRequest(builder, conversation, fbs::inbox::MessageType::Media, content, 0, 0,
                                               0, media);
}

std::optional<flatbuffers::Offset<inbox_fbs::UpdateMessageRequest>> InboxRequests::Edit(
    Builder& builder, std::string_view messageId, std::string_view currentText, std::string_view editedText) {
    // Only the edited text is trimmed, and the current one is compared as it stands. "hi " against
    // "hi" is therefore no change, while a current text with outer spaces differs from its own
    // trimmed form and is sent. An edit of nothing but white space goes out as empty content
    // unless the current text is empty too.
    const auto edited = base::TrimWhiteSpace(editedText);
    // Compared before anything is written, so an edit without effect leaves the builder as it was.
    if (edited == currentText)
        return std::nullopt;
    const auto message = Text(builder, messageId);
    const auto content = Text(builder, edited);
    return inbox_fbs::CreateUpdateMessageRequest(builder, message, content);
}

flatbuffers::Offset<inbox_fbs::TypingIndicatorEvent> InboxRequests::Typing(Builder& builder,
                                                                           std::string_view conversationId,
                                                                           std::string_view senderName,
                                                                           std::span<const std::string> receiverIds,
                                                                           bool show) {
    const auto conversation = Text(builder, conversationId);
    const auto sender = Text(builder, senderName);
    const auto receivers = Ids(builder, receiverIds);
    return inbox_fbs::CreateTypingIndicatorEvent(builder, conversation, sender, receivers, show);
}

std::string InboxRequests::ReactionId(std::string_view emoji) {
    // Without this check the loop would not run and an empty id would be returned.
    if (emoji.empty())
        throw base::ArgumentException("A reaction needs an emoji.", base::Parameter{"emoji"});
    std::string id;
    // The loop has no step of its own: it relies on NextCodePoint to move `at` past the code point
    // it read.
    for (size_t at = 0; at < emoji.size();) {
        const auto c = base::NextCodePoint(emoji, at);
        if (!c)
            throw base::ArgumentException("The emoji is not UTF-8 text.", base::Parameter{"emoji"});
        // A 32-bit value takes at most 8 hexadecimal digits and a terminator, so the buffer cannot
        // be overrun.
        char hex[12];
        // The digits are not padded to a fixed width: "#" followed by U+20E3 gives "23-20E3", not
        // "0023-20E3".
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(*c));
        if (!id.empty())
            id += '-';
        id += hex;
    }
    return id;
}

flatbuffers::Offset<inbox_fbs::SetTradeOfferRequest> InboxRequests::SetTradeOffer(
    Builder& builder, std::string_view partnerId, std::span<const flatbuffers::Offset<fbs::item::GameItem>> offers) {
    const auto partner = Text(builder, partnerId);
    // Offsets have meaning only inside the builder that made them, so the items must have been
    // written into this same one beforehand.
    const auto items = builder.CreateVector(offers.data(), offers.size());
    return inbox_fbs::CreateSetTradeOfferRequest(builder, partner, items);
}

fbs::inbox::TraderState InboxRequests::NextTraderState(fbs::inbox::TraderState mine,
                                                      fbs::inbox::TraderState partner) {
    using State = fbs::inbox::TraderState;
    // Each step forward needs the partner to be level with the user or one state ahead. The user's
    // own state is looked at first, and an open side may lock whatever the partner has done.
    switch (mine) {
        case State::NONE:
            return State::Locked;
        case State::Locked:
            // With both sides locked the user moves to Accepted. With the partner still at NONE
            // the same action gives NONE, which takes the user's lock back.
            return partner == State::Locked || partner == State::Accepted ? State::Accepted : State::NONE;
        case State::Accepted:
            // A partner who is only locked is a step behind, so the user's acceptance is withdrawn
            // rather than turned into a collection.
            return partner == State::Accepted || partner == State::Collected ? State::Collected : State::NONE;
        // Collected has no state after it, so it falls back to NONE along with any value not named
        // above.
        default:
            return State::NONE;
    }
}

flatbuffers::Offset<inbox_fbs::ExchangeGiftRequest> InboxRequests::ExchangeGifts(Builder& builder,
                                                                                 std::span<const GiftPick> picks) {
    // Groups keep the order of their first pick, so they are found by a
    // linear search rather than kept in a map.
    struct Group {
        // A view into the caller's picks, which outlive the groups.
        std::string_view GiftId;
        std::vector<flatbuffers::Offset<fbs::item::GameItem>> Items;
    };
    std::vector<Group> groups;
    for (const auto& pick : picks) {
        // Picks of gift A, gift B and then A again give two groups: A with its two items in the
        // order picked, then B with one.
        auto it = groups.begin();
        while (it != groups.end() && it->GiftId != pick.GiftId)
            ++it;
        if (it == groups.end())
            it = groups.insert(groups.end(), Group{pick.GiftId, {}});
        it->Items.push_back(pick.Item);
    }
    std::vector<flatbuffers::Offset<inbox_fbs::GiftToExchange>> entries;
    entries.reserve(groups.size());
    for (const auto& group : groups) {
        // Each gift's table is completed before the next one begins, and the vector of entries
        // comes last, once all their offsets are known.
        const auto gift = Text(builder, group.GiftId);
        const auto items = builder.CreateVector(group.Items);
        entries.push_back(inbox_fbs::CreateGiftToExchange(builder, gift, items));
    }
    // With no picks this is still a vector, present and empty.
    const auto gifts = builder.CreateVector(entries);
    return inbox_fbs::CreateExchangeGiftRequest(builder, gifts);
}

flatbuffers::Offset<inbox_fbs::CreateVoiceCallRequest> InboxRequests::CreateVoiceCall(
    Builder& builder, std::string_view conversationId) {
    const auto conversation = Text(builder, conversationId);
    return inbox_fbs::CreateCreateVoiceCallRequest(builder, fbs::inbox::VoiceCallType::Conversation, conversation);
}

flatbuffers::Offset<inbox_fbs::SearchInviteVoiceCallUsersRequest> InboxRequests::SearchCallInvitees(
    Builder& builder, std::string_view callId, std::string_view query) {
    const auto text = Text(builder, query);
    const auto call = Text(builder, callId);
    // The query goes before the call id, the reverse of this function's own parameters. Both are
    // string offsets, so the compiler would not notice a swap.
    return inbox_fbs::CreateSearchInviteVoiceCallUsersRequest(builder, text, call, 0);
}

}  // namespace ql
