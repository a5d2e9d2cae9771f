/*
 * Pins down the messages of the crew service in both directions against the generated schema code.
 * Requests are built by CrewRequests, wrapped as a client message and decoded to JSON with flatc,
 * so the expectations are compared with what was really written, including which fields are
 * absent. Other tests compare the tags of the client and server unions, the rank that a member
 * action leads to, and the exceptions raised for missing required fields. Answers go the other
 * way: recorded bytes are verified, opened as one union member and then read. The helper templates
 * carry the request or answer type through these steps, so each test supplies just its cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "ProtocolTestSupport.h"
#include "base/Exceptions.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/crew/CrewRequests.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
using Rank = fbs::crew::CrewRank;

// The two unions are numbered apart, so a request's tag can't be used as its answer's tag. Up to
// 12 the numbers happen to match; from 13 on the server union has events in between, which pushes
// the later responses up. Sixteen members with 15 as the highest tag also mean that no number is
// skipped, and the same holds for eighteen and 17.
TEST(CrewServiceUnionTest, TagsAgreeUpTo12AndPartAfter) {
    const auto client = test::UnionMembers(&crew_fbs::EnumNameAnyClientContent);
    const auto server = test::UnionMembers(&crew_fbs::EnumNameAnyServerContent);
    ASSERT_EQ(client.size(), 16u);
    ASSERT_EQ(server.size(), 18u);
    EXPECT_EQ(client.rbegin()->first, 15);
    EXPECT_EQ(server.rbegin()->first, 17);
    // Starts at 1 because tag 0 is the NONE member that FlatBuffers gives every union, and its
    // name has no "Request" to replace.
    for (int tag = 1; tag <= 12; ++tag) {
        std::string answer = client.at(tag);
        // The search runs from the end because of GetJoinRequestsRequest at tag 12: the first
        // "Request" in it sits in the middle, and replacing that one would give
        // GetJoinResponsesRequest instead of GetJoinRequestsResponse.
        answer.replace(answer.rfind("Request"), 7, "Response");
        EXPECT_EQ(server.at(tag), answer) << tag;
    }
    // The server union has two more members than the client one, so client tag 15 is repeated to
    // let the rows reach server tags 16 and 17.
    const std::tuple<int, const char*, int, const char*> parted[] = {
        {13, "GetCrewProfileRequest", 13, "NewJoinRequestEvent"},
        {14, "GetCrewInvitesRequest", 14, "GetCrewProfileResponse"},
        {15, "CancelCrewInviteRequest", 15, "CrewUpdatedEvent"},
        {15, "CancelCrewInviteRequest", 16, "GetCrewInvitesResponse"},
        {15, "CancelCrewInviteRequest", 17, "CancelCrewInviteResponse"},
    };
    for (const auto& [clientTag, clientName, serverTag, serverName] : parted) {
        EXPECT_EQ(client.at(clientTag), clientName);
        EXPECT_EQ(server.at(serverTag), serverName);
    }
}

// Takes the request's tag from the client union and the tag of the type that CrewAnswer maps it to
// from the server union, then checks that both names share a stem. A mapping to a type outside the
// server union would still compile, since the generated traits fall back to NONE; the name
// comparison is what catches it.
template <class Request>
void AddAnswer(std::map<std::string, std::pair<int, int>>& pairs) {
    const auto request = crew_fbs::AnyClientContentTraits<Request>::enum_value;
    const auto answer = crew_fbs::AnyServerContentTraits<CrewAnswer<Request>>::enum_value;
    std::string stem = crew_fbs::EnumNameAnyClientContent(request);
    // The replacement changes stem in place, so the key below has to be fetched anew from the
    // request's tag.
    EXPECT_EQ(stem.replace(stem.rfind("Request"), 7, "Response"), crew_fbs::EnumNameAnyServerContent(answer));
    pairs[crew_fbs::EnumNameAnyClientContent(request)] = {static_cast<int>(request), static_cast<int>(answer)};
}

// Ties the CrewAnswer mapping to the schema for each request type. A new request in the client
// union needs a line here and a higher count below.
TEST(CrewServiceUnionTest, EveryRequestWaitsForItsStemsResponse) {
    using namespace crew_fbs;
    // Keyed by request name, so a type listed twice takes up one entry and the count below comes
    // out short.
    std::map<std::string, std::pair<int, int>> pairs;
    AddAnswer<CreateCrewRequest>(pairs);
    AddAnswer<DisbandCrewRequest>(pairs);
    AddAnswer<FindCrewsRequest>(pairs);
    AddAnswer<GetCrewMembersRequest>(pairs);
    AddAnswer<GetCrewActivitiesRequest>(pairs);
    AddAnswer<GetCrewRoomsRequest>(pairs);
    AddAnswer<JoinCrewRequest>(pairs);
    AddAnswer<QuitCrewRequest>(pairs);
    AddAnswer<SendCrewInvitationRequest>(pairs);
    AddAnswer<SetMemberStatusRequest>(pairs);
    AddAnswer<UpdateCrewRequest>(pairs);
    AddAnswer<GetJoinRequestsRequest>(pairs);
    AddAnswer<GetCrewProfileRequest>(pairs);
    AddAnswer<GetCrewInvitesRequest>(pairs);
    AddAnswer<CancelCrewInviteRequest>(pairs);
    // Fifteen is the sixteen members of the client union less NONE.
    ASSERT_EQ(pairs.size(), 15u);
    // From here the distance between the tags grows: 12 to 12, 13 to 14 past NewJoinRequestEvent,
    // then 14 to 16 and 15 to 17 past CrewUpdatedEvent as well.
    EXPECT_EQ(pairs.at("GetJoinRequestsRequest"), std::make_pair(12, 12));
    EXPECT_EQ(pairs.at("GetCrewProfileRequest"), std::make_pair(13, 14));
    EXPECT_EQ(pairs.at("GetCrewInvitesRequest"), std::make_pair(14, 16));
    EXPECT_EQ(pairs.at("CancelCrewInviteRequest"), std::make_pair(15, 17));
}

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The builder is handed over to WrapCrewRequest, so the content must be written into it first,
    // and it can't be used after the move.
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = write(*builder);
    const ClientRequest request = WrapCrewRequest(std::move(builder), offset);
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Crew);
    // There are two buffers, one inside the other: the message is opened here, while its payload
    // is a byte vector with a root of its own, which is why flatc gets that root's type
    // separately.
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::Crew);
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Crew",
                                 "fbs.networking.socket.crew.ClientContent");
}

// Hides the request type behind a plain function returning JSON, so that requests of different
// types fit in one table. Nothing is written until the returned function is called; it keeps its
// own copy of write, but whatever write captured by reference must still be alive then.
template <class Request>
std::function<Json()> Case(std::function<flatbuffers::Offset<Request>(B&)> write) {
    return [write] { return Written<Request>(write); };
}

// Builds the shape in which flatc prints a union: the member's name in one field and its table in
// the other.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// Sample flag for the requests. kFlag is the same flag as JSON, so the two have to be changed
// together.
crew::CrewFlagDesign Flag() {
    crew::CrewFlagDesign flag;
    flag.Pattern = 3;
    flag.BaseColor = {255, 0, 0};
    flag.PatternColor = {0, 0, 255};
    flag.Emblem = "owl";
    flag.EmblemColor = {0, 0, 0};
    return flag;
}

// Colours travel as hex text, the base colour first and the pattern colour second: {255, 0, 0}
// becomes "#FF0000" and {0, 0, 255} becomes "#0000FF". Black is written out too, not left out as a
// default.
const Json kFlag = {{"pattern", 3},
                    {"pattern_colors", {"#FF0000", "#0000FF"}},
                    {"emblem", "owl"},
                    {"emblem_color", "#000000"}};

// The limit counts characters, not bytes: two accented letters take four bytes and still count as
// too short. A text below the limit isn't refused; the request goes out with an empty name, the
// same as when nothing was typed.
TEST(CrewRequestTest, SearchesSendTheTextFromThreeCharactersOn) {
    using Find = crew_fbs::FindCrewsRequest;
    const std::tuple<const char*, std::string_view, Json> cases[] = {
        {"nothing typed", "", {{"name", ""}}},
        {"two characters", "ow", {{"name", ""}}},
        {"three characters", "owl", {{"name", "owl"}}},
        // Three characters in seven bytes.
        {"three characters beyond ASCII", "\xC3\xA9t\xE2\x82\xAC", {{"name", "\xC3\xA9t\xE2\x82\xAC"}}},
        {"two characters in four bytes", "\xC3\xA9\xC3\xA9", {{"name", ""}}},
    };
    for (const auto& [name, text, content] : cases) {
        const auto written = Written<Find>([text](B& b) { return CrewRequests::Find(b, text); });
        EXPECT_EQ(written, Member("FindCrewsRequest", content)) << name;
    }
}

TEST(CrewRequestTest, RequestsCarryWhatTheirRulesAsk) {
    using R = CrewRequests;
    // The cases below capture this by reference and run only in the loop at the end, so it has to
    // outlive the table.
    crew::CrewFlagDesign flag = Flag();
    // A field missing from the expected JSON must be missing from the buffer as well. That is why
    // a private crew shows no "open", an emptied description vanishes from the update, and the
    // first invites page has no last_invitee_id.
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"create, private, with a description",
         Case<crew_fbs::CreateCrewRequest>(
             [&](B& b) { return R::Create(b, CrewDraft{"Owls", flag, "We fly at night.", false}); }),
         Member("CreateCrewRequest", {{"name", "Owls"}, {"flag", kFlag}, {"description", "We fly at night."}})},
        {"create, open, no description",
         Case<crew_fbs::CreateCrewRequest>(
             [&](B& b) { return R::Create(b, CrewDraft{"Owls", flag, std::nullopt, true}); }),
         Member("CreateCrewRequest", {{"name", "Owls"}, {"flag", kFlag}, {"open", true}})},
        {"update with an emptied description",
         Case<crew_fbs::UpdateCrewRequest>([&](B& b) { return R::Update(b, CrewDraft{"Larks", flag, "", true}); }),
         Member("UpdateCrewRequest", {{"name", "Larks"}, {"flag", kFlag}, {"open", true}})},
        {"members never carry a page",
         Case<crew_fbs::GetCrewMembersRequest>([](B& b) { return R::Members(b, "crew-1"); }),
         Member("GetCrewMembersRequest", {{"crew_id", "crew-1"}})},
        {"first invites page",
         Case<crew_fbs::GetCrewInvitesRequest>([](B& b) { return R::Invites(b, "crew-1", std::nullopt); }),
         Member("GetCrewInvitesRequest", {{"crew_id", "crew-1"}})},
        {"next invites page",
         Case<crew_fbs::GetCrewInvitesRequest>([](B& b) { return R::Invites(b, "crew-1", "u-4"); }),
         Member("GetCrewInvitesRequest", {{"crew_id", "crew-1"}, {"last_invitee_id", "u-4"}})},
        {"accept a join request",
         Case<crew_fbs::SetMemberStatusRequest>(
             [](B& b) { return R::SetMemberStatus(b, "u-5", MemberAction::AcceptJoinRequest, Rank::Requested); }),
         Member("SetMemberStatusRequest", {{"user_id", "u-5"}, {"rank", "Member"}})},
        // NONE is the default, so a decline is the user id alone.
        {"decline a join request",
         Case<crew_fbs::SetMemberStatusRequest>(
             [](B& b) { return R::SetMemberStatus(b, "u-5", MemberAction::DeclineJoinRequest, Rank::Requested); }),
         Member("SetMemberStatusRequest", {{"user_id", "u-5"}})},
        {"no fields", Case<crew_fbs::QuitCrewRequest>([](B& b) { return crew_fbs::CreateQuitCrewRequest(b); }),
         Member("QuitCrewRequest", Json::object())},
    };
    for (const auto& [name, write, content] : cases)
        EXPECT_EQ(write(), content) << name;
}

// Promote and Demote climb and descend Member, Senior, Admin, Founder one step at a time. RankFor
// gives nullopt where there is no step: above Founder, below Member, from Invited or Requested,
// and from a number such as 9 that has no rank.
TEST(CrewRequestTest, RanksMoveOneStepBetweenMemberAndFounder) {
    using A = MemberAction;
    const std::tuple<A, Rank, std::optional<Rank>> cases[] = {
        {A::AcceptJoinRequest, Rank::Requested, Rank::Member},
        {A::DeclineJoinRequest, Rank::Requested, Rank::NONE},
        {A::Remove, Rank::Member, Rank::NONE},
        {A::Promote, Rank::Member, Rank::Senior},
        {A::Promote, Rank::Senior, Rank::Admin},
        {A::Promote, Rank::Admin, Rank::Founder},
        {A::Promote, Rank::Founder, std::nullopt},
        {A::Promote, Rank::Invited, std::nullopt},
        {A::Demote, Rank::Founder, Rank::Admin},
        {A::Demote, Rank::Admin, Rank::Senior},
        {A::Demote, Rank::Senior, Rank::Member},
        {A::Demote, Rank::Member, std::nullopt},
        {A::Demote, Rank::Requested, std::nullopt},
        {A::Promote, static_cast<Rank>(9), std::nullopt},
    };
    for (const auto& [action, current, expected] : cases) {
        // Printed as numbers because the last case has no enumerator to name.
        EXPECT_EQ(CrewRequests::RankFor(action, current), expected)
            << static_cast<int>(action) << " from " << static_cast<int>(current);
    }
    B b;
    // Both pairs give nullopt in the table above. SetMemberStatus turns that into an exception, so
    // no request with a made-up rank is written.
    EXPECT_THROW(CrewRequests::SetMemberStatus(b, "u-1", A::Promote, Rank::Founder), base::ArgumentException);
    EXPECT_THROW(CrewRequests::SetMemberStatus(b, "u-1", A::Demote, Rank::Member), base::ArgumentException);
}

// A missing required field shows up as an exception while the table is being built, before there
// is a message to send. An offset of 0, passed or defaulted, means that the field is absent.
// Requests with two required fields appear twice, once for each gap, with the other field filled
// in so that it can't be the cause.
TEST(CrewRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    // Called inside the argument lists, so the flag's table is complete before the request's table
    // starts; FlatBuffers doesn't allow one table to be built inside another.
    const auto flag = [](B& b) { return crew::WriteCrewFlag(b, Flag()); };
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"create without a name", [&](B& b) { crew_fbs::CreateCreateCrewRequest(b, 0, flag(b)); }},
        {"create without a flag", [](B& b) { crew_fbs::CreateCreateCrewRequest(b, b.CreateString("Owls")); }},
        {"update without a name", [&](B& b) { crew_fbs::CreateUpdateCrewRequest(b, 0, flag(b)); }},
        {"update without a flag", [](B& b) { crew_fbs::CreateUpdateCrewRequest(b, b.CreateString("Owls")); }},
        {"join without a crew", [](B& b) { crew_fbs::CreateJoinCrewRequest(b); }},
        {"invitation without a user", [](B& b) { crew_fbs::CreateSendCrewInvitationRequest(b); }},
        {"rank without a user", [](B& b) { crew_fbs::CreateSetMemberStatusRequest(b, 0, Rank::Member); }},
        {"invites without a crew", [](B& b) { crew_fbs::CreateGetCrewInvitesRequest(b); }},
        {"cancel without a user",
         [](B& b) { crew_fbs::CreateCancelCrewInviteRequest(b, 0, b.CreateString("crew-1")); }},
        {"cancel without a crew", [](B& b) { crew_fbs::CreateCancelCrewInviteRequest(b, b.CreateString("u-1")); }},
    };
    for (const auto& [name, build] : missing) {
        // A new builder for each case, so that nothing left by a build that threw carries over to
        // the next.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
    // The search and both lists by crew need nothing.
    B b;
    EXPECT_NO_THROW(crew_fbs::CreateFindCrewsRequest(b));
    EXPECT_NO_THROW(crew_fbs::CreateGetCrewMembersRequest(b));
    EXPECT_NO_THROW(crew_fbs::CreateGetCrewProfileRequest(b));
}

// Verifies the bytes and returns the union member as T, or null if the tag names another type. The
// pointer leads into bytes, so callers keep the vector in a variable for as long as they read. The
// check is an EXPECT because gtest's ASSERT macros work only in functions returning void.
template <class T>
const T* ContentOf(const std::vector<uint8_t>& bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    EXPECT_TRUE(verifier.VerifyBuffer<crew_fbs::ServerContent>(nullptr));
    return flatbuffers::GetRoot<crew_fbs::ServerContent>(bytes.data())->content_as<T>();
}

// The schema lets the profile be absent: the second fixture passes the verifier and opens as the
// right answer type. It is CrewAnswers::Profile that turns the gap into an exception, so callers
// get a profile they can read without a null check.
TEST(CrewAnswerTest, AProfileAnswerWithoutItsProfileIsRefused) {
    const auto full = test::LoadFixture("crew_profile_answer.bin");
    const auto* answer = ContentOf<crew_fbs::GetCrewProfileResponse>(full);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(CrewAnswers::Profile(*answer).crew()->name()->str(), "Owls");

    const auto empty = test::LoadFixture("crew_profile_answer_empty.bin");
    const auto* bare = ContentOf<crew_fbs::GetCrewProfileResponse>(empty);
    ASSERT_NE(bare, nullptr);
    // Caught by hand instead of with EXPECT_THROW because the text matters too: it names both the
    // answer and the missing part.
    try {
        CrewAnswers::Profile(*bare);
        FAIL() << "an answer without its profile was read";
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.Message(), "GetCrewProfileResponse has no CrewProfile.");
    }
}

// An update without a crew is a valid event, not a broken one: crew() is null and the rank reads
// as NONE. Code handling CrewUpdatedEvent must test crew() before reading its id.
TEST(CrewAnswerTest, AbsentCrewsAndFlagsReadAsTheirMeaning) {
    const auto noCrew = test::LoadFixture("crew_updated_no_crew.bin");
    const auto* left = ContentOf<crew_fbs::CrewUpdatedEvent>(noCrew);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->crew(), nullptr) << "the user is in no crew any more";
    EXPECT_EQ(left->rank(), Rank::NONE);

    const auto moved = test::LoadFixture("crew_updated.bin");
    const auto* updated = ContentOf<crew_fbs::CrewUpdatedEvent>(moved);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->crew()->id()->str(), "crew-2");
    EXPECT_EQ(updated->rank(), Rank::Admin);

    const auto quit = test::LoadFixture("crew_quit_last_admin.bin");
    EXPECT_TRUE(ContentOf<crew_fbs::QuitCrewResponse>(quit)->is_last_admin());
}

}  // namespace
}  // namespace ql
