/*
 * Tests the world service's messages in both directions: which union tags exist, how answers are
 * read, what requests contain, and how a connect answer is interpreted. Answer bytes, from
 * fixtures or built by hand, go through VerifiedBuffer before a union member is read. Requests
 * take the opposite path: a WorldRequests writer fills a pooled builder, WrapWorldRequest wraps it
 * in a client message, and the inner payload is decoded to JSON for comparison with the expected
 * object. The connect tests share a fixture class that keeps the buffers alive, because the
 * answers they inspect hold pointers into them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ProtocolTestSupport.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/WorldRequests.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// Asks the generated name function about every non-zero value a one-byte union tag can take. Those
// functions return an empty string for a value without a member, so gaps drop out of the map. Tag
// 0 is skipped because FlatBuffers reserves it for NONE. The map is ordered, which lets callers
// read the lowest and highest tag from its two ends.
std::map<int, std::string> Members(const std::function<const char*(int)>& name) {
    std::map<int, std::string> members;
    for (int tag = 1; tag <= 255; ++tag) {
        const std::string n = name(tag);
        if (!n.empty())
            members[tag] = n;
    }
    return members;
}

// Pins the numeric tags, since they are what travels on the wire. Renumbering a member would still
// compile but would make the peer read a different type.
TEST(WorldServiceUnionTest, RequestsRunFrom1To22AndAnswersSkip22To30) {
    const auto client = Members([](int tag) {
        return world_fbs::EnumNameAnyClientContent(static_cast<world_fbs::AnyClientContent>(tag));
    });
    const auto server = Members([](int tag) {
        return world_fbs::EnumNameAnyServerContent(static_cast<world_fbs::AnyServerContent>(tag));
    });
    // Twenty-two distinct tags with 1 as the lowest and 22 as the highest leave no room for a gap.
    // The size is asserted first so that begin() and rbegin() are not dereferenced on an empty
    // map.
    ASSERT_EQ(client.size(), 22u);
    EXPECT_EQ(client.begin()->first, 1);
    EXPECT_EQ(client.rbegin()->first, 22);
    // Tags 1 to 21 plus 31 make 22 members, so together with the loop below this total also rules
    // out any member above 31.
    ASSERT_EQ(server.size(), 22u);
    for (int tag = 1; tag <= 31; ++tag)
        EXPECT_EQ(server.count(tag), (tag <= 21 || tag == 31) ? 1u : 0u) << tag;

    // The server answers on the same row; past 20 the two unions part.
    const std::tuple<int, const char*, int, const char*> pairs[] = {
        {1, "ConnectWorldRequest", 1, "ConnectWorldResponse"},
        {5, "GetFollowedWorldsRequest", 5, "GetFollowedWorldsResponse"},
        {13, "GetFollowedWorldsRequestV2", 13, "GetFollowedWorldsResponseV2"},
        {20, "UnbanUserRequest", 20, "UnbanUserResponse"},
        {21, "GetWorldsRequest", 31, "GetWorldsResponse"},
        {22, "GetBannedUsersRequest", 21, "GetBannedUsersResponse"},
    };
    // The maps hold std::string, so these comparisons are by text and not by pointer. A tag
    // missing from a map makes at() throw, which fails the test as well.
    for (const auto& [request, requestName, answer, answerName] : pairs) {
        EXPECT_EQ(client.at(request), requestName);
        EXPECT_EQ(server.at(answer), answerName);
    }
}

// Verifies the bytes as a ServerContent root before anything reads them. Callers keep the vector
// in a named local for as long as they use the result.
VerifiedBuffer<world_fbs::ServerContent> OpenContent(const std::vector<uint8_t>& bytes) {
    return VerifiedBuffer<world_fbs::ServerContent>::Open(bytes, "World content");
}

// Reads the two answers whose tags differ from their requests' tags: GetWorlds is asked as 21 and
// answered as 31, GetBannedUsers is asked as 22 and answered as 21. Reusing the request's tag for
// the answer would pick the wrong member.
TEST(WorldServiceUnionTest, AnswersAreReadUnderTheirOwnTags) {
    const auto sectionBytes = test::LoadFixture("world_section_worlds.bin");
    const auto section = OpenContent(sectionBytes);
    EXPECT_EQ(static_cast<int>(section->content_type()), 31);
    // The generated content_as accessor returns null when the stored tag names another member,
    // hence the assertion before the pointer is used.
    const auto* worlds = section->content_as_GetWorldsResponse();
    ASSERT_NE(worlds, nullptr);
    ASSERT_EQ(worlds->result()->size(), 2u);
    EXPECT_EQ(worlds->result()->Get(1)->short_description()->str(), "Puzzles");
    EXPECT_TRUE(worlds->has_more());

    const auto bannedBytes = test::LoadFixture("world_banned_users.bin");
    const auto banned = OpenContent(bannedBytes);
    EXPECT_EQ(static_cast<int>(banned->content_type()), 21);
    const auto* users = banned->content_as_GetBannedUsersResponse();
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->users()->size(), 2u);
    EXPECT_EQ(users->users()->Get(0)->user()->username()->str(), "ann");
    // An entry may come without its user table, and the accessor then returns null. Code that
    // lists banned users has to check for that before it reads a name.
    EXPECT_EQ(users->users()->Get(1)->user(), nullptr);
    EXPECT_EQ(users->next_page_id()->str(), "page-2");
}

// The server may put anything at slot 0; here a string, which must neither
// fail verification nor move the union.
TEST(WorldServiceUnionTest, WhateverSlotZeroHoldsTheMemberStillReads) {
    // The table is assembled field by field because the content is meant to hold something in slot
    // 0 that the typed builder would not put there. The string and the answer come first:
    // FlatBuffers does not allow another object to be started while a table is open.
    B b;
    const auto text = b.CreateString("room-1");
    const auto answer = world_fbs::CreateGetWorldsResponse(b, 0, true);
    const auto start = b.StartTable();
    // Slot 0 corresponds to vtable offset 4, because two 16-bit header entries precede the field
    // entries.
    b.AddOffset(flatbuffers::FieldIndexToOffset(0), text);
    b.AddOffset(world_fbs::ServerContent::VT_CONTENT, answer.Union());
    // The last argument is the default to compare with. The tag is 31 and not 0, so the element is
    // really stored; a value equal to the default would be left out.
    b.AddElement<uint8_t>(world_fbs::ServerContent::VT_CONTENT_TYPE,
                          static_cast<uint8_t>(world_fbs::AnyServerContent::GetWorldsResponse), 0);
    // EndTable returns a bare offset, so it is wrapped in the typed Offset that Finish takes for
    // the root.
    b.Finish(flatbuffers::Offset<world_fbs::ServerContent>(b.EndTable(start)));
    const std::vector<uint8_t> bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());

    const auto content = OpenContent(bytes);
    // Proves that the string did land in slot 0. Without this check the test could pass on a
    // buffer that never exercised the case.
    ASSERT_TRUE(test::HasField(content.Root(), flatbuffers::FieldIndexToOffset(0)));
    ASSERT_EQ(content->content_type(), world_fbs::AnyServerContent::GetWorldsResponse);
    ASSERT_NE(content->content_as_GetWorldsResponse(), nullptr);
    EXPECT_TRUE(content->content_as_GetWorldsResponse()->has_more());
}

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The offset is only meaningful inside the builder that produced it, so the writer runs first
    // and then the builder and its offset go to WrapWorldRequest together.
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = write(*builder);
    const ClientRequest request = WrapWorldRequest(std::move(builder), offset);
    // This function returns a value, so the ASSERT macros, which return void, cannot be used here.
    // A mismatch is recorded and the decoding goes on.
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::World);
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::World);
    // The payload is a complete buffer nested in the message as a byte vector, so it is decoded
    // separately with ClientContent as its root type.
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "World",
                                 "fbs.networking.socket.world.ClientContent");
}

// Hides the request type behind a plain function returning Json, so that writers for different
// requests fit in one table. Nothing is built until the returned function is called. Request has
// to be spelled out by the caller because it cannot be deduced from a lambda.
template <class Request>
std::function<Json()> Case(std::function<flatbuffers::Offset<Request>(B&)> write) {
    return [write] { return Written<Request>(write); };
}

// Compares the decoded content of each writer's request with the exact JSON expected. The inputs
// declared first are captured by reference in some cases, so they must outlive the table and keep
// their values until the loop has run.
TEST(WorldRequestTest, WritersCarryWhatTheServerNeedsAndNoDefaults) {
    using W = WorldRequests;
    // Only the fields that creation requires are set. The empty moderator list is still expected
    // in the output as an empty array.
    OwnedRoomCreation open;
    open.WorldId = "w-1";
    open.Title = "Den";
    open.Language = "en";
    open.Access = OwnedRoomAccessValue{true, false, false, false};
    OwnedRoomCreation full = open;
    full.MaxUsers = 12;
    full.ModeratorIds = {"u-1", "u-2"};
    full.Price = 500;
    full.Description = "Quiet";
    full.Requires18Plus = true;
    // In settings the moderator list is optional, and its absence has a meaning of its own: the
    // key is left out and the moderators stay as they are.
    OwnedRoomSettings unchangedModerators;
    unchangedModerators.OwnedRoomId = "or-1";
    unchangedModerators.Title = "Den";
    unchangedModerators.Language = "en";
    unchangedModerators.Access.Friends = true;
    OwnedRoomSettings noModerators = unchangedModerators;
    // An engaged but empty list is written as an empty array, which clears the moderators. Merging
    // this state with the disengaged one would make it impossible to tell "no change" from "remove
    // everyone".
    noModerators.ModeratorIds.emplace();

    // Scalars equal to their default are expected to be absent: page 0, follow false and
    // LikeStatus::None leave no key. Strings are expected even when empty, as in the suggestions'
    // text and the settings' description. Optional ids passed as nullopt leave no key either.
    // Json::object() and Json::array() are spelled out because empty braces would not say which of
    // the two is meant.
    const std::tuple<const char*, std::function<Json()>, Json> cases[] = {
        {"section page 0 of 32", Case<world_fbs::GetWorldsRequest>([](B& b) { return W::SectionWorlds(b, "s-1", 0); }),
         {{"content_type", "GetWorldsRequest"}, {"content", {{"section_id", "s-1"}}}}},
        {"section page 3", Case<world_fbs::GetWorldsRequest>([](B& b) { return W::SectionWorlds(b, "s-1", 3); }),
         {{"content_type", "GetWorldsRequest"}, {"content", {{"page", 3}, {"section_id", "s-1"}}}}},
        {"featured page 0", Case<world_fbs::GetFeaturedWorldsRequest>([](B& b) { return W::FeaturedWorlds(b, 0); }),
         {{"content_type", "GetFeaturedWorldsRequest"}, {"content", {{"page_size", -1}}}}},
        {"featured page 2", Case<world_fbs::GetFeaturedWorldsRequest>([](B& b) { return W::FeaturedWorlds(b, 2); }),
         {{"content_type", "GetFeaturedWorldsRequest"}, {"content", {{"page", 2}, {"page_size", -1}}}}},
        {"latest release notes",
         Case<world_fbs::GetWorldReleaseNotesRequest>([](B& b) { return W::LatestReleaseNotes(b, "w-1"); }),
         {{"content_type", "GetWorldReleaseNotesRequest"}, {"content", {{"id", "w-1"}, {"page_size", 1}}}}},
        {"release notes page 1",
         Case<world_fbs::GetWorldReleaseNotesRequest>([](B& b) { return W::ReleaseNotes(b, "w-1", 1); }),
         {{"content_type", "GetWorldReleaseNotesRequest"}, {"content", {{"id", "w-1"}, {"page", 1}}}}},
        {"reviews page 0", Case<world_fbs::GetWorldReviewsRequest>([](B& b) { return W::Reviews(b, "w-1", 0); }),
         {{"content_type", "GetWorldReviewsRequest"}, {"content", {{"id", "w-1"}}}}},
        {"followers", Case<world_fbs::GetWorldFollowersRequest>([](B& b) { return W::Followers(b, "w-1", 1); }),
         {{"content_type", "GetWorldFollowersRequest"}, {"content", {{"id", "w-1"}, {"page", 1}}}}},
        {"followed worlds, 10 a page",
         Case<world_fbs::GetFollowedWorldsRequestV2>([](B& b) { return W::FollowedWorlds(b, "u-1", 0, 10); }),
         {{"content_type", "GetFollowedWorldsRequestV2"}, {"content", {{"page_size", 10}, {"user_id", "u-1"}}}}},
        {"withdrawn like",
         Case<world_fbs::LikeWorldRequest>([](B& b) { return W::Like(b, "w-1", fbs::world::LikeStatus::None); }),
         {{"content_type", "LikeWorldRequest"}, {"content", {{"id", "w-1"}}}}},
        {"dislike",
         Case<world_fbs::LikeWorldRequest>([](B& b) { return W::Like(b, "w-1", fbs::world::LikeStatus::Disliked); }),
         {{"content_type", "LikeWorldRequest"}, {"content", {{"id", "w-1"}, {"status", "Disliked"}}}}},
        {"unfollow", Case<world_fbs::FollowWorldRequest>([](B& b) { return W::Follow(b, "w-1", false); }),
         {{"content_type", "FollowWorldRequest"}, {"content", {{"id", "w-1"}}}}},
        {"follow", Case<world_fbs::FollowWorldRequest>([](B& b) { return W::Follow(b, "w-1", true); }),
         {{"content_type", "FollowWorldRequest"}, {"content", {{"id", "w-1"}, {"follow", true}}}}},
        {"review to the feed",
         Case<world_fbs::ReviewWorldRequest>([](B& b) { return W::Review(b, "w-1", "Fun", true); }),
         {{"content_type", "ReviewWorldRequest"}, {"content", {{"id", "w-1"}, {"content", "Fun"}, {"post_to_feed", true}}}}},
        {"edited review",
         Case<world_fbs::EditWorldReviewRequest>([](B& b) { return W::EditReview(b, "w-1", "r-1", "Better"); }),
         {{"content_type", "EditWorldReviewRequest"},
          {"content", {{"world_id", "w-1"}, {"review_id", "r-1"}, {"content", "Better"}}}}},
        {"world profile",
         Case<world_fbs::GetWorldProfileRequest>([](B& b) { return W::Profile(b, "w-1", std::nullopt); }),
         {{"content_type", "GetWorldProfileRequest"}, {"content", {{"id", "w-1"}}}}},
        {"owned room profile",
         Case<world_fbs::GetWorldProfileRequest>([](B& b) { return W::Profile(b, "w-1", "or-1"); }),
         {{"content_type", "GetWorldProfileRequest"}, {"content", {{"id", "w-1"}, {"owned_room_id", "or-1"}}}}},
        {"suggestions", Case<world_fbs::SearchWorldsRequest>([](B& b) { return W::Search(b, "", 0); }),
         {{"content_type", "SearchWorldsRequest"}, {"content", {{"text", ""}}}}},
        {"connect through an invite",
         Case<world_fbs::ConnectWorldRequest>([](B& b) {
             // The address is built as an argument, so it is finished in the same builder before
             // Connect starts its own table. It has no field set and therefore decodes to an empty
             // object. The override is false here and leaves no key.
             return W::Connect(b, fbs::room::CreateRoomAddress(b), "inv-1", false);
         }),
         {{"content_type", "ConnectWorldRequest"},
          {"content", {{"address", Json::object()}, {"experience_invite_id", "inv-1"}}}}},
        {"connect with the override",
         Case<world_fbs::ConnectWorldRequest>([](B& b) {
             // The mirror image of the invite case: nullopt leaves out the invite id, while the
             // override is true and so gets written.
             return W::Connect(b, fbs::room::CreateRoomAddress(b), std::nullopt, true);
         }),
         {{"content_type", "ConnectWorldRequest"},
          {"content", {{"address", Json::object()}, {"admin_access_override", true}}}}},
        {"room without moderators",
         Case<world_fbs::CreateOwnedRoomRequest>([&](B& b) { return W::CreateOwnedRoom(b, open); }),
         {{"content_type", "CreateOwnedRoomRequest"},
          {"content", {{"world_id", "w-1"}, {"title", "Den"}, {"language", "en"}, {"access", {{"all", true}}},
                       {"moderator_ids", Json::array()}}}}},
        {"room with every field",
         Case<world_fbs::CreateOwnedRoomRequest>([&](B& b) { return W::CreateOwnedRoom(b, full); }),
         {{"content_type", "CreateOwnedRoomRequest"},
          {"content", {{"world_id", "w-1"}, {"title", "Den"}, {"language", "en"}, {"max_users", 12},
                       {"access", {{"all", true}}}, {"moderator_ids", {"u-1", "u-2"}}, {"price", 500},
                       {"description", "Quiet"}, {"requires_18_plus", true}}}}},
        {"settings, moderators unchanged",
         Case<world_fbs::UpdateOwnedRoomRequest>([&](B& b) { return W::UpdateOwnedRoom(b, unchangedModerators); }),
         {{"content_type", "UpdateOwnedRoomRequest"},
          {"content", {{"owned_room_id", "or-1"}, {"title", "Den"}, {"language", "en"},
                       {"access", {{"friends", true}}}, {"description", ""}}}}},
        {"settings, moderators cleared",
         Case<world_fbs::UpdateOwnedRoomRequest>([&](B& b) { return W::UpdateOwnedRoom(b, noModerators); }),
         {{"content_type", "UpdateOwnedRoomRequest"},
          {"content", {{"owned_room_id", "or-1"}, {"title", "Den"}, {"language", "en"},
                       {"access", {{"friends", true}}}, {"moderator_ids", Json::array()}, {"description", ""}}}}},
        {"renewal", Case<world_fbs::RenewOwnedRoomRequest>([](B& b) { return W::RenewOwnedRoom(b, "or-1", 250); }),
         {{"content_type", "RenewOwnedRoomRequest"}, {"content", {{"owned_room_id", "or-1"}, {"price", 250}}}}},
        {"cancel", Case<world_fbs::CancelOwnedRoomRequest>([](B& b) { return W::CancelOwnedRoom(b, "or-1"); }),
         {{"content_type", "CancelOwnedRoomRequest"}, {"content", {{"owned_room_id", "or-1"}}}}},
        {"delete", Case<world_fbs::DeleteOwnedRoomRequest>([](B& b) { return W::DeleteOwnedRoom(b, "or-1"); }),
         {{"content_type", "DeleteOwnedRoomRequest"}, {"content", {{"owned_room_id", "or-1"}}}}},
        {"ban from the world",
         Case<world_fbs::BanUserRequest>([](B& b) { return W::Ban(b, "w-1", std::nullopt, "u-9"); }),
         {{"content_type", "BanUserRequest"}, {"content", {{"world_id", "w-1"}, {"user_id", "u-9"}}}}},
        {"unban from a room",
         Case<world_fbs::UnbanUserRequest>([](B& b) { return W::Unban(b, "w-1", "or-1", "u-9"); }),
         {{"content_type", "UnbanUserRequest"},
          {"content", {{"world_id", "w-1"}, {"owned_room_id", "or-1"}, {"user_id", "u-9"}}}}},
        {"banned users, first page",
         Case<world_fbs::GetBannedUsersRequest>([](B& b) { return W::BannedUsers(b, "w-1", std::nullopt, std::nullopt); }),
         {{"content_type", "GetBannedUsersRequest"}, {"content", {{"world_id", "w-1"}}}}},
        {"banned users, next page",
         Case<world_fbs::GetBannedUsersRequest>([](B& b) { return W::BannedUsers(b, "w-1", "or-1", "page-2"); }),
         {{"content_type", "GetBannedUsersRequest"},
          {"content", {{"world_id", "w-1"}, {"owned_room_id", "or-1"}, {"page_id", "page-2"}}}}},
    };
    // Whole objects are compared, so an unexpected extra key fails a case just as a missing one
    // does. The case name is printed to tell the failures apart.
    for (const auto& [name, write, expected] : cases)
        EXPECT_EQ(write(), expected) << name;
}

// Starts from a request that is complete, removes one required field at a time and expects the
// writer to throw before there is anything to send.
TEST(WorldRequestTest, AnOwnedRoomMissingARequiredFieldIsNeverBuilt) {
    OwnedRoomCreation complete;
    complete.WorldId = "w-1";
    complete.Title = "Den";
    complete.Language = "en";
    // An access value with nothing granted still counts as present. What is required is that the
    // optional is engaged, not that some flag is true.
    complete.Access = OwnedRoomAccessValue{};
    const std::pair<const char*, std::function<void(OwnedRoomCreation&)>> missing[] = {
        {"world", [](OwnedRoomCreation& r) { r.WorldId.reset(); }},
        {"title", [](OwnedRoomCreation& r) { r.Title.reset(); }},
        {"language", [](OwnedRoomCreation& r) { r.Language.reset(); }},
        {"access", [](OwnedRoomCreation& r) { r.Access.reset(); }},
    };
    for (const auto& [name, drop] : missing) {
        OwnedRoomCreation room = complete;
        drop(room);
        // A builder of its own for each case, so that whatever an abandoned request leaves behind
        // cannot influence the next one.
        B b;
        EXPECT_THROW(WorldRequests::CreateOwnedRoom(b, room), FlatBufferCheckException) << name;
    }
    // The control case: the untouched request builds, which shows that the exceptions above come
    // from the dropped field and not from the shared setup.
    B b;
    EXPECT_NO_THROW(WorldRequests::CreateOwnedRoom(b, complete));
}

// Calls the generated Create functions directly, without WorldRequests. This shows that the check
// for required fields also holds at this lower level, where offset 0 stands for a field that was
// not supplied.
TEST(WorldRequestTest, ARequestMissingItsWorldIdIsNeverBuilt) {
    B b;
    EXPECT_THROW(world_fbs::CreateLikeWorldRequest(b, 0, fbs::world::LikeStatus::Liked), FlatBufferCheckException);
    B c;
    EXPECT_THROW(world_fbs::CreateConnectWorldRequest(c, 0), FlatBufferCheckException);
}

// Supplies a requested address and a loaded connect response for ConnectWorldAnswer::Read. The
// answer's Address and Instance are raw pointers into these buffers, so the fixture owns them for
// the whole test.
class ConnectAnswerTest : public ::testing::Test {
protected:
    ConnectAnswerTest() {
        _requested.Finish(fbs::room::CreateRoomAddress(_requested));
    }

    // Stores the bytes and the verified view in members because the returned answer points into
    // them. A second call in the same test would replace both and leave the earlier answer's
    // pointers dangling.
    ConnectWorldAnswer Read(const char* fixture) {
        _bytes = test::LoadFixture(std::string(fixture) + ".bin");
        _content = VerifiedBuffer<world_fbs::ServerContent>::Open(_bytes, "World content");
        const auto* response = _content->content_as_ConnectWorldResponse();
        EXPECT_NE(response, nullptr);
        return ConnectWorldAnswer::Read(*response, Requested());
    }

    // The builder is not touched after the constructor, so each call returns the same pointer. The
    // tests rely on this when they compare addresses by identity.
    const fbs::room::RoomAddress* Requested() const {
        return flatbuffers::GetRoot<fbs::room::RoomAddress>(_requested.GetBufferPointer());
    }
    const world_fbs::ConnectWorldResponse* Response() const { return _content->content_as_ConnectWorldResponse(); }

private:
    B _requested;
    std::vector<uint8_t> _bytes;
    // Declared after _bytes and therefore destroyed before it, so the view does not outlive the
    // bytes it was opened on.
    VerifiedBuffer<world_fbs::ServerContent> _content;
};

TEST_F(ConnectAnswerTest, WithoutAnInstanceTheLimitIs100AndThereIsNoOwnedRoom) {
    const auto answer = Read("world_connect_no_instance");
    EXPECT_EQ(answer.ManifestUrl, "https://cdn.example/w-1/manifest.json");
    EXPECT_EQ(answer.Url, "wss://game.example/w-1");
    EXPECT_EQ(answer.PlayerLimit, 100u);
    EXPECT_EQ(answer.OwnedRoomId, std::nullopt);
    EXPECT_EQ(answer.Instance, nullptr);
    // Compares pointers, not contents: when the response brings no address of its own, the answer
    // hands back the very address that was requested.
    EXPECT_EQ(answer.Address, Requested());
}

TEST_F(ConnectAnswerTest, AnOwnedRoomInstanceNamesTheRoomAndItsLimit) {
    const auto answer = Read("world_connect_owned_room");
    EXPECT_EQ(answer.OwnedRoomId, "or-7");
    EXPECT_EQ(answer.PlayerLimit, 40u);
    ASSERT_NE(answer.Address, nullptr);
    // An address in the response takes precedence over the requested one. Both checks are by
    // identity, which also shows that the answer refers to the response's buffer instead of a
    // copy.
    EXPECT_EQ(answer.Address, Response()->address());
    EXPECT_NE(answer.Address, Requested());
    ASSERT_NE(answer.Instance, nullptr);
    ASSERT_EQ(answer.Instance->boosts()->size(), 1u);
    EXPECT_EQ(answer.Instance->boosts()->Get(0)->ends_in(), 90u);
}

// The presence of an id is not enough to report an owned room. Taking the id unconditionally would
// make callers treat an ordinary instance as somebody's room.
TEST_F(ConnectAnswerTest, AnInstanceThatIsNoOwnedRoomNamesNoRoomThoughItHasAnId) {
    const auto answer = Read("world_connect_not_owned");
    EXPECT_EQ(answer.OwnedRoomId, std::nullopt);
    EXPECT_EQ(answer.PlayerLimit, 12u);
    EXPECT_EQ(answer.ManifestUrl, "");
    EXPECT_EQ(answer.Address, Requested());
}

// The limit of 100 stands in for a missing instance only: an instance's own
// limit, even the default 0, is the instance's.
TEST_F(ConnectAnswerTest, AnInstanceWithoutALimitKeepsItsOwn) {
    const auto answer = Read("world_connect_no_limit");
    EXPECT_EQ(answer.PlayerLimit, 0u);
    EXPECT_EQ(answer.OwnedRoomId, "or-8");
}

}  // namespace
}  // namespace ql
