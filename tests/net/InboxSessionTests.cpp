// The inbox service through the session against the loopback main server:
// requests go out under Inbox (5) and are answered by (service, tag) with
// hand-written fixtures under Inbox (6); each answer ends the request it
// names by id and member, error responses and answers without the field the
// client needs fail it, events reach their own signals, tags past the union
// are not handled, and what our writers put on the wire reads back with
// flatc.
#include "base/Exceptions.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/UncaughtExceptions.h"
#include "protocol/ProtocolException.h"
#include "protocol/inbox/InboxAnswers.h"
#include "protocol/inbox/InboxRequests.h"
#include "tests/net/ServiceSessionTest.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// Maps a request table type to its member number in the client union through the generated traits.
// Scripted reactions and lookups of received frames both use it, so a request is named by its type
// and never by a bare number.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(inbox_fbs::AnyClientContentTraits<T>::enum_value);
}

// Takes the fixture name without its extension: "inbox_start_trade" loads inbox_start_trade.bin.
// The file is read when the reaction is built, not when the request arrives.
MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::Inbox, LoadFixture(std::string(fixture) + ".bin"));
}

// Content with any tag, for tags no fixture can name.
std::vector<std::uint8_t> ContentWithTag(std::uint8_t tag) {
    B b;
    // The member table is finished before the outer one is started, because FlatBuffers does not
    // allow one table to be built inside another.
    const auto member = inbox_fbs::CreateDeleteMessageResponse(b);
    const auto start = b.StartTable();
    b.AddOffset(inbox_fbs::ServerContent::VT_CONTENT, member.Union());
    // The default passed here is 0, so with a builder that leaves out defaults tag 0 is not stored
    // at all, and a reader gets 0 back from the missing field. Any other tag, such as 51, is
    // written as given.
    b.AddElement<std::uint8_t>(inbox_fbs::ServerContent::VT_CONTENT_TYPE, tag, 0);
    b.Finish(flatbuffers::Offset<inbox_fbs::ServerContent>(b.EndTable(start)));
    return Bytes(b);
}

class InboxSessionTest : public ServiceSessionTest<InboxAnswer> {
protected:
    // The server keeps the envelope's payload: the ClientContent buffer.
    Json Decoded(const MainServer::Received& frame) {
        // Decoding goes through flatc and the schema rather than our own readers, so a writer and
        // a reader that share the same mistake cannot agree with each other here.
        return DecodeWithFlatc(frame.payload, "Inbox", "fbs.networking.socket.inbox.ClientContent");
    }
};

TEST_F(InboxSessionTest, EachAnswerEndsTheRequestItNames) {
    // Reactions are found by service and tag, so they have to be in place before the first Send
    // puts a request on the wire.
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::StartTradeRequest>(), Answer("inbox_start_trade"));
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::SendMessageRequest>(), Answer("inbox_send_message"));
    // Tag 20 asks, tag 18 answers.
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::GetGiftsRequestV2>(), Answer("inbox_gifts_page"));

    // The first callback writes the request, the second turns the accepted answer into text. That
    // text ends up in read, and a failure ends up in error, so each request below is checked
    // through this pair.
    const auto trade = Send<inbox_fbs::StartTradeRequest>(
        [](B& b) { return inbox_fbs::CreateStartTradeRequestDirect(b, "u-2"); },
        [](const auto& answer) { return InboxAnswers::Trade(answer).trader_two_id()->str(); });
    const auto sent = Send<inbox_fbs::SendMessageRequest>(
        [](B& b) { return InboxRequests::SendText(b, "c-1", "hi", std::nullopt); },
        [](const auto& answer) { return InboxAnswers::Message(answer).id()->str(); });
    const auto gifts = Send<inbox_fbs::GetGiftsRequestV2>(
        [](B& b) { return inbox_fbs::CreateGetGiftsRequestV2(b, 0, true); },
        [](const auto& answer) {
            // Folds the first gift's id and the paging flag into one string, so a single
            // comparison covers both: id "g-1" with is_end set gives "g-1 end", and without it
            // "g-1 more".
            return answer.gifts()->Get(0)->id()->str() + (answer.is_end() ? " end" : " more");
        });
    // All three requests are sent before the first wait, so they are pending together and each
    // answer has to find its own request.
    Await(trade);
    Await(sent);
    Await(gifts);
    EXPECT_EQ(trade->error, nullptr);
    EXPECT_EQ(trade->read, "u-2");
    EXPECT_EQ(sent->error, nullptr);
    EXPECT_EQ(sent->read, "msg-1");
    EXPECT_EQ(gifts->error, nullptr);
    EXPECT_EQ(gifts->read, "g-1 end");
    // Signals are reached by message type alone, not through the session, so a listener left
    // behind by a finished request would outlive it. The trade request must have taken its own
    // away.
    EXPECT_FALSE(Signal<ServerMessage<inbox_fbs::StartTradeResponse>>::HasListeners());
}

TEST_F(InboxSessionTest, ErrorsAnswersWithoutTheirFieldAndOtherMembersFailTheRequest) {
    // One request below can end only by running out of time. The short limit keeps that wait brief
    // and has to be set before the requests are sent.
    session->SetRequestTimeout(400ms);
    MainServer::ErrorFields refused;
    refused.message = "Trade is locked";
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::SetTraderStateRequest>(),
                  MainServer::Reaction::Error(refused));
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::StartTradeRequest>(), Answer("inbox_start_trade_empty"));
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::JoinVoiceCallRequest>(), Answer("inbox_join_call_empty"));
    // The right id on a StartTradeResponse: not what GetTradeRequest waits for.
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::GetTradeRequest>(), Answer("inbox_start_trade"));

    const auto state = Send<inbox_fbs::SetTraderStateRequest>(
        [](B& b) { return inbox_fbs::CreateSetTraderStateRequestDirect(b, "u-2", fbs::inbox::TraderState::Locked); },
        [](const auto& answer) { return InboxAnswers::Trade(answer).trader_one_id()->str(); });
    const auto start = Send<inbox_fbs::StartTradeRequest>(
        [](B& b) { return inbox_fbs::CreateStartTradeRequestDirect(b, "u-2"); },
        [](const auto& answer) { return InboxAnswers::Trade(answer).trader_one_id()->str(); });
    const auto join = Send<inbox_fbs::JoinVoiceCallRequest>(
        [](B& b) { return inbox_fbs::CreateJoinVoiceCallRequestDirect(b, "call-1"); },
        [](const auto& answer) { return InboxAnswers::Call(answer).id()->str(); });
    // The text "answered" would show up in read only if the mismatched answer were accepted, which
    // the check on error below rules out.
    const auto get = Send<inbox_fbs::GetTradeRequest>(
        [](B& b) { return inbox_fbs::CreateGetTradeRequestDirect(b, "u-2"); },
        [](const auto&) { return std::string("answered"); });
    Await(state);
    Await(start);
    Await(join);
    // Awaited last because it is the one that has to sit out the timeout. The other three are
    // ended by what the server sends back.
    Await(get);

    EXPECT_NE(state->error, nullptr);
    // The read callback returns a trader id, so an empty string shows that no answer was read for
    // the refused request.
    EXPECT_EQ(state->read, "");
    // As gives null when the error is of another type, so the pointer is asserted before Message
    // is called on it. The text names both the response and the absent field, which tells this
    // failure apart from the call's below.
    const auto* missingTrade = As<ProtocolException>(start->error);
    ASSERT_NE(missingTrade, nullptr);
    EXPECT_EQ(missingTrade->Message(), "StartTradeResponse has no Trade.");
    const auto* missingCall = As<ProtocolException>(join->error);
    ASSERT_NE(missingCall, nullptr);
    EXPECT_EQ(missingCall->Message(), "JoinVoiceCallResponse has no Call.");
    EXPECT_NE(As<AsyncCancelException>(get->error), nullptr) << "another member with the same id times out";
    // A refusal, two unusable answers and a timeout end only their own requests. The connection
    // stays up.
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(InboxSessionTest, EventsReachTheirSignalsAndTagsPastTheUnionAreNotHandled) {
    std::vector<std::string> notHandled;
    // The handler collects the messages in a local vector by reference, so it must be removed
    // before this test returns.
    UncaughtExceptionHandler<base::NotImplementedException> onNotHandled =
        [&notHandled](const base::NotImplementedException& e) {
            notHandled.push_back(e.Message());
            return true;
        };
    UncaughtExceptions::AddHandler(onNotHandled);
    std::vector<std::string> senders;
    std::vector<std::optional<std::string>> ids;
    SignalDelegate<ServerMessage<inbox_fbs::NewMessageEventV2>> onMessage(
        [&](const ServerMessage<inbox_fbs::NewMessageEventV2>& message) {
            // Records whether the envelope carried an id. These events answer no request, so both
            // entries are expected to be empty.
            ids.emplace_back(message.Id ? std::optional<std::string>(*message.Id) : std::nullopt);
            // A message that cannot be read still adds an entry, "dropped". The list therefore
            // grows by one per delivered event, and the wait below can count to two.
            if (const auto read = InboxEvents::Read(*message.Content))
                senders.push_back(read->Sender->username()->str());
            else
                senders.push_back("dropped");
        });
    Signal<ServerMessage<inbox_fbs::NewMessageEventV2>>::AddListener(onMessage);
    int notifications = 0;
    SignalDelegate<ServerMessage<inbox_fbs::InAppNotificationEvent>> onNotification(
        [&](const ServerMessage<inbox_fbs::InAppNotificationEvent>& message) {
            // Adds 1 for a readable notification and 100 for an unreadable one, so the final check
            // for exactly 1 rules out both a bad read (100) and a second delivery (2).
            notifications += InboxEvents::Read(*message.Content) != nullptr ? 1 : 100;
        });
    Signal<ServerMessage<inbox_fbs::InAppNotificationEvent>>::AddListener(onNotification);

    // The two unhandled tags are mixed in with real events, one before the first message and one
    // between the two. The later events arrive only if dispatching carries on after each of them.
    server->Push(ServerServiceType::Inbox, ContentWithTag(0));
    server->Push(ServerServiceType::Inbox, LoadFixture("inbox_new_message.bin"));
    server->Push(ServerServiceType::Inbox, ContentWithTag(51));
    server->Push(ServerServiceType::Inbox, LoadFixture("inbox_new_message_no_sender.bin"));
    server->Push(ServerServiceType::Inbox, LoadFixture("inbox_notification.bin"));
    // Waits on the signals alone. Both unhandled tags are pushed ahead of the last events, so they
    // are not waited for separately.
    const bool arrived = RunUntil([&] { return senders.size() == 2 && notifications > 0; });

    // Everything is unhooked before the first assertion. A failing ASSERT returns from the test at
    // once, and the global signals would then keep listeners that refer to dead locals.
    Signal<ServerMessage<inbox_fbs::InAppNotificationEvent>>::RemoveListener(onNotification);
    Signal<ServerMessage<inbox_fbs::NewMessageEventV2>>::RemoveListener(onMessage);
    UncaughtExceptions::RemoveHandler(onNotHandled);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(senders, (std::vector<std::string>{"bo", "dropped"}));
    EXPECT_EQ(ids, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(notifications, 1);
    // Tag 0 has a name in the union and is reported as NONE. Tag 51 has none, so its number is
    // printed instead.
    EXPECT_EQ(notHandled, (std::vector<std::string>{"Server message 'Inbox.NONE` not handled",
                                                    "Server message 'Inbox.51` not handled"}));
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(InboxSessionTest, WhatTheWritersSendReadsBackWithFlatc) {
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::ConversationUpdateRequest>(),
                  Answer("inbox_update_conversation_empty"));
    server->React(ClientServiceType::Inbox, Tag<inbox_fbs::SendMessageRequest>(), Answer("inbox_send_message"));
    const ConversationSettings settings{"c-1", "Pals", false, false};
    // The settings are captured by copy, so the callback does not depend on when the session runs
    // it.
    const auto muted = Send<inbox_fbs::ConversationUpdateRequest>(
        [settings](B& b) { return InboxRequests::Mute(b, settings, MuteDuration::UntilUnmuted); },
        [](const auto&) { return std::string(); });
    const auto invited = Send<inbox_fbs::SendMessageRequest>(
        [](B& b) { return InboxRequests::InviteToWorld(b, "c-1", "w-1", "i-2"); },
        [](const auto&) { return std::string(); });
    // The typing indicator is an event with no answer to wait for, so it is written and sent
    // directly. The offset is taken while the builder is still held here, since the move hands the
    // builder to the session.
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const std::vector<std::string> receivers = {"u-2"};
    const auto typing = InboxRequests::Typing(*fbb, "c-1", "ann", receivers, true);
    session->Send(std::move(fbb), typing);

    Await(muted);
    Await(invited);
    EXPECT_EQ(muted->error, nullptr);
    EXPECT_EQ(invited->error, nullptr);
    // The two finished requests say nothing about the event, so its arrival is polled for. It is
    // an ASSERT because at(0) below would throw on an empty list.
    ASSERT_TRUE(RunUntil([&] {
        return !server->ReceivedOf(ClientServiceType::Inbox, Tag<inbox_fbs::TypingIndicatorEvent>()).empty();
    }));
    const auto update = server->ReceivedOf(ClientServiceType::Inbox, Tag<inbox_fbs::ConversationUpdateRequest>());
    const auto invite = server->ReceivedOf(ClientServiceType::Inbox, Tag<inbox_fbs::SendMessageRequest>());
    const auto typed = server->ReceivedOf(ClientServiceType::Inbox, Tag<inbox_fbs::TypingIndicatorEvent>());
    EXPECT_TRUE(update.at(0).id.has_value());
    // Muting sends the conversation's name along with the change and writes all four member lists
    // as empty arrays. UntilUnmuted goes out as mute set to true with a duration of 99999999.
    EXPECT_EQ(Decoded(update.at(0)),
              (Json{{"content_type", "ConversationUpdateRequest"},
                    {"content",
                     {{"conversation_id", "c-1"}, {"name", "Pals"}, {"mute", true}, {"mute_duration", 99999999},
                      {"added_member_ids", Json::array()}, {"removed_member_ids", Json::array()},
                      {"promoted_admin_ids", Json::array()}, {"demoted_member_ids", Json::array()}}}}));
    // The world and the instance share one field, joined by a colon: "w-1" and "i-2" become
    // "w-1:i-2". The message text is present but empty.
    EXPECT_EQ(Decoded(invite.at(0)),
              (Json{{"content_type", "SendMessageRequest"},
                    {"content", {{"conversation_id", "c-1"}, {"message_type", "RoomInvite"},
                                 {"message_content", ""}, {"world_id", "w-1:i-2"}}}}));
    EXPECT_EQ(Decoded(typed.at(0)),
              (Json{{"content_type", "TypingIndicatorEvent"},
                    {"content", {{"conversation_id", "c-1"}, {"sender_name", "ann"}, {"receiver_ids", {"u-2"}},
                                 {"show", true}}}}));
}

}  // namespace
}  // namespace ql::test
