/*
 * Picks one app command from the key-value data of an opened notification and hands it to a
 * scheduler. CommandOf walks the keys in a fixed order and builds the command; Process schedules
 * it and returns it, so the caller can tell what was chosen.
 */
#include "model/notifications/PushNotificationProcessor.h"

#include <optional>
#include <utility>

#include "app/commands/IAppCommandScheduler.h"
#include "app/commands/RoomAddress.h"
#include "app/commands/RouteToConversation.h"
#include "app/commands/RouteToCrewProfileWithId.h"
#include "app/commands/RouteToPost.h"
#include "app/commands/RouteToRoom.h"
#include "app/commands/RouteToUserProfileWithUsername.h"
#include "app/commands/RouteToVoiceCall.h"
#include "app/links/DeepLinkParser.h"
#include "app/links/DeepLinkProcessor.h"

namespace ql::Notifications {

namespace {

using Command = std::shared_ptr<IAppCommand>;
using P = PushNotificationProcessor;

// Only a missing key gives nullopt; an empty value counts as present and so still decides in
// CommandOf.
std::optional<std::string> ValueOf(const P::Payload& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end())
        return std::nullopt;
    return it->second;
}

Command ToRoom(RoomAddressType type, std::string value) {
    return std::make_shared<RouteToRoom>(
        std::make_shared<RoomAddress>(type, std::move(value)), nullptr);
}

// The first key present decides.
Command CommandOf(const P::Payload& data) {
    if (data.contains(P::DeeplinkUrl)) {
        // A link that does not parse ends the search: with a bad deeplinkUrl and a username, the
        // result is null, not the profile.
        const auto link = DeepLinkParser::Parse(data.at(P::DeeplinkUrl));
        return link ? DeepLinkProcessor::ParseCommand(*link) : nullptr;
    }
    if (const auto username = ValueOf(data, P::Username))
        return std::make_shared<RouteToUserProfileWithUsername>(*username, false);
    // Must stay ahead of the ConversationId test, since a call may name its conversation too.
    // voiceCallId "7" with conversationId "12" opens call 7 and passes 12 along; conversationId
    // "12" alone opens the conversation.
    if (const auto callId = ValueOf(data, P::VoiceCallId))
        return std::make_shared<RouteToVoiceCall>(*callId, ValueOf(data, P::ConversationId));
    if (const auto conversationId = ValueOf(data, P::ConversationId))
        return std::make_shared<RouteToConversation>(*conversationId);
    if (const auto postId = ValueOf(data, P::PostId))
        return std::make_shared<RouteToPost>(*postId);
    if (const auto crewId = ValueOf(data, P::CrewId))
        return std::make_shared<RouteToCrewProfileWithId>(*crewId);
    // With both a room id and a room code present, the id wins.
    if (const auto roomId = ValueOf(data, P::RoomId))
        return ToRoom(RoomAddressType::RoomId, *roomId);
    if (const auto roomCode = ValueOf(data, P::RoomCode))
        return ToRoom(RoomAddressType::CodeName, *roomCode);
    return nullptr;
}

}  // namespace

Command PushNotificationProcessor::Process(const Payload* data, std::shared_ptr<IAppCommandScheduler> scheduler) {
    if (!data)
        return nullptr;
    auto command = CommandOf(*data);
    if (!command)
        return nullptr;
    // Looked up only once there is a command, at the time of the call.
    if (!scheduler)
        scheduler = DeepLinkProcessor::Scheduler();
    // The link intake may have no scheduler either; the command is then returned without being
    // scheduled.
    if (scheduler)
        scheduler->Schedule(command);
    return command;
}

std::string_view Identifier(NotificationCategory category) {
    // An enum can hold a number with no enumerator, hence the fallback text.
    return category == NotificationCategory::Conversation ? "conversation" : "unknown";
}

std::string_view Identifier(NotificationCategoryAction action) {
    return action == NotificationCategoryAction::ConversationReply ? "conversation.reply" : "unknown";
}

}  // namespace ql::Notifications
