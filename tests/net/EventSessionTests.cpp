// The events service through the session against the loopback main server:
// requests go out under Event (14) and are answered by (service, tag) with
// hand-written fixtures under Event (15); each answer ends the request it
// names by id and member though the two tags differ, error responses and
// answers without what the server always sends fail it, unasked events reach
// their own signals, NONE and tags past the union are not handled, and what
// our writers put on the wire reads back with flatc.
#include "base/Exceptions.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/UncaughtExceptions.h"
#include "protocol/ProtocolException.h"
#include "protocol/events/EventAnswers.h"
#include "protocol/events/EventRequests.h"
#include "tests/net/ServiceSessionTest.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
namespace style = events_fbs::style;
namespace ootd = events_fbs::ootd;

// The style, ootd, prank and donate requests are members of the same client union as the plain
// event requests, so one helper serves them all although their namespaces differ.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(events_fbs::AnyClientContentTraits<T>::enum_value);
}

// A fixture file holds only the ServerContent, as the GetRoot call in the last test shows; the
// service is given beside it. The name comes without its extension: "event_judged" loads
// event_judged.bin.
MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::Event, LoadFixture(std::string(fixture) + ".bin"));
}

// Content with any tag, for tags no fixture can name.
std::vector<std::uint8_t> ContentWithTag(std::uint8_t tag) {
    // The union value has to be complete before the outer table is opened. Writing the tag as a
    // bare byte gets round the enum, so 29 can be sent although no member has it.
    B b;
    const auto member = events_fbs::CreateStartPartyTimeResponse(b);
    const auto start = b.StartTable();
    b.AddOffset(events_fbs::ServerContent::VT_CONTENT, member.Union());
    // The last argument is the field's default, and a value equal to it is not stored: tag 0
    // leaves the field out, which readers see as NONE.
    b.AddElement<std::uint8_t>(events_fbs::ServerContent::VT_CONTENT_TYPE, tag, 0);
    b.Finish(flatbuffers::Offset<events_fbs::ServerContent>(b.EndTable(start)));
    return Bytes(b);
}

class EventSessionTest : public ServiceSessionTest<EventAnswer> {
protected:
    // The server keeps the envelope's payload: the ClientContent buffer.
    Json Decoded(const MainServer::Received& frame) {
        // The root type must be named because the payload is the inner ClientContent, not the
        // envelope around it.
        return DecodeWithFlatc(frame.payload, "Events", "fbs.networking.socket.events.ClientContent");
    }
};

TEST_F(EventSessionTest, EachAnswerEndsTheRequestItNamesThoughTheTagsDiffer) {
    server->React(ClientServiceType::Event, Tag<events_fbs::GetEventInfoRequest>(), Answer("event_get_info"));
    // Client tag 11 asks, server tag 12 answers; 101 asks, 21 answers.
    server->React(ClientServiceType::Event, Tag<style::JudgeContestantsRequest>(), Answer("event_judged"));
    server->React(ClientServiceType::Event, Tag<events_fbs::GetCrewEventDetailsRequest>(),
                  Answer("event_crew_details"));
    server->React(ClientServiceType::Event, Tag<events_fbs::RefillEnergyRequest>(), Answer("event_refill"));

    // The four requests are all open before the first is awaited. Matching by order of arrival or
    // by equal tags would mix them up; each reader compiles only against the answer type tied to
    // its own request.
    const auto info = Send<events_fbs::GetEventInfoRequest>(
        [](B& b) { return events_fbs::CreateGetEventInfoRequestDirect(b, "ev-1"); },
        [](const auto& answer) { return EventAnswers::Info(answer).title()->str(); });
    // No pair has been shown yet, so both contestants are null. Judged turns the answer into the
    // two vote shares and the next pair; the shares are read here as "51/49".
    const auto judged = Send<style::JudgeContestantsRequest>(
        [](B& b) { return EventRequests::Judge(b, "ev-1", nullptr, nullptr, JudgeVote::ForA); },
        [](const auto& answer) {
            const auto outcome = EventAnswers::Judged(answer);
            return std::to_string(outcome.Shares.A) + "/" + std::to_string(outcome.Shares.B);
        });
    // Get(1) takes the second member of the page, "bo", so the answer has to carry a list of at
    // least two.
    const auto crew = Send<events_fbs::GetCrewEventDetailsRequest>(
        [](B& b) { return EventRequests::CrewEventDetails(b, "crew-1", "ev-1", std::nullopt); },
        [](const auto& answer) { return answer.members()->Get(1)->username()->str(); });
    const auto refill = Send<events_fbs::RefillEnergyRequest>(
        [](B& b) { return events_fbs::CreateRefillEnergyRequestDirect(b, "ev-1", "energy_refill_max"); },
        [](const auto& answer) { return std::to_string(answer.energy()->amount()); });
    Await(info);
    Await(judged);
    Await(crew);
    Await(refill);
    EXPECT_EQ(info->error, nullptr);
    EXPECT_EQ(info->read, "Carnival Week");
    EXPECT_EQ(judged->error, nullptr);
    EXPECT_EQ(judged->read, "51/49");
    EXPECT_EQ(crew->error, nullptr);
    EXPECT_EQ(crew->read, "bo");
    EXPECT_EQ(refill->error, nullptr);
    EXPECT_EQ(refill->read, "10");
    // A request that has ended leaves no listener behind on the signal of its answer's type.
    EXPECT_FALSE(Signal<ServerMessage<style::JudgeContestantsResponse>>::HasListeners());
}

TEST_F(EventSessionTest, ErrorsAnswersWithoutWhatTheServerAlwaysSendsAndOtherMembersFailTheRequest) {
    // One request below gets no answer it accepts and can end only by timing out. The short limit
    // keeps the test quick, and it is set before anything is sent.
    session->SetRequestTimeout(400ms);
    MainServer::ErrorFields refused;
    refused.message = "Not enough energy";
    server->React(ClientServiceType::Event, Tag<events_fbs::prank::PrankRequest>(),
                  MainServer::Reaction::Error(refused));
    server->React(ClientServiceType::Event, Tag<events_fbs::GetEventInfoRequest>(),
                  Answer("event_get_info_empty"));
    server->React(ClientServiceType::Event, Tag<style::GetContestantsRequest>(),
                  Answer("event_contestants_no_b"));
    server->React(ClientServiceType::Event, Tag<events_fbs::donate::DonateRequest>(),
                  Answer("event_donate_no_wallet"));
    // The right id on a ScavengeResponse: not what a donation waits for.
    server->React(ClientServiceType::Event, Tag<events_fbs::donate::ScavengeRequest>(),
                  Answer("event_donate"));

    // The server answers this one with an error, so the reader has no PrankResponse to work on and
    // read stays empty.
    const auto prank = Send<events_fbs::prank::PrankRequest>(
        [](B& b) { return events_fbs::prank::CreatePrankRequestDirect(b, "ev-1", "u-2"); },
        [](const auto& answer) { return std::to_string(EventAnswers::Wallet(answer).lucky_tokens()); });
    const auto info = Send<events_fbs::GetEventInfoRequest>(
        [](B& b) { return events_fbs::CreateGetEventInfoRequestDirect(b, "ev-1"); },
        [](const auto& answer) { return EventAnswers::Info(answer).title()->str(); });
    // The reader touches only A, yet the error expected below names ContestantB: Contestants
    // checks both sides before it hands over either.
    const auto pair = Send<style::GetContestantsRequest>(
        [](B& b) { return style::CreateGetContestantsRequestDirect(b, "ev-1"); },
        [](const auto& answer) { return std::to_string(EventAnswers::Contestants(answer).A->entry_id()); });
    // EventAnswers::Wallet serves the prank and the donate answers alike. Its message names the
    // response it was given, hence "DonateResponse has no EventWallet."
    const auto donation = Send<events_fbs::donate::DonateRequest>(
        [](B& b) {
            return events_fbs::donate::CreateDonateRequestDirect(b, "ev-1",
                                                                 events_fbs::donate::DonateTrack::TrackB);
        },
        [](const auto& answer) { return std::to_string(EventAnswers::Wallet(answer).lucky_tokens()); });
    // The server answers this request with the event_donate fixture, whose member is not the one a
    // ScavengeRequest waits for. The request stays open until the timeout cancels it, and the
    // reader's "answered" is never produced.
    const auto scavenge = Send<events_fbs::donate::ScavengeRequest>(
        [](B& b) { return events_fbs::donate::CreateScavengeRequestDirect(b, "ev-1", "u-3"); },
        [](const auto&) { return std::string("answered"); });
    Await(prank);
    Await(info);
    Await(pair);
    Await(donation);
    Await(scavenge);

    EXPECT_NE(prank->error, nullptr);
    EXPECT_EQ(prank->read, "");
    // Each row points at the outcome's shared_ptr instead of copying it, so the loop dereferences
    // twice: once to the shared_ptr and once to the outcome.
    const std::pair<const std::shared_ptr<Outcome>*, const char*> missing[] = {
        {&info, "GetEventInfoResponse has no EventInfo."},
        {&pair, "GetContestantsResponse has no ContestantB."},
        {&donation, "DonateResponse has no EventWallet."},
    };
    for (const auto& [outcome, message] : missing) {
        const auto* error = As<ProtocolException>((*outcome)->error);
        // A failed assertion leaves the whole test, so the message is streamed to tell which row
        // it was.
        ASSERT_NE(error, nullptr) << message;
        EXPECT_EQ(error->Message(), message);
        EXPECT_EQ((*outcome)->read, "");
    }
    // A timeout shows up as a cancellation, unlike the ProtocolException of the rows above, whose
    // answers did arrive.
    EXPECT_NE(As<AsyncCancelException>(scavenge->error), nullptr)
        << "another member with the same id times out";
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(EventSessionTest, UnaskedEventsReachTheirSignalsAndNoneOrTagsPastTheUnionAreNotHandled) {
    std::vector<std::string> notHandled;
    UncaughtExceptionHandler<base::NotImplementedException> onNotHandled =
        [&notHandled](const base::NotImplementedException& e) {
            notHandled.push_back(e.Message());
            return true;
        };
    // The handler and the two listeners below write to local vectors by reference, so they have to
    // be removed before the test returns by whatever path.
    UncaughtExceptions::AddHandler(onNotHandled);
    std::vector<float> multipliers;
    SignalDelegate<ServerMessage<events_fbs::PartyTimeStartedEvent>> onPartyTime(
        [&](const ServerMessage<events_fbs::PartyTimeStartedEvent>& message) {
            multipliers.push_back(events::TicketMultiplier(*message.Content, std::chrono::seconds(0)));
        });
    Signal<ServerMessage<events_fbs::PartyTimeStartedEvent>>::AddListener(onPartyTime);
    std::vector<std::string> updates;
    SignalDelegate<ServerMessage<events_fbs::EventUpdatedEvent>> onUpdate(
        [&](const ServerMessage<events_fbs::EventUpdatedEvent>& message) {
            // Read has three results, and each gets its own word: nothing at all is "dropped", an
            // update without an event is "ended", and an update with one gives the event's id.
            const auto update = EventPushes::Read(*message.Content);
            updates.push_back(!update         ? "dropped"
                              : update->Event ? update->Event->event_id()->str()
                                              : "ended");
        });
    Signal<ServerMessage<events_fbs::EventUpdatedEvent>>::AddListener(onUpdate);

    // The two frames nobody can handle are pushed ahead of the updates. The wait ends only when
    // three updates and the party time are in, and by then those two have been met as well.
    server->Push(ServerServiceType::Event, ContentWithTag(0));
    server->Push(ServerServiceType::Event, LoadFixture("event_party_time.bin"));
    server->Push(ServerServiceType::Event, ContentWithTag(29));
    server->Push(ServerServiceType::Event, LoadFixture("event_updated_no_wallet.bin"));
    server->Push(ServerServiceType::Event, LoadFixture("event_updated.bin"));
    server->Push(ServerServiceType::Event, LoadFixture("event_updated_none.bin"));
    const bool arrived = RunUntil([&] { return updates.size() == 3 && !multipliers.empty(); });

    // Everything is unregistered before arrived is asserted, since ASSERT_TRUE returns from the
    // test when it fails.
    Signal<ServerMessage<events_fbs::EventUpdatedEvent>>::RemoveListener(onUpdate);
    Signal<ServerMessage<events_fbs::PartyTimeStartedEvent>>::RemoveListener(onPartyTime);
    UncaughtExceptions::RemoveHandler(onNotHandled);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(multipliers, std::vector<float>{1.25f});
    // The order follows the pushes: the update without a wallet is dropped, event_updated brings
    // ev-8, and event_updated_none has no event and counts as ended.
    EXPECT_EQ(updates, (std::vector<std::string>{"dropped", "ev-8", "ended"}));
    EXPECT_EQ(notHandled, (std::vector<std::string>{"Server message 'Event.NONE` not handled",
                                                    "Server message 'Event.29` not handled"}));
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(EventSessionTest, WhatTheWritersSendReadsBackWithFlatc) {
    server->React(ClientServiceType::Event, Tag<ootd::GetOOTDInfoRequest>(), Answer("event_ootd_info"));
    server->React(ClientServiceType::Event, Tag<style::JudgeContestantsRequest>(), Answer("event_judged"));
    server->React(ClientServiceType::Event, Tag<events_fbs::GetCrewEventDetailsRequest>(),
                  Answer("event_crew_details"));

    // The first contents are asked for without a hash, the next with the
    // hash of the first answer.
    const auto first =
        Send<ootd::GetOOTDInfoRequest>([](B& b) { return EventRequests::OOTDInfo(b, std::nullopt); },
                                       [](const auto& answer) { return answer.version_hash()->str(); });
    // This answer has to be in before the next request can be written, because that request sends
    // back the hash read here.
    Await(first);
    ASSERT_EQ(first->error, nullptr);
    const std::string hash = first->read;
    const auto next = Send<ootd::GetOOTDInfoRequest>(
        [hash](B& b) { return EventRequests::OOTDInfo(b, hash); }, [](const auto&) { return std::string(); });
    // A judgement first, then a vote with magic glasses on the pair that
    // judgement handed over.
    const auto earlier = Send<style::JudgeContestantsRequest>(
        [](B& b) { return EventRequests::Judge(b, "ev-1", nullptr, nullptr, JudgeVote::ForA); },
        [](const auto& answer) { return std::to_string(EventAnswers::Judged(answer).Next.A->entry_id()); });
    // Awaiting this judgement first also fixes the order of the received frames, so votes.at(1)
    // further down is the magic glasses vote.
    Await(earlier);
    ASSERT_EQ(earlier->error, nullptr);
    // Loads the same fixture the server answered with, to get at the pair itself and not just the
    // string the reader returned. judged points into pairBytes, so the bytes must stay alive while
    // anything reached through judged is still used.
    const auto pairBytes = LoadFixture("event_judged.bin");
    const auto* judged = flatbuffers::GetRoot<events_fbs::ServerContent>(pairBytes.data())
                             ->content_as_style_JudgeContestantsResponse();
    const auto shown = EventAnswers::Judged(*judged).Next;
    // A magic glasses vote names A as the chosen entry. A's id is 22, the value earlier->read
    // gives, so the frame should hold chosen_entry_id 22 and use_magic_glasses true.
    const auto vote = Send<style::JudgeContestantsRequest>(
        [shown](B& b) { return EventRequests::Judge(b, "ev-1", shown.A, shown.B, JudgeVote::MagicGlasses); },
        [](const auto&) { return std::string(); });
    const auto members = Send<events_fbs::GetCrewEventDetailsRequest>(
        [](B& b) { return EventRequests::CrewEventDetails(b, "crew-1", "ev-1", std::nullopt); },
        [](const auto&) { return std::string(); });
    Await(next);
    Await(vote);
    Await(members);
    EXPECT_EQ(next->error, nullptr);
    EXPECT_EQ(vote->error, nullptr);
    EXPECT_EQ(members->error, nullptr);
    EXPECT_EQ(earlier->read, "22");

    const auto asked = server->ReceivedOf(ClientServiceType::Event, Tag<ootd::GetOOTDInfoRequest>());
    const auto votes = server->ReceivedOf(ClientServiceType::Event, Tag<style::JudgeContestantsRequest>());
    const auto pages =
        server->ReceivedOf(ClientServiceType::Event, Tag<events_fbs::GetCrewEventDetailsRequest>());
    // The sizes are asserted before the at() calls below, and an exact count also shows that no
    // request was sent twice.
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_EQ(votes.size(), 2u);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(asked.at(0).id.has_value());
    // With no hash the writer leaves the field out altogether; an empty string would show up here
    // as a version_hash.
    EXPECT_EQ(Decoded(asked.at(0)),
              (Json{{"content_type", "ootd_GetOOTDInfoRequest"}, {"content", Json::object()}}));
    EXPECT_EQ(Decoded(asked.at(1)),
              (Json{{"content_type", "ootd_GetOOTDInfoRequest"}, {"content", {{"version_hash", "v-1"}}}}));
    // The comparison covers the whole content, so the vote must not carry the id of the other
    // contestant either.
    EXPECT_EQ(
        Decoded(votes.at(1)),
        (Json{{"content_type", "style_JudgeContestantsRequest"},
              {"content", {{"event_id", "ev-1"}, {"chosen_entry_id", 22}, {"use_magic_glasses", true}}}}));
    // The nullopt passed as the last argument leaves no trace in the frame: only the two ids are
    // written.
    EXPECT_EQ(Decoded(pages.at(0)), (Json{{"content_type", "GetCrewEventDetailsRequest"},
                                          {"content", {{"crew_id", "crew-1"}, {"event_id", "ev-1"}}}}));
}

}  // namespace
}  // namespace ql::test
