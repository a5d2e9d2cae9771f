#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/Game_generated.h"

namespace ql {

class ObjectId;

namespace game_fbs = fbs::game;

// What the client does with a game message the world runtime hands it: read
// it itself, send it on to the world server untouched, or leave it to the
// runtime.
enum class GameMessageRoute : uint8_t { Drop, Read, Forward };

// Receives the messages that are not dropped, one at a time, on the thread
// that dispatches them. The message is checked in the caller's bytes rather
// than copied out first: what a handler is given is valid only during the
// call.
class GameMessageHandler {
public:
    virtual ~GameMessageHandler() = default;
    // A kind the client reads; the message and its member have been
    // verified and the member is present.
    virtual void Read(game_fbs::AnyGameMessage type, const game_fbs::GameMessage& message) = 0;
    // A kind the server must receive: the bytes exactly as handed up.
    virtual void Forward(std::span<const uint8_t> message) = 0;
};

class GameMessages {
public:
    static GameMessageRoute RouteOf(game_fbs::AnyGameMessage type);

    // Verifies one message and its member, then hands it to `handler` by its
    // route, and returns the route. Bytes that are no valid message, and a
    // kind the client reads that carries no member, throw ProtocolException
    // for this message alone; nothing is handed on.
    static GameMessageRoute Dispatch(std::span<const uint8_t> bytes, GameMessageHandler& handler);

    // Finishes `builder` with the GameMessage around `content`, tagged with
    // its member; a table that is no member does not compile.
    template <class Content>
    static void Finish(flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<Content> content) {
        constexpr auto tag = game_fbs::AnyGameMessageTraits<Content>::enum_value;
        static_assert(tag != game_fbs::AnyGameMessage::NONE, "not a game message");
        builder.Finish(game_fbs::CreateGameMessage(builder, tag, content.Union()));
    }

    // The core id's words in order; an absent table is the empty id.
    static flatbuffers::Offset<game_fbs::ObjectId> WriteObjectId(flatbuffers::FlatBufferBuilder& builder,
                                                                 const ObjectId& id);
    static ObjectId ReadObjectId(const game_fbs::ObjectId* id);

    static flatbuffers::Offset<game_fbs::PreloadSceneDone> PreloadSceneDone(
        flatbuffers::FlatBufferBuilder& builder, const ObjectId& assetId);
    // The answer to a preload: the same three words. A preload that names
    // no asset cannot be answered and throws FlatBufferCheckException.
    static flatbuffers::Offset<game_fbs::PreloadSceneDone> PreloadSceneDoneFor(
        flatbuffers::FlatBufferBuilder& builder, const game_fbs::PreloadScene& preload);

    // Both heap dumps, the server's and the runtime's, are asked for with
    // the same message: the dump member's tag and no member table.
    static flatbuffers::Offset<game_fbs::DebugRequest> HeapDumpRequest(
        flatbuffers::FlatBufferBuilder& builder);
    // The heap dump a debug answer carries, or null for any other answer.
    static const game_fbs::DumpHeapResponse* HeapDumpOf(const game_fbs::DebugResponse& response);

    // A text for a channel or whisper channel; an empty text is never sent,
    // so nothing is written and nullopt returned.
    static std::optional<flatbuffers::Offset<game_fbs::ChatRequest>> ChatRequest(
        flatbuffers::FlatBufferBuilder& builder, std::string_view text, uint64_t channelId);

    // `durationSeconds` as the moderation menu holds it (see
    // WorldModeration::WireDuration).
    static flatbuffers::Offset<game_fbs::ModerateWorldRequest> ModerateWorld(
        flatbuffers::FlatBufferBuilder& builder, uint32_t sessionId, game_fbs::WorldModerationAction action,
        int32_t durationSeconds);
};

}  // namespace ql
