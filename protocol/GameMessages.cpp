/*
 * Sorts game messages by their union tag and writes several of the messages the client composes.
 * Dispatch verifies the bytes, asks RouteOf for the route and calls the handler's Read or Forward,
 * or neither. The functions that write a message table return an offset into the caller's builder,
 * which becomes a complete buffer once GameMessages::Finish wraps it in a GameMessage. Object ids
 * are converted by WriteObjectId and ReadObjectId.
 */
#include "protocol/GameMessages.h"

#include <string>

#include "core/content/ObjectId.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/WorldGameRules.h"

namespace ql {

GameMessageRoute GameMessages::RouteOf(game_fbs::AnyGameMessage type) {
    using T = game_fbs::AnyGameMessage;
    switch (type) {
        case T::AddChat:
        case T::AddPlayer:
        case T::DestroyObject:
        case T::InstantiateObject:
        case T::LoadScene:
        case T::RemovePlayer:
        case T::StartSession:
        case T::UpdateOutfit:
        case T::ChannelDestroyed:
        case T::ChannelCreated:
        case T::PlayerJoinedChannel:
        case T::PlayerLeftChannel:
        case T::PlayerJoinedScene:
        case T::PlayerLeftScene:
        case T::PreloadScene:
        case T::PlayerCharacterChanged:
        case T::VoiceStateChanged:
        case T::UpdatePlayer:
        case T::ChannelStateChanged:
        case T::PlayerIndicatorChanged:
        case T::UpdateSpectatorCount:
        case T::DebugResponse:
            return GameMessageRoute::Read;
        case T::FireServerEvent:
        case T::ChatRequest:
        case T::RemoteFunctionInvoke:
        case T::RemoteFunctionResponse:
        case T::RequestOwnership:
        case T::ClearOwnership:
        case T::ChangeVoiceStateRequest:
        case T::SyncTimeRequest:
        case T::OverrideVoiceStateRequest:
        case T::ModerateWorldRequest:
        case T::UpdatePlayerIndicator:
        case T::DebugRequest:
            return GameMessageRoute::Forward;
        // The client sends its own scene acknowledgement directly; the
        // runtime's copy, like the runtime's own kinds, stays with it.
        default:
            // A tag without a case above, NONE included, ends here, so a newly added kind is
            // neither read nor forwarded until it is listed.
            return GameMessageRoute::Drop;
    }
}

GameMessageRoute GameMessages::Dispatch(std::span<const uint8_t> bytes, GameMessageHandler& handler) {
    // The runtime passes on what the server sent: nothing is read before the
    // whole message, member included, has been verified.
    const auto message = VerifiedBuffer<game_fbs::GameMessage>::Open(bytes, "Game message");
    const auto type = message->content_type();
    const auto route = RouteOf(type);
    switch (route) {
        case GameMessageRoute::Read:
            // A union tag can be set while its member is absent, and FlatBuffers verification
            // accepts that. Checking here spares handlers a null test; forwarded messages skip the
            // check because their content is not read.
            if (message->content() == nullptr) {
                throw ProtocolException(std::string("Game message ") +
                                        game_fbs::EnumNameAnyGameMessage(type) + " carries no content.");
            }
            // The reference points into the caller's bytes, and an exception from the handler
            // passes straight through to the caller of Dispatch.
            handler.Read(type, *message.Root());
            break;
        case GameMessageRoute::Forward:
            handler.Forward(bytes);
            break;
        case GameMessageRoute::Drop:
            break;
    }
    return route;
}

flatbuffers::Offset<game_fbs::ObjectId> GameMessages::WriteObjectId(flatbuffers::FlatBufferBuilder& builder,
                                                                    const ObjectId& id) {
    return game_fbs::CreateObjectId(builder, id.A(), id.B(), id.C());
}

ObjectId GameMessages::ReadObjectId(const game_fbs::ObjectId* id) {
    // The result cannot tell an absent id from one that is present and empty; a caller that needs
    // the difference has to test the pointer itself, as PreloadSceneDoneFor does.
    if (id == nullptr)
        return ObjectId::Empty;
    return ObjectId(id->a(), id->b(), id->c());
}

flatbuffers::Offset<game_fbs::PreloadSceneDone> GameMessages::PreloadSceneDone(
    flatbuffers::FlatBufferBuilder& builder, const ObjectId& assetId) {
    // The id is a table of its own and has to be complete before the one that refers to it is
    // started.
    const auto asset = WriteObjectId(builder, assetId);
    return game_fbs::CreatePreloadSceneDone(builder, asset);
}

flatbuffers::Offset<game_fbs::PreloadSceneDone> GameMessages::PreloadSceneDoneFor(
    flatbuffers::FlatBufferBuilder& builder, const game_fbs::PreloadScene& preload) {
    const auto* asset = preload.asset_id();
    // A missing asset is passed on as a null offset, not as an empty id, so that the
    // required-field check fires when the answer table is ended. Going through ReadObjectId alone
    // would turn it into ObjectId::Empty and produce an answer naming an asset the preload never
    // named.
    const auto echoed = asset != nullptr ? WriteObjectId(builder, ReadObjectId(asset)) : 0;
    return game_fbs::CreatePreloadSceneDone(builder, echoed);
}

flatbuffers::Offset<game_fbs::DebugRequest> GameMessages::HeapDumpRequest(
    flatbuffers::FlatBufferBuilder& builder) {
    return game_fbs::CreateDebugRequest(builder, game_fbs::AnyDebugRequest::DumpHeapRequest, 0);
}

const game_fbs::DumpHeapResponse* GameMessages::HeapDumpOf(const game_fbs::DebugResponse& response) {
    // The generated accessor compares the union tag first and gives null on a mismatch. The
    // pointer refers into the buffer behind the response and lasts no longer than that buffer.
    return response.content_as_DumpHeapResponse();
}

std::optional<flatbuffers::Offset<game_fbs::ChatRequest>> GameMessages::ChatRequest(
    flatbuffers::FlatBufferBuilder& builder, std::string_view text, uint64_t channelId) {
    // Returning before anything is created leaves the builder untouched, so the caller can still
    // use it for another message.
    if (text.empty())
        return std::nullopt;
    const auto message = builder.CreateString(text.data(), text.size());
    return game_fbs::CreateChatRequest(builder, message, channelId);
}

flatbuffers::Offset<game_fbs::ModerateWorldRequest> GameMessages::ModerateWorld(
    flatbuffers::FlatBufferBuilder& builder, uint32_t sessionId, game_fbs::WorldModerationAction action,
    int32_t durationSeconds) {
    // The menu's duration is not written as it stands: WireDuration derives the value to send from
    // the action and the duration together.
    return game_fbs::CreateModerateWorldRequest(builder, sessionId, action,
                                                WorldModeration::WireDuration(action, durationSeconds));
}

}  // namespace ql
