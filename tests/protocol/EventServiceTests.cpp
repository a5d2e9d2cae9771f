/*
 * Checks the event service's messages in both directions. The union tests pin the tag numbers and
 * the pairing of requests with answers. The request tests run the writers, wrap the result in the
 * client envelope and compare the content, decoded independently by flatc, with expected JSON. The
 * reading tests load stored server messages, pass them to EventAnswers or EventPushes, and check
 * both the values and what happens when a part is missing: an answer throws, while a pushed update
 * is dropped with a warning.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "ProtocolTestSupport.h"
#include "core/Log.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/events/EventAnswers.h"
#include "protocol/events/EventRequests.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
namespace style = events_fbs::style;

TEST(EventServiceUnionTest, ClientTagsRun1To15Then100To107AndServerTags1To28) {
    const auto client = test::UnionMembers(&events_fbs::EnumNameAnyClientContent);
    const auto server = test::UnionMembers(&events_fbs::EnumNameAnyServerContent);
    // Sixteen tags from 0 to 15 plus eight from 100 to 107 make 24, with NONE counted on both
    // sides. The sizes are fatal checks because a wrong count makes the rows below meaningless.
    ASSERT_EQ(client.size(), 24u);
    ASSERT_EQ(server.size(), 29u);
    for (int tag = 0; tag <= 15; ++tag)
        EXPECT_EQ(client.count(tag), 1u) << tag;
    for (int tag = 16; tag <= 99; ++tag)
        EXPECT_EQ(client.count(tag), 0u) << tag << " is unassigned";
    for (int tag = 100; tag <= 107; ++tag)
        EXPECT_EQ(client.count(tag), 1u) << tag;
    // Twenty-nine distinct tags from 0 that end at 28 leave no room for a gap, so the server side
    // needs no loop.
    EXPECT_EQ(server.rbegin()->first, 28);
    EXPECT_EQ(client.at(0), "NONE");
    EXPECT_EQ(server.at(0), "NONE");

    // Each sub-namespace's members carry its prefix; the rows where the two
    // directions part.
    const std::tuple<int, const char*, int, const char*> rows[] = {
        {1, "GetEventInfoRequest", 1, "GetEventInfoResponse"},
        {8, "StartPartyTimeRequest", 8, "StartPartyTimeResponse"},
        {9, "style_SubmitOutfitRequest", 9, "PartyTimeStartedEvent"},
        {12, "style_IncrementEntryLuckyTokenBoostRequest", 13, "style_IncrementEntryLuckyTokenBoostResponse"},
        {13, "prank_PrankRequest", 14, "prank_PrankResponse"},
        {15, "donate_ScavengeRequest", 16, "donate_ScavengeResponse"},
        {100, "GetCrewRecentEventPerformanceRequest", 20, "GetCrewRecentEventPerformanceResponse"},
        {104, "ootd_GetOOTDInfoRequest", 25, "ootd_GetOOTDInfoResponse"},
        {106, "GetLocalRanksRequest", 27, "GetLocalRanksResponse"},
        {107, "ootd_CheckOOTDRequest", 28, "ootd_CheckOOTDResponse"},
    };
    // An answer's tag can't be worked out from its request's. They agree up to 8, then differ by 1
    // at 12 and 13, by 80 at 100 and 20, and by 79 at 104 and 25.
    for (const auto& [clientTag, clientName, serverTag, serverName] : rows) {
        EXPECT_EQ(client.at(clientTag), clientName);
        EXPECT_EQ(server.at(serverTag), serverName);
    }
    // These are events with no request of their own. They take up server tags between the answers,
    // so answers after them move up by one, as 24 does for ootd_GetOOTDInfoResponse at 25.
    EXPECT_EQ(server.at(17), "ReceivedEventRewardsEvent");
    EXPECT_EQ(server.at(24), "EventItemIdsUpdatedEvent");
}

// Both tags come from the generated traits at compile time, with EventAnswer choosing the answer
// type. A type outside the union has the tag NONE, so a wrong mapping shows up as a name that
// doesn't match.
template <class Request>
void AddPair(std::map<std::string, std::string>& pairs) {
    const auto request = events_fbs::AnyClientContentTraits<Request>::enum_value;
    const auto answer = events_fbs::AnyServerContentTraits<EventAnswer<Request>>::enum_value;
    pairs[events_fbs::EnumNameAnyClientContent(request)] = events_fbs::EnumNameAnyServerContent(answer);
}

// The fold calls AddPair once for each type in the list. The map is keyed by request name, so a
// type listed twice leaves it one entry short and the size check notices.
template <class... Requests>
std::map<std::string, std::string> AnswerPairs() {
    std::map<std::string, std::string> pairs;
    (AddPair<Requests>(pairs), ...);
    return pairs;
}

// Every request waits for the member of its stem ending in "Response", the
// prefix included, though the tags of the two differ from 9 on.
TEST(EventServiceUnionTest, EveryRequestWaitsForItsStemsResponse) {
    using namespace events_fbs;
    const auto pairs =
        AnswerPairs<GetEventInfoRequest, GetEventRoomInfoRequest, IncrementLuckyTokenBoostRequest,
                    GetTierRewardsRequest, RefillEnergyRequest, ClaimCrewChestCycleTierRequest,
                    GetLeaderboardRequest, StartPartyTimeRequest, style::SubmitOutfitRequest,
                    style::GetContestantsRequest, style::JudgeContestantsRequest,
                    style::IncrementEntryLuckyTokenBoostRequest, prank::PrankRequest, donate::DonateRequest,
                    donate::ScavengeRequest, GetCrewRecentEventPerformanceRequest, GetCrewEventDetailsRequest,
                    GetLeaderboardRequestV2, GetTierRewardsRequestV2, ootd::GetOOTDInfoRequest,
                    ootd::SubmitOOTDRequest, GetLocalRanksRequest, ootd::CheckOOTDRequest>();
    // The client union has 24 members including NONE, which leaves 23 requests. A new request has
    // to be added to the list above as well as to this count.
    ASSERT_EQ(pairs.size(), 23u) << "every client member is a request";
    for (const auto& [request, answer] : pairs) {
        std::string expected = request;
        // Only the seven letters of "Request" are replaced, wherever they stand, so a suffix
        // survives: GetLeaderboardRequestV2 becomes GetLeaderboardResponseV2. A name without that
        // word would make replace throw.
        expected.replace(expected.find("Request"), 7, "Response");
        EXPECT_EQ(answer, expected) << request;
    }
}

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    auto builder = FlatBufferBuilderPool::Get();
    // The offset only has meaning inside this builder, so the content must be written before the
    // builder is moved into WrapEventRequest along with it.
    const auto offset = write(*builder);
    const ClientRequest request = WrapEventRequest(std::move(builder), offset);
    // The service type appears twice, on the request object and inside the serialized message, and
    // the two have to agree.
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Event);
    const auto message =
        VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::Event);
    // The payload is a FlatBuffer of its own, nested as bytes in the envelope. Decoding it with
    // flatc against the schema keeps the check independent of the generated C++ readers.
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Events",
                                 "fbs.networking.socket.events.ClientContent");
}

// Hides the request type behind a plain function returning JSON, so writers for different requests
// fit into one table. The writer is captured by value because the returned function runs later,
// after this parameter is gone.
template <class Request>
std::function<Json()> Case(std::function<flatbuffers::Offset<Request>(B&)> write) {
    return [write] { return Written<Request>(write); };
}

// In JSON, flatc shows a union as two keys, the value and its type under the same name with
// "_type" added.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// A contestant as an answer hands it over, built on its own.
class Contestant {
public:
    explicit Contestant(uint32_t entry) {
        _builder.Finish(fbs::events::style::CreateStyleContestant(_builder, entry));
    }
    // The table lives in _builder, so the pointer is valid only while this Contestant exists.
    const fbs::events::style::StyleContestant* Get() const {
        return flatbuffers::GetRoot<fbs::events::style::StyleContestant>(_builder.GetBufferPointer());
    }

private:
    B _builder;
};

TEST(EventRequestTest, WritersPutOnTheWireWhatTheirRulesSay) {
    using R = EventRequests;
    const Contestant a(11);
    const Contestant b(22);
    // The rows only store the calls; the loop at the end runs them. They capture a and b by
    // reference, so both must outlive the table. The comparison covers the whole JSON value, so an
    // unexpected field fails a row just as a missing one does. A request without fields is written
    // as Json::object(), since empty braces would mean null.
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"vote for A", Case<style::JudgeContestantsRequest>([&](B& f) {
             return R::Judge(f, "ev-1", a.Get(), b.Get(), JudgeVote::ForA);
         }),
         Member("style_JudgeContestantsRequest", {{"event_id", "ev-1"}, {"chosen_entry_id", 11}})},
        {"vote for B", Case<style::JudgeContestantsRequest>([&](B& f) {
             return R::Judge(f, "ev-1", a.Get(), b.Get(), JudgeVote::ForB);
         }),
         Member("style_JudgeContestantsRequest", {{"event_id", "ev-1"}, {"chosen_entry_id", 22}})},
        {"magic glasses carry A's entry", Case<style::JudgeContestantsRequest>([&](B& f) {
             // Using the glasses isn't a vote of its own on the wire: it sends entry 11, as a vote
             // for A does, and only the extra flag tells the two apart.
             return R::Judge(f, "ev-1", a.Get(), b.Get(), JudgeVote::MagicGlasses);
         }),
         Member("style_JudgeContestantsRequest",
                {{"event_id", "ev-1"}, {"chosen_entry_id", 11}, {"use_magic_glasses", true}})},
        {"no contestant known", Case<style::JudgeContestantsRequest>([&](B& f) {
             // Without contestants there is no entry to name. The writer must not dereference the
             // null pointers, and the request still goes out with its event but no
             // chosen_entry_id.
             return R::Judge(f, "ev-1", nullptr, nullptr, JudgeVote::ForB);
         }),
         Member("style_JudgeContestantsRequest", {{"event_id", "ev-1"}})},
        {"first outfit-of-the-day contents",
         Case<events_fbs::ootd::GetOOTDInfoRequest>([](B& f) { return R::OOTDInfo(f, std::nullopt); }),
         Member("ootd_GetOOTDInfoRequest", Json::object())},
        {"next contents",
         Case<events_fbs::ootd::GetOOTDInfoRequest>([](B& f) { return R::OOTDInfo(f, "v-1"); }),
         Member("ootd_GetOOTDInfoRequest", {{"version_hash", "v-1"}})},
        {"look submitted", Case<events_fbs::ootd::SubmitOOTDRequest>([](B& f) {
             // Items come first, then their vector, then the list, because FlatBuffers builds
             // children before the tables that refer to them.
             const flatbuffers::Offset<fbs::clothing::ClothingEntity> items[] = {
                 fbs::clothing::CreateClothingEntityDirect(f, "hat-1")};
             return R::SubmitOOTD(f, fbs::clothing::CreateClothingEntityList(f, f.CreateVector(items, 1)));
         }),
         Member("ootd_SubmitOOTDRequest",
                {{"clothes", {{"entities", {{{"descriptor_id", "hat-1"}}}}}}, {"emote_id", ""}})},
        {"first page of crew members", Case<events_fbs::GetCrewEventDetailsRequest>([](B& f) {
             // The first page is asked for by leaving last_member_id out, and the next one by
             // sending the last member already received, here "u-20".
             return R::CrewEventDetails(f, "crew-1", "ev-1", std::nullopt);
         }),
         Member("GetCrewEventDetailsRequest", {{"crew_id", "crew-1"}, {"event_id", "ev-1"}})},
        {"next page of crew members", Case<events_fbs::GetCrewEventDetailsRequest>([](B& f) {
             return R::CrewEventDetails(f, "crew-1", "ev-1", "u-20");
         }),
         Member("GetCrewEventDetailsRequest",
                {{"crew_id", "crew-1"}, {"event_id", "ev-1"}, {"last_member_id", "u-20"}})},
    };
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

TEST(EventRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    // Required fields are checked when a table is closed, and a missing one is expected to throw
    // here. Where a table has several, the row fills in the earlier ones, as with the refill that
    // has its event but no collectible.
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"event info without the event", [](B& b) { events_fbs::CreateGetEventInfoRequest(b); }},
        {"room info without the code name", [](B& b) { events_fbs::CreateGetEventRoomInfoRequest(b); }},
        {"refill without the collectible",
         [](B& b) { events_fbs::CreateRefillEnergyRequest(b, b.CreateString("ev-1")); }},
        {"crew details without the event",
         [](B& b) { events_fbs::CreateGetCrewEventDetailsRequest(b, b.CreateString("crew-1")); }},
        {"outfit without its items",
         [](B& b) { style::CreateSubmitOutfitRequest(b, b.CreateString("ev-1"), 1); }},
        {"prank without its target",
         [](B& b) { events_fbs::prank::CreatePrankRequest(b, b.CreateString("ev-1")); }},
        {"scavenge without its target",
         [](B& b) { events_fbs::donate::CreateScavengeRequest(b, b.CreateString("ev-1")); }},
        {"look without clothes", [](B& b) { events_fbs::ootd::CreateSubmitOOTDRequest(b); }},
    };
    for (const auto& [name, build] : missing) {
        // A build that throws leaves its table half open, so the builder can't be used again and
        // each row gets a new one.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
}

// ---- Answers and events -----------------------------------------------------

class EventReadTest : public ::testing::Test {
protected:
    // Collects warnings from the program-wide log for the length of one test, so that a test can
    // tell a silent result from a reported one. Other levels are ignored.
    void SetUp() override {
        _onLog = Log::LogAddedHandler([this](LogLevel level, const std::string& text) {
            if (level == LogLevel::Warning)
                warnings.push_back(text);
        });
        Log::LogAdded.Add(_onLog);
    }
    // The handler holds a pointer to this fixture. It must be removed before the fixture is
    // destroyed, or the next log line would call into a dead object, and it is kept in _onLog so
    // that the same handler can be named here.
    void TearDown() override { Log::LogAdded.Remove(_onLog); }

    // Takes the fixture's name without its extension. The bytes and the opened buffer are both
    // stored in the fixture, so the returned reference and any pointers read from it remain usable
    // until the test ends. Several messages can be open at once: when _bytes grows, its inner
    // vectors are moved but their heap memory stays where it is.
    const events_fbs::ServerContent& Open(const char* fixture) {
        _bytes.push_back(test::LoadFixture(std::string(fixture) + ".bin"));
        _contents.push_back(VerifiedBuffer<events_fbs::ServerContent>::Open(_bytes.back(), "Event content"));
        return *_contents.back().Root();
    }

    std::vector<std::string> warnings;

private:
    Log::LogAddedHandler _onLog;
    std::vector<std::vector<uint8_t>> _bytes;
    // Declared after _bytes so that it is destroyed first, before the bytes it was opened on.
    std::vector<VerifiedBuffer<events_fbs::ServerContent>> _contents;
};

TEST_F(EventReadTest, AnswersWithTheirFieldsHandThemOver) {
    // A content_as accessor returns null when the message holds another member, so a fixture must
    // contain exactly the type it is asked for.
    EXPECT_EQ(EventAnswers::Info(*Open("event_get_info").content_as_GetEventInfoResponse()).title()->str(),
              "Carnival Week");
    const auto pair =
        EventAnswers::Contestants(*Open("event_contestants").content_as_style_GetContestantsResponse());
    EXPECT_EQ(pair.A->entry_id(), 11u);
    EXPECT_EQ(pair.B->entry_id(), 22u);

    // One answer carries three things: the next pair to judge, the updated wallet, and the shares
    // for the pair just judged. Next.A being 22 therefore belongs to the coming round, not to the
    // 51 and 49 checked below.
    const auto judged =
        EventAnswers::Judged(*Open("event_judged").content_as_style_JudgeContestantsResponse());
    EXPECT_EQ(judged.Next.A->entry_id(), 22u);
    EXPECT_EQ(judged.Wallet->energy()->amount(), 3);
    EXPECT_EQ(judged.Shares, (events::JudgingShares{51, 49})) << "3 and 3, A won";
    // Both weights absent: an even split, not a division by zero.
    const auto even =
        EventAnswers::Judged(*Open("event_judged_even_zero").content_as_style_JudgeContestantsResponse());
    EXPECT_EQ(even.Shares, (events::JudgingShares{49, 51})) << "0 and 0, B won";

    // Wallet accepts three different answer types and returns the wallet from each, so every one
    // is read once with the same 40 tokens.
    EXPECT_EQ(EventAnswers::Wallet(*Open("event_prank").content_as_prank_PrankResponse()).lucky_tokens(),
              40u);
    EXPECT_EQ(EventAnswers::Wallet(*Open("event_donate").content_as_donate_DonateResponse()).lucky_tokens(),
              40u);
    EXPECT_EQ(
        EventAnswers::Wallet(*Open("event_scavenge").content_as_donate_ScavengeResponse()).lucky_tokens(),
        40u);
}

TEST_F(EventReadTest, AnswersMissingWhatTheServerAlwaysSendsFailNamingIt) {
    // The message names the table that lacks the field, which isn't always the answer itself: a
    // missing end position is reported for StyleContestant and missing energy for EventWallet. The
    // lambdas open their fixtures only when the loop calls them.
    const std::tuple<const char*, std::function<void()>, const char*> cases[] = {
        {"no event info",
         [&] { EventAnswers::Info(*Open("event_get_info_empty").content_as_GetEventInfoResponse()); },
         "GetEventInfoResponse has no EventInfo."},
        {"pair without B",
         [&] {
             EventAnswers::Contestants(
                 *Open("event_contestants_no_b").content_as_style_GetContestantsResponse());
         },
         "GetContestantsResponse has no ContestantB."},
        {"contestant without its end position",
         [&] {
             EventAnswers::Contestants(
                 *Open("event_contestants_no_position").content_as_style_GetContestantsResponse());
         },
         "StyleContestant has no EndPos."},
        {"judgement without a wallet",
         [&] {
             EventAnswers::Judged(
                 *Open("event_judged_no_wallet").content_as_style_JudgeContestantsResponse());
         },
         "JudgeContestantsResponse has no EventWallet."},
        {"judgement without A",
         [&] {
             EventAnswers::Judged(
                 *Open("event_judged_no_contestant_a").content_as_style_JudgeContestantsResponse());
         },
         "JudgeContestantsResponse has no ContestantA."},
        {"prank without a wallet",
         [&] { EventAnswers::Wallet(*Open("event_prank_no_wallet").content_as_prank_PrankResponse()); },
         "PrankResponse has no EventWallet."},
        {"donation without a wallet",
         [&] { EventAnswers::Wallet(*Open("event_donate_no_wallet").content_as_donate_DonateResponse()); },
         "DonateResponse has no EventWallet."},
        {"scavenge wallet without energy",
         [&] {
             EventAnswers::Wallet(*Open("event_scavenge_no_energy").content_as_donate_ScavengeResponse());
         },
         "EventWallet has no Energy."},
    };
    for (const auto& [name, read, message] : cases) {
        // Written out instead of using EXPECT_THROW because the text of the exception is checked
        // too. If nothing is thrown, ADD_FAILURE records it and the loop goes on to the remaining
        // rows.
        try {
            read();
            ADD_FAILURE() << name << " was read";
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.Message(), message) << name;
        }
    }
}

// Three outcomes have to stay distinct: a value with an event replaces the current one, a value
// whose Event is null ends it, and no value at all means the update was ignored. Callers must
// therefore test the optional before looking at Event.
TEST_F(EventReadTest, AnEventUpdateWithoutItsWalletIsDroppedAndOneWithoutAnEventEndsIt) {
    const auto replaced = EventPushes::Read(*Open("event_updated").content_as_EventUpdatedEvent());
    ASSERT_TRUE(replaced.has_value());
    ASSERT_NE(replaced->Event, nullptr);
    EXPECT_EQ(replaced->Event->event_id()->str(), "ev-8");

    const auto ended = EventPushes::Read(*Open("event_updated_none").content_as_EventUpdatedEvent());
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Event, nullptr) << "no event is active any more";
    // Ending an event is a normal update, so neither of the two reads so far may have logged
    // anything. This also makes the count of one below belong to the dropped update alone.
    EXPECT_TRUE(warnings.empty());

    EXPECT_FALSE(
        EventPushes::Read(*Open("event_updated_no_wallet").content_as_EventUpdatedEvent()).has_value());
    // Fatal, because warnings[0] is read next and doesn't exist if nothing was logged.
    ASSERT_EQ(warnings.size(), 1u);
    // Searches for the text instead of comparing the whole line, so anything the log puts around
    // it doesn't matter.
    EXPECT_NE(warnings[0].find("Dropped an event update: Event has no EventWallet."), std::string::npos)
        << warnings[0];
}

}  // namespace
}  // namespace ql
