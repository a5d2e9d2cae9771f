// The crew service through the session against the loopback main server:
// requests go out under Crew (13) and are answered by (service, tag) with
// hand-written fixtures under Crew (14), where the tags of a request and its
// answer part after 12; a profile answer without its profile fails the
// request, the join-request event arrives and changes nothing, tags past the
// union are not handled, and what our writers put on the wire reads back
// with flatc.
#include "base/Exceptions.h"
#include "core/async/UncaughtExceptions.h"
#include "protocol/ProtocolException.h"
#include "protocol/crew/CrewRequests.h"
#include "tests/net/ServiceSessionTest.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// Reads the tag from the traits flatc generates for the client union. Those traits give NONE for a
// type outside the union, so Tag of such a type still compiles and yields 0 instead of failing.
template <class T>
constexpr std::uint8_t Tag() {
    // The cast strips the enum down to the byte that React and ReceivedOf match on, together with
    // the service.
    return static_cast<std::uint8_t>(crew_fbs::AnyClientContentTraits<T>::enum_value);
}

MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::Crew, LoadFixture(std::string(fixture) + ".bin"));
}

// Content with any tag, for tags no fixture can name.
std::vector<std::uint8_t> ContentWithTag(std::uint8_t tag) {
    // The member is finished before StartTable because FlatBuffers cannot build one table inside
    // another. The wrapper is then assembled field by field, which lets the tag be a raw byte the
    // union enum has no name for. The member stays a real DisbandCrewResponse whatever the tag
    // says.
    B b;
    const auto member = crew_fbs::CreateDisbandCrewResponse(b);
    const auto start = b.StartTable();
    b.AddOffset(crew_fbs::ServerContent::VT_CONTENT, member.Union());
    // AddElement leaves out a value equal to its default, here 0. ContentWithTag(0) thus carries
    // no tag field at all and reads back as NONE, while ContentWithTag(18) writes the byte 18.
    b.AddElement<std::uint8_t>(crew_fbs::ServerContent::VT_CONTENT_TYPE, tag, 0);
    b.Finish(flatbuffers::Offset<crew_fbs::ServerContent>(b.EndTable(start)));
    return Bytes(b);
}

class CrewSessionTest : public ServiceSessionTest<CrewAnswer> {
protected:
    // Decodes with flatc and the schema, not with our generated readers, so a writer and reader
    // that share one mistake cannot agree here. Fields that were not written are missing from the
    // JSON, which is how the tests see that something was left out.
    Json Decoded(const MainServer::Received& frame) {
        return DecodeWithFlatc(frame.payload, "Crew", "fbs.networking.socket.crew.ClientContent");
    }
};

TEST_F(CrewSessionTest, AnswersWhoseTagsPartFromTheRequestsEndThem) {
    // 13 asks, 14 answers; 14 asks, 16 answers; 4 asks and answers.
    server->React(ClientServiceType::Crew, Tag<crew_fbs::GetCrewProfileRequest>(), Answer("crew_profile_answer"));
    server->React(ClientServiceType::Crew, Tag<crew_fbs::GetCrewInvitesRequest>(), Answer("crew_invites_page"));
    server->React(ClientServiceType::Crew, Tag<crew_fbs::GetCrewMembersRequest>(), Answer("crew_members_page"));

    // All three requests go out before the first Await, so they are open together and each answer
    // has to find its own request. The readers return strings that own their text, so an outcome
    // keeps nothing that points into the answer.
    const auto profile = Send<crew_fbs::GetCrewProfileRequest>(
        [](B& b) { return crew_fbs::CreateGetCrewProfileRequestDirect(b, "crew-1"); },
        [](const auto& answer) { return CrewAnswers::Profile(answer).crew()->name()->str(); });
    const auto invites = Send<crew_fbs::GetCrewInvitesRequest>(
        [](B& b) { return CrewRequests::Invites(b, "crew-1", std::nullopt); },
        [](const auto& answer) { return answer.invitees()->Get(0)->username()->str(); });
    const auto members = Send<crew_fbs::GetCrewMembersRequest>(
        [](B& b) { return CrewRequests::Members(b, "crew-1"); },
        [](const auto& answer) {
            // Each member adds "name:rank " with a space after it, so the expected text below ends
            // in a space too: "ann:Founder bo:Member ".
            std::string names;
            for (const auto* member : *answer.members())
                names += member->user()->username()->str() + ":" + fbs::crew::EnumNameCrewRank(member->rank()) + " ";
            return names;
        });
    Await(profile);
    Await(invites);
    Await(members);
    EXPECT_EQ(profile->error, nullptr);
    EXPECT_EQ(profile->read, "Owls");
    EXPECT_EQ(invites->error, nullptr);
    EXPECT_EQ(invites->read, "dee");
    EXPECT_EQ(members->error, nullptr);
    EXPECT_EQ(members->read, "ann:Founder bo:Member ");

    // The members list asks for page 0 by leaving Page out, and the first
    // invites page has no cursor.
    const auto asked = server->ReceivedOf(ClientServiceType::Crew, Tag<crew_fbs::GetCrewMembersRequest>());
    // The assertion leaves the test before at(0) would throw on an empty list.
    ASSERT_EQ(asked.size(), 1u);
    // The whole object is compared, so a page field written by Members, even with the value 0,
    // would make this fail.
    EXPECT_EQ(Decoded(asked.at(0)),
              (Json{{"content_type", "GetCrewMembersRequest"}, {"content", {{"crew_id", "crew-1"}}}}));
    const auto invited = server->ReceivedOf(ClientServiceType::Crew, Tag<crew_fbs::GetCrewInvitesRequest>());
    ASSERT_EQ(invited.size(), 1u);
    EXPECT_EQ(Decoded(invited.at(0)),
              (Json{{"content_type", "GetCrewInvitesRequest"}, {"content", {{"crew_id", "crew-1"}}}}));
}

TEST_F(CrewSessionTest, AProfileAnswerWithoutItsProfileOrAnErrorFailsTheRequest) {
    MainServer::ErrorFields refused;
    refused.message = "Crew is full";
    server->React(ClientServiceType::Crew, Tag<crew_fbs::GetCrewProfileRequest>(),
                  Answer("crew_profile_answer_empty"));
    server->React(ClientServiceType::Crew, Tag<crew_fbs::JoinCrewRequest>(), MainServer::Reaction::Error(refused));

    // This answer is the right member and does reach the reader, where CrewAnswers::Profile finds
    // no profile; the exception becomes the outcome's error. The refused join differs: its reader
    // would return "member" or "asked", and read staying empty shows that it did not run to its
    // end.
    const auto profile = Send<crew_fbs::GetCrewProfileRequest>(
        [](B& b) { return crew_fbs::CreateGetCrewProfileRequestDirect(b, "crew-1"); },
        [](const auto& answer) { return CrewAnswers::Profile(answer).crew()->name()->str(); });
    const auto join = Send<crew_fbs::JoinCrewRequest>(
        [](B& b) { return crew_fbs::CreateJoinCrewRequestDirect(b, "crew-1"); },
        [](const auto& answer) { return std::string(answer.crew() ? "member" : "asked"); });
    Await(profile);
    Await(join);
    // As gives null for an error of another type, so it is asserted before Message is called.
    const auto* missing = As<ProtocolException>(profile->error);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Message(), "GetCrewProfileResponse has no CrewProfile.");
    EXPECT_EQ(profile->read, "");
    EXPECT_NE(join->error, nullptr);
    EXPECT_EQ(join->read, "");
    // Both failures belong to their requests alone; the connection they came over stays up.
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(CrewSessionTest, TheJoinRequestEventChangesNothingAndTagsPastTheUnionAreNotHandled) {
    std::vector<std::string> notHandled;
    // Kept in a named variable because RemoveHandler below is given the same object that
    // AddHandler got. It writes to notHandled by reference, so it must be removed before that
    // vector goes out of scope.
    UncaughtExceptionHandler<base::NotImplementedException> onNotHandled =
        [&notHandled](const base::NotImplementedException& e) {
            notHandled.push_back(e.Message());
            return true;
        };
    UncaughtExceptions::AddHandler(onNotHandled);
    std::vector<std::string> updates;
    SignalDelegate<ServerMessage<crew_fbs::CrewUpdatedEvent>> onUpdated(
        [&](const ServerMessage<crew_fbs::CrewUpdatedEvent>& message) {
            const auto* crew = message.Content->crew();
            updates.push_back(std::string(crew ? crew->id()->c_str() : "no crew") + " " +
                              fbs::crew::EnumNameCrewRank(message.Content->rank()));
        });
    Signal<ServerMessage<crew_fbs::CrewUpdatedEvent>>::AddListener(onUpdated);

    // The two updates are pushed last, and the wait below watches only for them. Once both are in,
    // the frames pushed earlier have had their turn, so notHandled can be checked without a wait
    // of its own.
    server->Push(ServerServiceType::Crew, ContentWithTag(0));
    server->Push(ServerServiceType::Crew, LoadFixture("crew_new_join_request.bin"));
    server->Push(ServerServiceType::Crew, ContentWithTag(18));
    server->Push(ServerServiceType::Crew, LoadFixture("crew_updated.bin"));
    server->Push(ServerServiceType::Crew, LoadFixture("crew_updated_no_crew.bin"));
    // The result is kept and asserted only after the listener and handler are removed. A failing
    // ASSERT returns at once, which would leave both registered with references to locals that no
    // longer exist.
    const bool arrived = RunUntil([&] { return updates.size() == 2; });

    Signal<ServerMessage<crew_fbs::CrewUpdatedEvent>>::RemoveListener(onUpdated);
    UncaughtExceptions::RemoveHandler(onNotHandled);
    ASSERT_TRUE(arrived);
    // The second update has neither a crew nor a rank to show: the null crew becomes "no crew" and
    // the rank prints as NONE.
    EXPECT_EQ(updates, (std::vector<std::string>{"crew-2 Admin", "no crew NONE"}));
    // Tag 13 is a member: it is delivered, to nobody, and raises nothing.
    EXPECT_EQ(notHandled, (std::vector<std::string>{"Server message 'Crew.NONE` not handled",
                                                    "Server message 'Crew.18` not handled"}));
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(CrewSessionTest, WhatTheWritersSendReadsBackWithFlatc) {
    // The last reaction of a tag stays in force: both searches are answered.
    server->React(ClientServiceType::Crew, Tag<crew_fbs::FindCrewsRequest>(), Answer("crew_found"));
    // The first search is awaited before the second is sent, which fixes their order in the
    // received list: at(0) is "ow" and at(1) is "owl".
    const auto shortText = Send<crew_fbs::FindCrewsRequest>([](B& b) { return CrewRequests::Find(b, "ow"); },
                                                            [](const auto&) { return std::string(); });
    Await(shortText);
    const auto longText = Send<crew_fbs::FindCrewsRequest>([](B& b) { return CrewRequests::Find(b, "owl"); },
                                                           [](const auto&) { return std::string(); });
    Await(longText);
    EXPECT_EQ(shortText->error, nullptr);
    EXPECT_EQ(longText->error, nullptr);
    const auto searches = server->ReceivedOf(ClientServiceType::Crew, Tag<crew_fbs::FindCrewsRequest>());
    ASSERT_EQ(searches.size(), 2u);
    // The two-letter text "ow" goes out as an empty name, while the three letters of "owl" go out
    // as they are. The name field is still written when empty, or the JSON would not show it.
    EXPECT_EQ(Decoded(searches.at(0)),
              (Json{{"content_type", "FindCrewsRequest"}, {"content", {{"name", ""}}}}));
    EXPECT_EQ(Decoded(searches.at(1)),
              (Json{{"content_type", "FindCrewsRequest"}, {"content", {{"name", "owl"}}}}));
}

}  // namespace
}  // namespace ql::test
