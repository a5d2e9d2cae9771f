/*
 * Checks how inbox messages are built, matched to their answers and read back. The union tests pin
 * tag numbers and the compile-time link from a request type to the answer type it waits for. The
 * request tests run a table of closures: each writes a request into a builder, has it wrapped for
 * the socket, and compares the JSON that flatc decodes from the inner bytes with the expected
 * fields. The reading tests open stored server messages and pass them to the answer and event
 * readers. A missing field makes an answer throw, whereas an event is dropped with a warning,
 * which the fixture collects from the global log.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "core/Log.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/inbox/InboxAnswers.h"
#include "protocol/inbox/InboxRequests.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
using Filter = inbox_fbs::ConversationFilterType;

// Tags are what goes on the wire, so a member inserted or moved in either union would make both
// ends read other tables under the old numbers. The counts include NONE at 0, hence 43 names for
// client tags 1 to 42 and 51 for server tags 1 to 50.
TEST(InboxServiceUnionTest, ClientTagsRun1To42AndServerTags1To50WithoutGaps) {
    const auto client = test::UnionMembers(&inbox_fbs::EnumNameAnyClientContent);
    const auto server = test::UnionMembers(&inbox_fbs::EnumNameAnyServerContent);
    ASSERT_EQ(client.size(), 43u);
    ASSERT_EQ(server.size(), 51u);
    EXPECT_EQ(client.at(0), "NONE");
    EXPECT_EQ(server.at(0), "NONE");
    // With 43 distinct tags starting at 0, a highest tag of 42 leaves no room for a gap; the same
    // holds for 51 names and tag 50.
    EXPECT_EQ(client.rbegin()->first, 42);
    EXPECT_EQ(server.rbegin()->first, 50);
    // Rows where the two directions part, and the one member in both.
    const std::tuple<int, const char*, int, const char*> rows[] = {
        {1, "ConversationUpdateRequest", 1, "ConversationUpdateResponse"},
        {10, "TypingIndicatorEvent", 10, "TypingIndicatorEvent"},
        {19, "RedeemGiftRequest", 19, "RedeemGiftResponse"},
        {20, "GetGiftsRequestV2", 20, "GiftsExpiringEvent"},
        {21, "SearchConversationsRequest", 21, "NewGiftsEvent"},
        {25, "SetPushTokenRequestV2", 25, "NewMessageEventV2"},
        {35, "PinMessageRequest", 40, "PinMessageResponse"},
        {41, "ExchangeGiftRequest", 48, "ExchangeGiftResponse"},
        {42, "ProcessQueuedRewardsRequest", 50, "ProcessQueuedRewardsResponse"},
    };
    // A pair need not share a tag: PinMessageRequest is 35 while its response is 40. So an
    // answer's tag can't be computed from the request's and has to come from the type mapping
    // tested below.
    for (const auto& [clientTag, clientName, serverTag, serverName] : rows) {
        EXPECT_EQ(client.at(clientTag), clientName);
        EXPECT_EQ(server.at(serverTag), serverName);
    }
}

// Asserts nothing itself: it records the union name of the request and of the answer type that
// InboxAnswer gives for it. Both tags are compile-time constants. The generated traits yield NONE
// for a type outside the union, so a wrong mapping shows up as a wrong name when the pairs are
// compared.
template <class Request>
void ExpectAnswer(std::map<std::string, std::string>& pairs) {
    const auto request = inbox_fbs::AnyClientContentTraits<Request>::enum_value;
    const auto answer = inbox_fbs::AnyServerContentTraits<InboxAnswer<Request>>::enum_value;
    pairs[inbox_fbs::EnumNameAnyClientContent(request)] = inbox_fbs::EnumNameAnyServerContent(answer);
}

// The fold calls ExpectAnswer once per listed type and fills one map, for example
// "PinMessageRequest" to "PinMessageResponse". Being keyed by name, the map swallows a type listed
// twice, which then shows as a count that is too low.
template <class... Requests>
std::map<std::string, std::string> AnswerPairs() {
    std::map<std::string, std::string> pairs;
    (ExpectAnswer<Requests>(pairs), ...);
    return pairs;
}

// Every request of the union waits for the member with "Response" in place
// of "Request", save the two
// second-form list requests, which the first form's response answers.
TEST(InboxServiceUnionTest, EveryRequestWaitsForItsStemsResponse) {
    using namespace inbox_fbs;
    // The list is kept by hand. Its 41 requests and the typing event make up the 42 client tags,
    // so a new request in the union has to be added here and counted below.
    const auto pairs = AnswerPairs<
        ConversationUpdateRequest, GetConversationsRequest, GetMessagesRequest, SendMessageRequest,
        CreateConversationRequest, DeleteConversationRequest, FindConversationRequest, GetConversationRequest,
        LeaveConversationRequest, JoinConversationRequest, GetTradeRequest, SetTradeOfferRequest,
        SetTraderStateRequest, StartTradeRequest, CancelTradeRequest, ClearGiftRequest, GetGiftsRequest,
        RedeemGiftRequest, GetGiftsRequestV2, SearchConversationsRequest, GetConversationsRequestV2,
        MarkAllReadRequest, BatchDeleteConversationsRequest, SetPushTokenRequestV2, DeleteMessageRequest,
        UpdateMessageRequest, CreateVoiceCallRequest, GetVoiceCallRequest, JoinVoiceCallRequest,
        LeaveVoiceCallRequest, InviteVoiceCallUsersRequest, SearchInviteVoiceCallUsersRequest,
        UpdateVoiceCallMuteStatusRequest, PinMessageRequest, GetPinnedMessagesRequest, CreateMessageMediaRequest,
        RedeemUnclaimedGiftsRequest, SetMessageReactionRequest, GetMessageReactionsRequest, ExchangeGiftRequest,
        ProcessQueuedRewardsRequest>();
    // All but the typing event, which is one-way.
    ASSERT_EQ(pairs.size(), 41u);
    EXPECT_EQ(pairs.count("TypingIndicatorEvent"), 0u);
    for (const auto& [request, answer] : pairs) {
        std::string expected = request;
        // Only the seven letters of "Request" are swapped and a suffix stays:
        // "SetPushTokenRequestV2" becomes "SetPushTokenResponseV2". A name without "Request" would
        // make replace throw, because find then returns npos.
        expected.replace(expected.find("Request"), 7, "Response");
        // The general rule would give "GetConversationsResponseV2" here, so the expected name is
        // replaced as a whole; the gift list below is treated alike.
        if (request == "GetConversationsRequestV2")
            expected = "GetConversationsResponse";
        if (request == "GetGiftsRequestV2")
            expected = "GetGiftsResponse";
        EXPECT_EQ(answer, expected) << request;
    }
}

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The offset only has meaning inside this builder, so the content must be written before the
    // builder is moved into the wrapper, and the builder must not be used afterwards.
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = write(*builder);
    const ClientRequest request = WrapInboxRequest(std::move(builder), offset);
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Inbox);
    // There are two layers to undo: the payload is a verified ClientMessage, whose own payload
    // field is a byte vector holding the ClientContent buffer. Only those inner bytes go to flatc.
    // The service type is checked on both the request and the message, since each carries it.
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::Inbox);
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Inbox",
                                 "fbs.networking.socket.inbox.ClientContent");
}

// Hides the request type behind a plain function returning Json, so that rows for different
// requests fit in one table. Nothing is built until the function is called. The writer is copied
// into the closure, but what the writer itself captured by reference must still be alive when the
// table is run.
template <class Request>
std::function<Json()> Case(std::function<flatbuffers::Offset<Request>(B&)> write) {
    return [write] { return Written<Request>(write); };
}

// The shape flatc prints for a union: the member's name in a field of its own next to the content
// table.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// The four member lists as an update without member changes carries them.
Json Unchanged(Json fields) {
    // An empty vector that was written is printed as [], while a field left out isn't printed at
    // all, so these lists must be expected even when they hold nothing. Lists the case already
    // gives are kept: the "members" case brings added and demoted ids and gets only the other two
    // filled in.
    for (const char* list : {"added_member_ids", "removed_member_ids", "promoted_admin_ids", "demoted_member_ids"}) {
        if (!fields.contains(list))
            fields[list] = Json::array();
    }
    return fields;
}

// An update states name, mute and pin together, so changing one means sending the other two as
// they stand; a builder that forgot one would reset it. FlatBuffers leaves out a scalar equal to
// its default, which is why an expected false appears as a missing field rather than as false.
TEST(InboxRequestTest, ConversationUpdatesCarryNameMuteAndPinAsTheyAreToBe) {
    using R = InboxRequests;
    using Update = inbox_fbs::ConversationUpdateRequest;
    // The two settings are opposites: the first has a name and a pin but no mute, the second only
    // a mute. A value that is dropped or swapped with another therefore changes the decoded JSON
    // in at least one case.
    const ConversationSettings named{"c-1", "Pals", false, true};
    const ConversationSettings muted{"c-1", std::nullopt, true, false};
    MemberChanges changes;
    changes.Added = {"u-3", "u-4"};
    changes.Demoted = {"u-2"};

    // Durations are sent in minutes, so 8 hours is 480 and a day 1440, and muting without end is a
    // very large number, not a missing field. Unmuting passes no duration and loses both mute
    // fields. Pinning a muted conversation sends the mute without a duration.
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"15 minutes", Case<Update>([&](B& b) { return R::Mute(b, named, MuteDuration::FifteenMinutes); }),
         Unchanged({{"conversation_id", "c-1"}, {"name", "Pals"}, {"mute", true}, {"mute_duration", 15},
                    {"pin", true}})},
        {"an hour", Case<Update>([&](B& b) { return R::Mute(b, named, MuteDuration::OneHour); }),
         Unchanged({{"conversation_id", "c-1"}, {"name", "Pals"}, {"mute", true}, {"mute_duration", 60},
                    {"pin", true}})},
        {"8 hours", Case<Update>([&](B& b) { return R::Mute(b, named, MuteDuration::EightHours); }),
         Unchanged({{"conversation_id", "c-1"}, {"name", "Pals"}, {"mute", true}, {"mute_duration", 480},
                    {"pin", true}})},
        {"a day", Case<Update>([&](B& b) { return R::Mute(b, named, MuteDuration::OneDay); }),
         Unchanged({{"conversation_id", "c-1"}, {"name", "Pals"}, {"mute", true}, {"mute_duration", 1440},
                    {"pin", true}})},
        {"without end", Case<Update>([&](B& b) { return R::Mute(b, named, MuteDuration::UntilUnmuted); }),
         Unchanged({{"conversation_id", "c-1"}, {"name", "Pals"}, {"mute", true}, {"mute_duration", 99999999},
                    {"pin", true}})},
        // Both defaults, so neither field is on the wire.
        {"unmute", Case<Update>([&](B& b) { return R::Mute(b, muted, std::nullopt); }),
         Unchanged({{"conversation_id", "c-1"}})},
        {"pin keeps the mute, no duration",
         Case<Update>([&](B& b) { return R::Pin(b, muted, true); }),
         Unchanged({{"conversation_id", "c-1"}, {"mute", true}, {"pin", true}})},
        {"unpin keeps the name", Case<Update>([&](B& b) { return R::Pin(b, named, false); }),
         Unchanged({{"conversation_id", "c-1"}, {"name", "Pals"}})},
        {"rename", Case<Update>([&](B& b) { return R::Rename(b, muted, "Crew night"); }),
         Unchanged({{"conversation_id", "c-1"}, {"name", "Crew night"}, {"mute", true}})},
        {"name removed", Case<Update>([&](B& b) { return R::Rename(b, named, std::nullopt); }),
         Unchanged({{"conversation_id", "c-1"}, {"pin", true}})},
        {"members", Case<Update>([&](B& b) { return R::ChangeMembers(b, muted, changes); }),
         Unchanged({{"conversation_id", "c-1"}, {"mute", true}, {"added_member_ids", {"u-3", "u-4"}},
                    {"demoted_member_ids", {"u-2"}}})},
    };
    // The requests are built here, one at a time. Json compares objects by key, so the order of
    // fields in the expected values doesn't matter, while the order inside arrays does.
    for (const auto& [name, write, content] : cases)
        EXPECT_EQ(write(), Member("ConversationUpdateRequest", content)) << name;
}

// Covers which fields tell the variants of one request apart. A crew lookup still writes an empty
// member list beside the crew id, and a member lookup has no crew id. The first page of joined
// conversations decodes to an empty object because the filter is the default and there is no last
// id; the next page names the conversation to go on from. Creation takes either a text or a
// message type, the text form leaving the default type unwritten.
TEST(InboxRequestTest, ConversationLookupsListsAndCreation) {
    using R = InboxRequests;
    // The closures below hold this by reference and run in the loop at the end, so it has to
    // outlive the table.
    const std::vector<std::string> members = {"u-1", "u-2"};
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"crew conversation",
         Case<inbox_fbs::FindConversationRequest>([](B& b) { return R::FindCrewConversation(b, "crew-9"); }),
         Member("FindConversationRequest", {{"member_ids", Json::array()}, {"crew_id", "crew-9"}})},
        {"by members",
         Case<inbox_fbs::FindConversationRequest>([&](B& b) { return R::FindByMembers(b, members); }),
         Member("FindConversationRequest", {{"member_ids", {"u-1", "u-2"}}})},
        {"first page",
         Case<inbox_fbs::GetConversationsRequestV2>(
             [](B& b) { return R::ConversationsPage(b, Filter::AllJoined, std::nullopt); }),
         Member("GetConversationsRequestV2", Json::object())},
        {"next page of requests",
         Case<inbox_fbs::GetConversationsRequestV2>(
             [](B& b) { return R::ConversationsPage(b, Filter::Unjoined, "c-20"); }),
         Member("GetConversationsRequestV2", {{"type", "Unjoined"}, {"last_conversation_id", "c-20"}})},
        {"with a text",
         Case<inbox_fbs::CreateConversationRequest>([&](B& b) { return R::CreateWithText(b, members, "hey"); }),
         Member("CreateConversationRequest", {{"member_ids", {"u-1", "u-2"}}, {"message_content", "hey"}})},
        {"for a trade",
         Case<inbox_fbs::CreateConversationRequest>([](B& b) { return R::CreateForTrade(b, "u-2"); }),
         Member("CreateConversationRequest", {{"member_ids", {"u-2"}}, {"message_type", "Trade"}})},
        {"for a group call",
         Case<inbox_fbs::CreateConversationRequest>([&](B& b) { return R::CreateForVoiceCall(b, members); }),
         Member("CreateConversationRequest", {{"member_ids", {"u-1", "u-2"}}, {"message_type", "VoiceCall"}})},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

// Invites and media have no text, yet send message_content as an empty string, because the field
// is required and leaving it out fails the build. A plain text has no message_type since that is
// the default. An instance is joined to its world with a colon, "w-1" and "i-7" giving "w-1:i-7".
// Typing that stops shows as a missing "show", false being the default.
TEST(InboxRequestTest, MessagesAlwaysCarryTheirContentAndOnlyTheirOwnFields) {
    using R = InboxRequests;
    using Send = inbox_fbs::SendMessageRequest;
    // Deliberately not in ascending order, so that sorting the ids would be noticed. The typing
    // case reuses them as receiver ids.
    const std::vector<std::string> media = {"m-2", "m-1"};
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"text", Case<Send>([](B& b) { return R::SendText(b, "c-1", "hi", std::nullopt); }),
         Member("SendMessageRequest", {{"conversation_id", "c-1"}, {"message_content", "hi"}})},
        {"wave", Case<Send>([](B& b) { return R::SendText(b, "c-1", "\xF0\x9F\x91\x8B", std::nullopt); }),
         Member("SendMessageRequest", {{"conversation_id", "c-1"}, {"message_content", "\xF0\x9F\x91\x8B"}})},
        {"reply", Case<Send>([](B& b) { return R::SendText(b, "c-1", "yes", "msg-4"); }),
         Member("SendMessageRequest",
                {{"conversation_id", "c-1"}, {"message_content", "yes"}, {"reply_to_message_id", "msg-4"}})},
        {"room invite", Case<Send>([](B& b) { return R::InviteToRoom(b, "c-1", "room-5"); }),
         Member("SendMessageRequest", {{"conversation_id", "c-1"}, {"message_type", "RoomInvite"},
                                       {"message_content", ""}, {"room_id", "room-5"}})},
        {"world invite", Case<Send>([](B& b) { return R::InviteToWorld(b, "c-1", "w-1", std::nullopt); }),
         Member("SendMessageRequest", {{"conversation_id", "c-1"}, {"message_type", "RoomInvite"},
                                       {"message_content", ""}, {"world_id", "w-1"}})},
        {"world instance invite", Case<Send>([](B& b) { return R::InviteToWorld(b, "c-1", "w-1", "i-7"); }),
         Member("SendMessageRequest", {{"conversation_id", "c-1"}, {"message_type", "RoomInvite"},
                                       {"message_content", ""}, {"world_id", "w-1:i-7"}})},
        {"media in the attachments' order", Case<Send>([&](B& b) { return R::SendMedia(b, "c-1", media); }),
         Member("SendMessageRequest", {{"conversation_id", "c-1"}, {"message_type", "Media"},
                                       {"message_content", ""}, {"media_ids", {"m-2", "m-1"}}})},
        {"typing stops, nobody else there",
         Case<inbox_fbs::TypingIndicatorEvent>([](B& b) { return R::Typing(b, "c-1", "ann", {}, false); }),
         Member("TypingIndicatorEvent",
                {{"conversation_id", "c-1"}, {"sender_name", "ann"}, {"receiver_ids", Json::array()}})},
        {"typing starts",
         Case<inbox_fbs::TypingIndicatorEvent>(
             [&](B& b) { return R::Typing(b, "c-1", "ann", media, true); }),
         Member("TypingIndicatorEvent", {{"conversation_id", "c-1"}, {"sender_name", "ann"},
                                         {"receiver_ids", {"m-2", "m-1"}}, {"show", true}})},
        {"edit, trimmed",
         Case<inbox_fbs::UpdateMessageRequest>(
             [](B& b) { return *R::Edit(b, "msg-1", "old", " \t new text\n"); }),
         Member("UpdateMessageRequest", {{"message_id", "msg-1"}, {"message_content", "new text"}})},
    };
    // The edit case dereferences the optional that Edit returns, which is only valid because "new
    // text" differs from "old" after trimming.
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

// Empty values that carry meaning must reach the wire: an offer with its last item taken out is an
// empty list, and a search with nothing typed is an empty query, not a missing field.
TEST(InboxRequestTest, TradesGiftsAndCalls) {
    using R = InboxRequests;
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"last item removed",
         Case<inbox_fbs::SetTradeOfferRequest>([](B& b) { return R::SetTradeOffer(b, "u-2", {}); }),
         Member("SetTradeOfferRequest", {{"partner_id", "u-2"}, {"offers", Json::array()}})},
        {"two items",
         Case<inbox_fbs::SetTradeOfferRequest>([](B& b) {
             // FlatBuffers can't nest table building, so the items are finished in the same
             // builder first and only their offsets are handed on. The default item type isn't
             // written and so is absent from the expected JSON.
             const flatbuffers::Offset<fbs::item::GameItem> items[] = {
                 fbs::item::CreateGameItemDirect(b, "hat", fbs::item::GameItemType{}, 1),
                 fbs::item::CreateGameItemDirect(b, "gem", fbs::item::GameItemType{}, 5)};
             return R::SetTradeOffer(b, "u-2", items);
         }),
         Member("SetTradeOfferRequest",
                {{"partner_id", "u-2"}, {"offers", {{{"id", "hat"}, {"amount", 1}}, {{"id", "gem"}, {"amount", 5}}}}})},
        {"picks grouped by gift, first pick first",
         Case<inbox_fbs::ExchangeGiftRequest>([](B& b) {
             // Picks come interleaved as g-1, g-2, g-1 and must leave as two gifts: g-1 with a and
             // c, then g-2 with b. Gifts keep the order of their first pick and items the order in
             // which they were picked.
             const GiftPick picks[] = {{"g-1", fbs::item::CreateGameItemDirect(b, "a")},
                                       {"g-2", fbs::item::CreateGameItemDirect(b, "b")},
                                       {"g-1", fbs::item::CreateGameItemDirect(b, "c")}};
             return R::ExchangeGifts(b, picks);
         }),
         Member("ExchangeGiftRequest",
                {{"gifts", {{{"gift_id", "g-1"}, {"items_to_exchange", {{{"id", "a"}}, {{"id", "c"}}}}},
                            {{"gift_id", "g-2"}, {"items_to_exchange", {{{"id", "b"}}}}}}}})},
        {"call in a conversation",
         Case<inbox_fbs::CreateVoiceCallRequest>([](B& b) { return R::CreateVoiceCall(b, "c-1"); }),
         Member("CreateVoiceCallRequest", {{"conversation_id", "c-1"}})},
        {"first invitee search, nothing typed",
         Case<inbox_fbs::SearchInviteVoiceCallUsersRequest>(
             [](B& b) { return R::SearchCallInvitees(b, "call-1", ""); }),
         Member("SearchInviteVoiceCallUsersRequest", {{"query", ""}, {"call_id", "call-1"}})},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

// The edited text is trimmed before it is compared, but the current text is taken as it is. So "
// same" edited to " same" does send, as the trimmed "same" differs from it. White space inside the
// text counts as a change.
TEST(InboxRequestTest, AnEditThatTrimsToTheCurrentTextWritesNothing) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"same", "same", false},
        {"same", "  same\t\r\n", false},
        // No-break space and ideographic space count as white space too.
        {"same", "\xC2\xA0same\xE3\x80\x80", false},
        {"", " \n ", false},
        {"same", "same!", true},
        {" same", " same", true},
        {"same", "sa me", true},
    };
    for (const auto& [current, edited, sends] : cases) {
        // A new builder for each row, since the size check below must see only what this edit
        // wrote.
        B b;
        const auto request = InboxRequests::Edit(b, "msg-1", current, edited);
        EXPECT_EQ(request.has_value(), sends) << '"' << current << "\" <- \"" << edited << '"';
        if (!sends) {
            // The comparison has to come before any string is created: bytes written to a builder
            // stay there even when no table uses them.
            EXPECT_EQ(b.GetSize(), 0u) << "nothing is written for an unchanged edit";
        }
    }
}

// The UTF-8 text is decoded to code points, each written as upper-case hex without padding and
// joined with hyphens. The bytes E2 9D A4 EF B8 8F are U+2764 and U+FE0F, giving "2764-FE0F", and
// "#" is just "23". Variation selectors and skin tones stay in the id.
TEST(InboxRequestTest, ReactionIdsAreTheEmojisCodePointsInHex) {
    const std::pair<const char*, const char*> cases[] = {
        {"\xF0\x9F\x91\x8F", "1F44F"},
        {"\xE2\x9D\xA4\xEF\xB8\x8F", "2764-FE0F"},
        {"#\xEF\xB8\x8F\xE2\x83\xA3", "23-FE0F-20E3"},
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "1F44D-1F3FD"},
    };
    for (const auto& [emoji, id] : cases)
        EXPECT_EQ(InboxRequests::ReactionId(emoji), id);

    // Each row breaks a different rule of UTF-8: C0 80 spends two bytes on code point 0, ED A0 80
    // would be the surrogate D800, F0 9F 91 lacks its fourth byte, and F4 90 80 80 would be
    // 110000, one past the last code point. The empty string is refused too, as it would give an
    // empty id.
    const std::pair<const char*, std::string> invalid[] = {
        {"empty", ""},
        {"overlong NUL", "\xC0\x80"},
        {"lone continuation byte", "\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"truncated", "\xF0\x9F\x91"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
    };
    for (const auto& [name, bytes] : invalid)
        EXPECT_THROW(InboxRequests::ReactionId(bytes), base::ArgumentException) << name;
}

// From NONE the user locks whatever the partner's state. From Locked the next step is Accepted
// only while the partner is Locked or Accepted. From Accepted it is Collected once the partner has
// Accepted or Collected. The other combinations go back to NONE.
TEST(InboxRequestTest, TheTradeActionAsksForTheNextStateOfTheUsersSide) {
    using S = fbs::inbox::TraderState;
    // This order gives the columns of the table their meaning, so changing it means reordering
    // each row as well.
    const S all[] = {S::NONE, S::Locked, S::Accepted, S::Collected};
    // Rows: the user's state; columns: the partner's, in the order of `all`.
    const std::pair<S, std::array<S, 4>> table[] = {
        {S::NONE, {S::Locked, S::Locked, S::Locked, S::Locked}},
        {S::Locked, {S::NONE, S::Accepted, S::Accepted, S::NONE}},
        {S::Accepted, {S::NONE, S::NONE, S::Collected, S::Collected}},
        {S::Collected, {S::NONE, S::NONE, S::NONE, S::NONE}},
    };
    for (const auto& [mine, next] : table) {
        // With the user at Locked and the partner at Accepted, i is 2 and the row gives Accepted.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(InboxRequests::NextTraderState(mine, all[i]), next[i])
                << fbs::inbox::EnumNameTraderState(mine) << " / " << fbs::inbox::EnumNameTraderState(all[i]);
        }
    }
}

// The generated Create functions check required fields as they end the table, and a missing one
// surfaces as an exception. The mistake thus shows where the request is built instead of going out
// on the socket.
TEST(InboxRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"message without content",
         [](B& b) {
             // Stops after the message type, so the content keeps its default null offset, which
             // counts as absent.
             inbox_fbs::CreateSendMessageRequest(b, b.CreateString("c-1"), fbs::inbox::MessageType::RoomInvite);
         }},
        {"conversation without members", [](B& b) { inbox_fbs::CreateCreateConversationRequest(b); }},
        {"update without a conversation", [](B& b) { inbox_fbs::CreateConversationUpdateRequest(b); }},
        {"batch delete without ids", [](B& b) { inbox_fbs::CreateBatchDeleteConversationsRequest(b); }},
        {"exchanged gift without items",
         [](B& b) { inbox_fbs::CreateGiftToExchange(b, b.CreateString("g-1")); }},
        {"search without a query", [](B& b) {
             // The 0 is a null offset standing in the query's place; an empty string would have
             // been accepted.
             inbox_fbs::CreateSearchInviteVoiceCallUsersRequest(b, 0, b.CreateString("call-1"));
         }},
    };
    for (const auto& [name, build] : missing) {
        // A failed build leaves its bytes behind, so the next case starts with a new builder.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
    // The typing event is read as well as written: nothing in it is required.
    B b;
    // A required field would also make the verifier reject a received event that lacks it.
    EXPECT_NO_THROW(inbox_fbs::CreateTypingIndicatorEvent(b));
}

// ---- Answers and events -----------------------------------------------------

class InboxReadTest : public ::testing::Test {
protected:
    // Listens to the process-wide log for the length of one test and keeps the warnings only. The
    // handler is stored as a member because the same one must be given to Remove later.
    void SetUp() override {
        _onLog = Log::LogAddedHandler([this](LogLevel level, const std::string& text) {
            if (level == LogLevel::Warning)
                warnings.push_back(text);
        });
        Log::LogAdded.Add(_onLog);
    }
    // The handler captures this, so leaving it registered would let a later log line write into a
    // destroyed fixture. GoogleTest runs TearDown even after a fatal assertion in the test body.
    void TearDown() override { Log::LogAdded.Remove(_onLog); }

    // Loads and verifies a stored message and returns its root. Tests keep references from one
    // call while making further calls, so bytes and buffers are only ever added until the test
    // ends. Growing the outer vector moves the inner ones without moving their heap storage.
    const inbox_fbs::ServerContent& Open(const char* fixture) {
        _bytes.push_back(test::LoadFixture(std::string(fixture) + ".bin"));
        _contents.push_back(VerifiedBuffer<inbox_fbs::ServerContent>::Open(_bytes.back(), "Inbox content"));
        return *_contents.back().Root();
    }

    std::vector<std::string> warnings;

private:
    Log::LogAddedHandler _onLog;
    std::vector<std::vector<uint8_t>> _bytes;
    // Declared after the bytes so that it is destroyed first, members being destroyed in reverse
    // order.
    std::vector<VerifiedBuffer<inbox_fbs::ServerContent>> _contents;
};

TEST_F(InboxReadTest, AnswersWithTheirFieldHandItOver) {
    // The content_as accessors return null when the union holds another member, so a fixture used
    // here must contain exactly the named response for the dereference to be valid.
    EXPECT_EQ(InboxAnswers::Message(*Open("inbox_send_message").content_as_SendMessageResponse())
                  .content()
                  ->str(),
              "hi");
    const auto& trade = InboxAnswers::Trade(*Open("inbox_start_trade").content_as_StartTradeResponse());
    EXPECT_EQ(trade.trader_two_id()->str(), "u-2");
    EXPECT_EQ(trade.trader_two_state(), fbs::inbox::TraderState::Locked);
    EXPECT_EQ(InboxAnswers::Call(*Open("inbox_create_call").content_as_CreateVoiceCallResponse()).id()->str(),
              "call-1");
}

// The exception text names the response as well as the field: two different responses are read
// through Trade, and each reports its own name.
TEST_F(InboxReadTest, AnswersMissingTheirFieldFailNamingIt) {
    const std::tuple<const char*, std::function<void()>, const char*> cases[] = {
        {"inbox_send_message_empty",
         [&] { InboxAnswers::Message(*Open("inbox_send_message_empty").content_as_SendMessageResponse()); },
         "SendMessageResponse has no Message."},
        {"inbox_start_trade_empty",
         [&] { InboxAnswers::Trade(*Open("inbox_start_trade_empty").content_as_StartTradeResponse()); },
         "StartTradeResponse has no Trade."},
        {"inbox_trader_state_empty",
         [&] { InboxAnswers::Trade(*Open("inbox_trader_state_empty").content_as_SetTraderStateResponse()); },
         "SetTraderStateResponse has no Trade."},
        {"inbox_join_call_empty",
         [&] { InboxAnswers::Call(*Open("inbox_join_call_empty").content_as_JoinVoiceCallResponse()); },
         "JoinVoiceCallResponse has no Call."},
        {"inbox_update_conversation_empty",
         [&] {
             InboxAnswers::Conversation(
                 *Open("inbox_update_conversation_empty").content_as_ConversationUpdateResponse());
         },
         "ConversationUpdateResponse has no Conversation."},
    };
    for (const auto& [fixture, read, message] : cases) {
        // A try block instead of EXPECT_THROW, because the message is compared too.
        try {
            read();
            // Reached only when nothing was thrown; the failure is not fatal, so the remaining
            // fixtures still run.
            ADD_FAILURE() << fixture << " was read";
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // Absent here means "there is none", which is no failure.
    EXPECT_EQ(Open("inbox_get_trade_none").content_as_GetTradeResponse()->trade(), nullptr);
}

TEST_F(InboxReadTest, MediaEntriesMatchTheAttachmentsOneForOne) {
    const auto& two = *Open("inbox_media_two").content_as_CreateMessageMediaResponse();
    const auto entries = InboxAnswers::MediaEntries(two, 2);
    // Fatal on purpose, as the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->media()->id()->str(), "m-1");
    EXPECT_EQ(entries[1]->upload_url()->str(), "https://upload.example/m-2");
    // Two entries for one attachment, or for three: either would put a file
    // at an address made for another.
    EXPECT_THROW(InboxAnswers::MediaEntries(two, 1), ProtocolException);
    EXPECT_THROW(InboxAnswers::MediaEntries(two, 3), ProtocolException);
    EXPECT_THROW(InboxAnswers::MediaEntries(*Open("inbox_media_no_record").content_as_CreateMessageMediaResponse(), 1),
                 ProtocolException);

    try {
        // A GIF needs exactly one entry: two fail here and none fails below, with a message of its
        // own in place of a count.
        InboxAnswers::GifMedia(two);
        ADD_FAILURE() << "two entries for a GIF";
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.Message(), "Failed to create GIF media");
    }
    // No entries for no attachments is a match, so the same response that fails for a GIF passes
    // with a count of 0.
    const auto& none = *Open("inbox_media_none").content_as_CreateMessageMediaResponse();
    EXPECT_THROW(InboxAnswers::GifMedia(none), ProtocolException);
    EXPECT_NO_THROW(InboxAnswers::MediaEntries(none, 0));
}

// The readers share a name but not a result: a new message comes as an optional struct of its
// parts, a notification as a pointer that is null when dropped. A complete event must leave no
// warning.
TEST_F(InboxReadTest, EventsWithTheirFieldsAreHandedOver) {
    const auto message = InboxEvents::Read(*Open("inbox_new_message").content_as_NewMessageEventV2());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->Sender->username()->str(), "bo");
    EXPECT_EQ(message->Conversation->last_message()->content()->str(), "yo");
    EXPECT_TRUE(message->PreviouslyUnread);
    const auto* notification =
        InboxEvents::Read(*Open("inbox_notification").content_as_InAppNotificationEvent());
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->title()->str(), "Gift");
    EXPECT_TRUE(warnings.empty());
}

// A bad event arrives unasked and has no caller waiting to catch an error, so the reader returns
// an empty result and logs which field was missing.
TEST_F(InboxReadTest, EventsMissingWhatTheirHandlingReadsAreDroppedWithALogLine) {
    EXPECT_FALSE(InboxEvents::Read(*Open("inbox_new_message_no_sender").content_as_NewMessageEventV2()));
    EXPECT_FALSE(InboxEvents::Read(*Open("inbox_new_message_no_conversation").content_as_NewMessageEventV2()));
    EXPECT_FALSE(InboxEvents::Read(*Open("inbox_message_updated_empty").content_as_MessageUpdatedEvent()));
    EXPECT_EQ(InboxEvents::Read(*Open("inbox_notification_empty").content_as_InAppNotificationEvent()), nullptr);
    // In the order of the reads above, since line i of the log is compared with entry i.
    const std::vector<std::string> expected = {
        "Dropped an inbox new message: NewMessageEventV2 has no Sender.",
        "Dropped an inbox new message: NewMessageEventV2 has no Conversation.",
        "Dropped an inbox message update: MessageUpdatedEvent has no Message.",
        "Dropped an inbox notification: InAppNotificationEvent has no Notification.",
    };
    // Each drop logs exactly one line. The check is fatal because the loop indexes both lists by
    // the same counter.
    ASSERT_EQ(warnings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(warnings[i].find(expected[i]), std::string::npos) << warnings[i];
}

// The second argument is the id of the open conversation, if there is one. The event belongs to
// c-1, so it is dropped without its message only when c-1 is open; with c-2 open, or none, it is
// handed over with a null message.
TEST_F(InboxReadTest, APinUpdateNeedsItsMessageOnlyForTheOpenConversation) {
    const auto& bare = *Open("inbox_pin_no_message").content_as_PinnedMessageUpdatedEvent();
    EXPECT_FALSE(InboxEvents::Read(bare, "c-1")) << "c-1 is open";
    EXPECT_EQ(warnings.size(), 1u);
    const auto elsewhere = InboxEvents::Read(bare, "c-2");
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_EQ(elsewhere->ConversationId, "c-1");
    EXPECT_EQ(elsewhere->Message, nullptr);
    EXPECT_TRUE(InboxEvents::Read(bare, std::nullopt).has_value());
    // Still the one warning from the first read: the two accepted reads added none.
    EXPECT_EQ(warnings.size(), 1u);

    // Unpinned with no pin left: the bar empties, though the message is there.
    const auto unpinned =
        InboxEvents::Read(*Open("inbox_pin_unpinned_last").content_as_PinnedMessageUpdatedEvent(), "c-1");
    ASSERT_TRUE(unpinned.has_value());
    EXPECT_FALSE(unpinned->Pinned);
    ASSERT_NE(unpinned->Message, nullptr);
    EXPECT_EQ(unpinned->Shown, nullptr);
    const auto pinned =
        InboxEvents::Read(*Open("inbox_pin_pinned").content_as_PinnedMessageUpdatedEvent(), "c-1");
    ASSERT_TRUE(pinned.has_value());
    ASSERT_NE(pinned->Shown, nullptr);
    // Compares pointers: while pinned, the message to show is the very table the event carries,
    // not a copy.
    EXPECT_EQ(pinned->Shown, pinned->Message);
    EXPECT_EQ(pinned->Shown->id()->str(), "msg-9");
}

// The two halves are read independently. A message that can't be used is logged and left empty
// while the trade is still delivered, and an update without a trade still delivers its message.
TEST_F(InboxReadTest, ATradeUpdateKeepsItsTradeWhenItsMessageIsDropped) {
    const auto update = InboxEvents::Read(*Open("inbox_trade_update_bad_message").content_as_TradeUpdateEventV2());
    EXPECT_FALSE(update.Message.has_value());
    ASSERT_NE(update.Trade, nullptr);
    EXPECT_EQ(update.Trade->trader_one_id()->str(), "u-1");
    EXPECT_EQ(warnings.size(), 1u);

    const auto both = InboxEvents::Read(*Open("inbox_trade_update").content_as_TradeUpdateEventV2());
    ASSERT_TRUE(both.Message.has_value());
    EXPECT_EQ(both.Message->Sender->id()->str(), "u-2");
    EXPECT_EQ(both.Trade, nullptr) << "an update without a trade";
}

}  // namespace
}  // namespace ql
