/*
 * Pins down both directions of game message handling: which incoming tags are read, forwarded or
 * dropped, and what the outgoing writers put on the wire. The route tests feed raw bytes to
 * Dispatch and compare its return value with what a recording handler was given, so a wrong route
 * and a wrong callback both show up. The writer tests finish a builder, then look at the result as
 * flatc's JSON, where an unwritten field is simply missing, or through the table itself when
 * presence matters. Fixture files stand for messages that a server would send.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ProtocolTestSupport.h"
#include "core/content/ObjectId.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/GameMessages.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {
namespace {

using game_fbs::AnyGameMessage;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// Stands in for the real receiver and keeps what it was given, so that a test can check both that
// a callback came and that the other one did not. Read also checks its own arguments: the tag
// passed along must be the message's own, and the content must be there.
struct RecordingHandler : GameMessageHandler {
    struct Forwarded {
        // Kept for comparing addresses, not for reading: it points into the buffer given to
        // Dispatch, while Bytes is a copy that outlives that buffer.
        const uint8_t* Data;
        std::vector<uint8_t> Bytes;
    };
    std::vector<AnyGameMessage> Read_;
    std::vector<Forwarded> Forwarded_;

    void Read(AnyGameMessage type, const game_fbs::GameMessage& message) override {
        EXPECT_EQ(message.content_type(), type);
        EXPECT_NE(message.content(), nullptr);
        Read_.push_back(type);
    }
    void Forward(std::span<const uint8_t> message) override {
        Forwarded_.push_back({message.data(), std::vector<uint8_t>(message.begin(), message.end())});
    }
};

// The builder must be finished first. The bytes are copied because the builder owns its buffer and
// takes it along when it goes out of scope, as it does at the end of MessageOfTag.
std::vector<uint8_t> Bytes(const B& b) {
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// A message of any tag with a member that verifies: a table without fields,
// except where the member has a required field.
std::vector<uint8_t> MessageOfTag(int tag) {
    B b;
    flatbuffers::Offset<void> member;
    if (tag == static_cast<int>(AnyGameMessage::ChatRequest)) {
        member = game_fbs::CreateChatRequestDirect(b, "hi").Union();
    } else if (tag == static_cast<int>(AnyGameMessage::PreloadSceneDone)) {
        member = GameMessages::PreloadSceneDone(b, ObjectId(1, 2, 3)).Union();
    } else {
        // Starting and ending a table without adding a field gives a valid empty table, which is
        // enough for a member that requires nothing. Tags that have no member type get it too.
        member = flatbuffers::Offset<void>(b.EndTable(b.StartTable()));
    }
    b.Finish(game_fbs::CreateGameMessage(b, static_cast<AnyGameMessage>(tag), member));
    return Bytes(b);
}

// Walks the whole range of the tag byte, so a tag that changes its route, or a new one that gets a
// route, fails here until the sets below are updated.
TEST(GameMessageRouteTest, EveryTagIsReadForwardedOrDropped) {
    // The two sets share no tag, and whatever is in neither is expected to be dropped: 256 tags
    // less 22 read and 12 forwarded leaves 222, among them 0, 4 and everything from 42 up.
    const std::set<int> read{1, 2, 3, 6, 7, 8, 10, 12, 13, 14, 15, 16, 19, 20, 21, 23, 29, 34, 35, 38, 39, 41};
    const std::set<int> forward{5, 11, 17, 18, 24, 26, 28, 30, 32, 33, 37, 40};
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int tag = 0; tag <= 255; ++tag) {
        const auto expected = read.count(tag)      ? GameMessageRoute::Read
                              : forward.count(tag) ? GameMessageRoute::Forward
                                                   : GameMessageRoute::Drop;
        EXPECT_EQ(GameMessages::RouteOf(static_cast<AnyGameMessage>(tag)), expected) << tag;

        const auto bytes = MessageOfTag(tag);
        RecordingHandler handler;
        EXPECT_EQ(GameMessages::Dispatch(bytes, handler), expected) << tag;
        EXPECT_EQ(handler.Read_.size(), expected == GameMessageRoute::Read ? 1u : 0u) << tag;
        // An ASSERT, since the first forwarded entry is indexed below and must exist.
        ASSERT_EQ(handler.Forwarded_.size(), expected == GameMessageRoute::Forward ? 1u : 0u) << tag;
        if (expected == GameMessageRoute::Read)
            EXPECT_EQ(static_cast<int>(handler.Read_[0]), tag);
        if (expected == GameMessageRoute::Forward)
            EXPECT_EQ(handler.Forwarded_[0].Bytes, bytes) << tag;
    }
    // A std::set swallows duplicates, so a tag typed twice above would make its count fall short
    // here.
    EXPECT_EQ(read.size(), 22u);
    EXPECT_EQ(forward.size(), 12u);
}

TEST(GameMessageRouteTest, AForwardedMessageLeavesAsTheRuntimeHandedItUp) {
    const auto bytes = test::LoadFixture("game_fire_server_event.bin");
    RecordingHandler handler;
    ASSERT_EQ(GameMessages::Dispatch(bytes, handler), GameMessageRoute::Forward);
    ASSERT_EQ(handler.Forwarded_.size(), 1u);
    // The same address, not just equal bytes: the handler gets a view of the caller's buffer, and
    // nothing is copied or rebuilt on the way.
    EXPECT_EQ(handler.Forwarded_[0].Data, bytes.data());
    EXPECT_EQ(handler.Forwarded_[0].Bytes, bytes);
}

// The same handler takes both messages, so the second half shows that a throw leaves nothing
// behind that would stop the next good message.
TEST(GameMessageRouteTest, AReadKindWithoutContentFailsThatMessageAlone) {
    const auto empty = test::LoadFixture("game_add_player_no_content.bin");
    const auto full = test::LoadFixture("game_add_player.bin");
    RecordingHandler handler;
    EXPECT_THROW(GameMessages::Dispatch(empty, handler), ProtocolException);
    EXPECT_TRUE(handler.Read_.empty());
    EXPECT_EQ(GameMessages::Dispatch(full, handler), GameMessageRoute::Read);
    ASSERT_EQ(handler.Read_.size(), 1u);
    EXPECT_EQ(handler.Read_[0], AnyGameMessage::AddPlayer);
}

// Messages come from the world server through the runtime: a broken one,
// at the root or deep inside its member, is refused before any field is
// read and the handler never sees it.
TEST(GameMessageRouteTest, MalformedMessagesAreRefusedBeforeAnyRead) {
    const auto good = test::LoadFixture("game_add_player.bin");
    std::vector<std::vector<uint8_t>> broken;
    broken.emplace_back();
    // Three bytes are less than the 4-byte root offset that a FlatBuffer starts with.
    broken.emplace_back(good.begin(), good.begin() + 3);
    broken.emplace_back(good.begin(), good.begin() + good.size() / 2);
    // The user's name inside the member: its length now runs past the end.
    std::vector<uint8_t> longName = good;
    const std::string name = "annabel";
    const auto at = std::search(longName.begin(), longName.end(), name.begin(), name.end());
    ASSERT_NE(at, longName.end());
    // A FlatBuffers string has its 32-bit little-endian length right before its characters, so
    // four bytes back is the lowest length byte. Checking that it holds 7, the length of
    // "annabel", makes sure the next line changes a length and not something else. It then claims
    // 240 characters.
    ASSERT_EQ(*(at - 4), name.size());
    *(at - 4) = 0xF0;
    broken.push_back(longName);
    for (size_t i = 0; i < broken.size(); ++i) {
        RecordingHandler handler;
        EXPECT_THROW(GameMessages::Dispatch(broken[i], handler), ProtocolException) << i;
        EXPECT_TRUE(handler.Read_.empty());
        EXPECT_TRUE(handler.Forwarded_.empty());
    }
}

// Needs a finished builder. Fields equal to their default are not in the JSON, so comparing for
// equality also proves that nothing extra was written.
Json Decoded(const B& b) {
    return test::DecodeWithFlatc(std::span(b.GetBufferPointer(), b.GetSize()), "Game", "fbs.game.GameMessage");
}

TEST(GameMessageWriterTest, TheHeapDumpRequestIsTheTypeByteAlone) {
    B b;
    const auto request = GameMessages::HeapDumpRequest(b);
    GameMessages::Finish(b, request);
    EXPECT_EQ(Decoded(b), (Json{{"content_type", "DebugRequest"}, {"content", {{"content_type", "DumpHeapRequest"}}}}));

    const auto* message = flatbuffers::GetRoot<game_fbs::GameMessage>(b.GetBufferPointer());
    const auto* debug = message->content_as_DebugRequest();
    ASSERT_NE(debug, nullptr);
    // Presence is asked of the table directly, because an accessor cannot tell an unwritten field
    // from one that holds the default. The type is stored while the union's value is not, and the
    // tag's number is fixed at 1.
    EXPECT_TRUE(test::HasField(debug, game_fbs::DebugRequest::VT_CONTENT_TYPE));
    EXPECT_FALSE(test::HasField(debug, game_fbs::DebugRequest::VT_CONTENT));
    EXPECT_EQ(static_cast<int>(debug->content_type()), 1);
}

TEST(GameMessageWriterTest, OnlyAHeapDumpAnswerCarriesADump) {
    const auto none = test::LoadFixture("game_debug_response_none.bin");
    const auto heap = test::LoadFixture("game_debug_response_heap.bin");
    const auto noneMessage = VerifiedBuffer<game_fbs::GameMessage>::Open(none, "none");
    const auto heapMessage = VerifiedBuffer<game_fbs::GameMessage>::Open(heap, "heap");
    // An answer of another kind gives null instead of failing, so a caller has to test the result
    // before using it.
    EXPECT_EQ(GameMessages::HeapDumpOf(*noneMessage->content_as_DebugResponse()), nullptr);
    EXPECT_NE(GameMessages::HeapDumpOf(*heapMessage->content_as_DebugResponse()), nullptr);
}

TEST(GameMessageWriterTest, ObjectIdsKeepTheirWordsInOrder) {
    // The byte form is the words big-endian, A first: no byte is reordered.
    const ObjectId parsed = ObjectId::Parse("0102030405060708090a0b0c");
    B b;
    b.Finish(GameMessages::WriteObjectId(b, parsed));
    const auto* table = flatbuffers::GetRoot<game_fbs::ObjectId>(b.GetBufferPointer());
    EXPECT_EQ(table->a(), 0x01020304);
    EXPECT_EQ(table->b(), 0x05060708);
    EXPECT_EQ(table->c(), 0x090a0b0c);
    EXPECT_EQ(GameMessages::ReadObjectId(table), parsed);

    // A missing table and a table of zeros both read as Empty. Whoever needs to tell them apart
    // must look at the pointer, as the prefab check below does.
    EXPECT_EQ(GameMessages::ReadObjectId(nullptr), ObjectId::Empty);
    const auto bytes = test::LoadFixture("game_instantiate_zero_prefab.bin");
    const auto message = VerifiedBuffer<game_fbs::GameMessage>::Open(bytes, "instantiate");
    const auto* instantiate = message->content_as_InstantiateObject();
    ASSERT_NE(instantiate->prefab_id(), nullptr);
    EXPECT_EQ(GameMessages::ReadObjectId(instantiate->prefab_id()), ObjectId::Empty);
    EXPECT_EQ(instantiate->postion(), nullptr);
    EXPECT_EQ(instantiate->rotation()->y(), 90.0f);
}

TEST(GameMessageWriterTest, PreloadDoneEchoesThePreloadedAsset) {
    const auto bytes = test::LoadFixture("game_preload_scene.bin");
    const auto message = VerifiedBuffer<game_fbs::GameMessage>::Open(bytes, "preload");
    B b;
    GameMessages::Finish(b, GameMessages::PreloadSceneDoneFor(b, *message->content_as_PreloadScene()));
    // The id is (-5, 0, 77). Its middle word is 0, the default, so it is missing from the JSON,
    // yet it reads back as 0 in the next check.
    EXPECT_EQ(Decoded(b), (Json{{"content_type", "PreloadSceneDone"}, {"content", {{"asset_id", {{"a", -5}, {"c", 77}}}}}}));
    const auto* done = flatbuffers::GetRoot<game_fbs::GameMessage>(b.GetBufferPointer())->content_as_PreloadSceneDone();
    EXPECT_EQ(GameMessages::ReadObjectId(done->asset_id()), ObjectId(-5, 0, 77));

    // The all-zero id is still a present table.
    B zero;
    GameMessages::Finish(zero, GameMessages::PreloadSceneDone(zero, ObjectId::Empty));
    EXPECT_EQ(Decoded(zero), (Json{{"content_type", "PreloadSceneDone"}, {"content", {{"asset_id", Json::object()}}}}));

    const auto noAssetBytes = test::LoadFixture("game_preload_scene_no_asset.bin");
    const auto noAsset = VerifiedBuffer<game_fbs::GameMessage>::Open(noAssetBytes, "preload");
    B c;
    // Without an asset there is nothing to echo, and the build throws instead of producing an
    // answer that lacks its id.
    EXPECT_THROW(GameMessages::PreloadSceneDoneFor(c, *noAsset->content_as_PreloadScene()), FlatBufferCheckException);
}

// Each case names the exact fields expected. A kick leaves out both its action, which is the
// default, and the 300 it was given; a ban of 2147483647, the largest int32, goes out without a
// duration. Real terms are written in seconds: 900 is 15 times 60, and 86400 is 24 times 3600.
TEST(GameMessageWriterTest, ModerationAndChatCarryWhatTheServerActsOn) {
    using A = game_fbs::WorldModerationAction;
    struct Case {
        const char* name;
        A action;
        int32_t duration;
        Json content;
    };
    const Case cases[] = {
        {"kick", A::Kick, 300, {{"session_id", 4}}},
        {"ban without end", A::Ban, 2147483647, {{"session_id", 4}, {"action", "Ban"}}},
        {"mute for a quarter hour", A::Mute, 900, {{"session_id", 4}, {"action", "Mute"}, {"action_duration", 900}}},
        {"ban for a day", A::Ban, 86400, {{"session_id", 4}, {"action", "Ban"}, {"action_duration", 86400}}},
        {"unban", A::Unban, 0, {{"session_id", 4}, {"action", "Unban"}}},
    };
    for (const auto& c : cases) {
        B b;
        GameMessages::Finish(b, GameMessages::ModerateWorld(b, 4, c.action, c.duration));
        EXPECT_EQ(Decoded(b), (Json{{"content_type", "ModerateWorldRequest"}, {"content", c.content}})) << c.name;
    }

    B empty;
    // Empty text gives no offset and leaves the builder untouched, whatever the channel, so
    // callers must check the optional before finishing a message.
    EXPECT_EQ(GameMessages::ChatRequest(empty, "", 5), std::nullopt);
    EXPECT_EQ(empty.GetSize(), 0u);
    B whisper;
    // The channel is 2 to the 32nd, one more than 32 bits can hold: cut to 32 bits it would become
    // 0 and vanish from the JSON as a default.
    GameMessages::Finish(whisper, *GameMessages::ChatRequest(whisper, "psst", 4294967296ull));
    EXPECT_EQ(Decoded(whisper),
              (Json{{"content_type", "ChatRequest"}, {"content", {{"message", "psst"}, {"channel_id", 4294967296ull}}}}));
}

}  // namespace
}  // namespace ql
