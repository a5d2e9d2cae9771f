#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace ql {
class IAppCommand;
class IAppCommandScheduler;
}  // namespace ql

namespace ql::Notifications {

// Turns the custom data of a push notification the user opened into the
// app command it names and schedules it. The data comes from outside, so
// its link takes the same road as any other link, with the same refusals.
class PushNotificationProcessor {
public:
    // The keys looked at, in this order; the first present decides, also
    // when it gives no command.
    static constexpr const char* DeeplinkUrl = "deeplinkUrl";
    static constexpr const char* Username = "username";
    static constexpr const char* VoiceCallId = "voiceCallId";
    static constexpr const char* ConversationId = "conversationId";
    static constexpr const char* PostId = "postId";
    static constexpr const char* CrewId = "crewId";
    static constexpr const char* RoomId = "roomId";
    static constexpr const char* RoomCode = "roomCode";

    using Payload = std::map<std::string, std::string>;

    // The scheduled command, or null (nothing scheduled). The scheduler is
    // the link intake's when none is given.
    static std::shared_ptr<IAppCommand> Process(const Payload* data,
                                                std::shared_ptr<IAppCommandScheduler> scheduler = nullptr);
};

enum class NotificationCategory : int32_t { Conversation = 0 };
enum class NotificationCategoryAction : int32_t { ConversationReply = 0 };

// "conversation"; "unknown" for any other value.
std::string_view Identifier(NotificationCategory category);
// "conversation.reply"; "unknown" for any other value.
std::string_view Identifier(NotificationCategoryAction action);

}  // namespace ql::Notifications
