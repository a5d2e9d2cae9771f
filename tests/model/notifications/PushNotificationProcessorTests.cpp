// The opened push notification's data turned into the command it names.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/IAppCommand.h"
#include "app/commands/IAppCommandScheduler.h"
#include "app/commands/RoomAddress.h"
#include "app/commands/RouteToPost.h"
#include "app/commands/RouteToRoom.h"
#include "app/commands/RouteToUserProfileWithUsername.h"
#include "app/commands/RouteToVoiceCall.h"
#include "app/links/LinkConfiguration.h"
#include "model/notifications/PushNotificationProcessor.h"
#include "protocol/Models_generated.h"

namespace ql::Notifications {
namespace {

// Feeds payloads to PushNotificationProcessor and checks which command comes back and that the
// same object reaches the scheduler. RecordingScheduler keeps what it is handed and runs nothing,
// so a command can be compared by identity after the call. The test fixture installs the link
// hosts before a test and clears them after it, because deep links are read against a process-wide
// configuration. Its Process helper checks the schedule at each call and reduces the command to
// its type name; tests that read a command's fields call the processor directly.
class RecordingScheduler final : public IAppCommandScheduler {
public:
    void SetExecutor(std::shared_ptr<IAppCommandExecutor>) override {}
    void Start() override {}
    void Schedule(std::shared_ptr<IAppCommand> command) override { scheduled.push_back(std::move(command)); }
    std::vector<std::shared_ptr<IAppCommand>> scheduled;
};

class PushNotificationProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        LinkConfiguration configuration;
        configuration.ShortLinkHost = "go.test";
        configuration.WebHost = "www.test";
        configuration.ProductHosts = {"www.test"};
        LinkConfiguration::SetCurrent(configuration);
    }
    // The configuration outlives the fixture, so a default one is put back for whatever test runs
    // next in the process.
    void TearDown() override { LinkConfiguration::SetCurrent({}); }

    // The type of the scheduled command, or "" when none was.
    std::string Process(const PushNotificationProcessor::Payload& data) {
        // One scheduler gathers the commands of all table rows, so the check is against the count
        // before this call and not against zero.
        const auto before = _scheduler->scheduled.size();
        const auto command = PushNotificationProcessor::Process(&data, _scheduler);
        if (!command) {
            EXPECT_EQ(_scheduler->scheduled.size(), before) << "nothing scheduled without a command";
            return "";
        }
        EXPECT_EQ(_scheduler->scheduled.size(), before + 1);
        // Compares pointers: the scheduler must hold the returned object itself, not an equal
        // copy.
        EXPECT_EQ(_scheduler->scheduled.back(), command);
        return CommandTypeName(*command);
    }

    std::shared_ptr<RecordingScheduler> _scheduler = std::make_shared<RecordingScheduler>();
};

TEST_F(PushNotificationProcessorTest, TheFirstKeyPresentDecides) {
    struct Case {
        PushNotificationProcessor::Payload data;
        std::string command;
    };
    // From username to roomId, each row pairs a key with the next one in the order, so swapping
    // two neighbours would change the command of a row. With voiceCallId and conversationId both
    // present, for example, the call wins and no RouteToConversation is made.
    const Case cases[] = {
        {{{"deeplinkUrl", "quillmar://go.test/inbox"}, {"postId", "p1"}}, "RouteToInbox"},
        {{{"username", "bea"}, {"voiceCallId", "c1"}}, "RouteToUserProfileWithUsername"},
        {{{"voiceCallId", "c1"}, {"conversationId", "v1"}}, "RouteToVoiceCall"},
        {{{"conversationId", "v1"}, {"postId", "p1"}}, "RouteToConversation"},
        {{{"postId", "p1"}, {"crewId", "k1"}}, "RouteToPost"},
        {{{"crewId", "k1"}, {"roomId", "r1"}}, "RouteToCrewProfileWithId"},
        {{{"roomId", "r1"}, {"roomCode", "night"}}, "RouteToRoom"},
        {{{"roomCode", "night"}}, "RouteToRoom"},
        // A link that does not parse stops the search all the same.
        {{{"deeplinkUrl", "not a link"}, {"postId", "p1"}}, ""},
        // So does one the link routes refuse: a web page off the product's hosts.
        {{{"deeplinkUrl", "quillmar://go.test/web-open?path=/x&root=evil.example"}, {"postId", "p1"}}, ""},
        {{{"title", "Hello"}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (const auto& [key, value] : c.data)
            keys += key + "=" + value + " ";
        EXPECT_EQ(Process(c.data), c.command) << keys;
    }
    // A null payload is accepted and gives no command.
    EXPECT_EQ(PushNotificationProcessor::Process(nullptr, _scheduler), nullptr);
}

TEST_F(PushNotificationProcessorTest, TheCommandsCarryThePayloadsValues) {
    using Payload = PushNotificationProcessor::Payload;
    // The conversation is optional for a call: the same command type is made with and without it,
    // and only the field differs.
    const Payload lone{{"voiceCallId", "c1"}};
    const auto call = std::dynamic_pointer_cast<RouteToVoiceCall>(PushNotificationProcessor::Process(&lone, _scheduler));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->CallId, "c1");
    EXPECT_EQ(call->ConversationId, std::nullopt) << "a call without its conversation";
    const Payload both{{"voiceCallId", "c1"}, {"conversationId", "v1"}};
    EXPECT_EQ(std::dynamic_pointer_cast<RouteToVoiceCall>(PushNotificationProcessor::Process(&both, _scheduler))
                  ->ConversationId,
              "v1");

    const Payload user{{"username", "bea"}};
    const auto profile = std::dynamic_pointer_cast<RouteToUserProfileWithUsername>(
        PushNotificationProcessor::Process(&user, _scheduler));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Username, "bea");
    EXPECT_FALSE(profile->MiniProfile) << "the full profile";

    // The crew comes first in this payload and the post still wins, so the order is the
    // processor's own and not that of the payload.
    const Payload postAndCrew{{"crewId", "k1"}, {"postId", "p1"}};
    const auto post = std::dynamic_pointer_cast<RouteToPost>(PushNotificationProcessor::Process(&postAndCrew, _scheduler));
    ASSERT_TRUE(post);
    EXPECT_EQ(post->PostId, "p1");

    struct RoomCase {
        const char* key;
        RoomAddressType type;
    };
    // Both keys carry the same value, so the address type is the one thing that can tell which key
    // was read.
    for (const auto& c : {RoomCase{"roomId", RoomAddressType::RoomId}, RoomCase{"roomCode", RoomAddressType::CodeName}}) {
        const Payload data{{c.key, "r1"}};
        const auto room = std::dynamic_pointer_cast<RouteToRoom>(PushNotificationProcessor::Process(&data, _scheduler));
        ASSERT_TRUE(room && room->Address) << c.key;
        EXPECT_EQ(room->Address->Type(), c.type) << c.key;
        EXPECT_EQ(room->Address->Value(), "r1");
        EXPECT_EQ(room->Address->RoomType(), fbs::room::RoomType::Iso);
        EXPECT_FALSE(room->LoadingInfo);
        EXPECT_FALSE(room->InviteId);
        EXPECT_FALSE(room->DeepLinkUrl);
    }
}

TEST(NotificationCategoryTest, IdentifiersOfTheCategoryAndItsAction) {
    EXPECT_EQ(Identifier(NotificationCategory::Conversation), "conversation");
    // A number without an identifier of its own reads as "unknown" instead of failing.
    EXPECT_EQ(Identifier(static_cast<NotificationCategory>(3)), "unknown");
    EXPECT_EQ(Identifier(NotificationCategoryAction::ConversationReply), "conversation.reply");
    EXPECT_EQ(Identifier(static_cast<NotificationCategoryAction>(1)), "unknown");
}

}  // namespace
}  // namespace ql::Notifications
