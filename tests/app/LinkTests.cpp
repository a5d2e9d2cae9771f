/*
 * Tests the whole path of a link: text is parsed into a path and query, the processor turns that
 * into a command, and the command goes to an executor or a scheduler. Recording doubles stand in
 * for both ends, so a test compares command names and fields without opening any screen. Other
 * tests cover the link builders, the rewriting of legacy links, furniture taps and links arriving
 * from outside the app. Configuration, scheduler, analytics, log listeners and modules are shared
 * global state, which the LinkTest fixture sets up and puts back around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/AppCommandScheduler.h"
#include "app/commands/ConfirmBlockingUser.h"
#include "app/commands/HandleSocialAuthResponse.h"
#include "app/commands/IAppCommandExecutor.h"
#include "app/commands/IAppCommandScheduler.h"
#include "app/commands/OpenCloset.h"
#include "app/commands/OpenGachaPopup.h"
#include "app/commands/OpenMarketplace.h"
#include "app/commands/RedeemPromoCode.h"
#include "app/commands/RouteToActiveMission.h"
#include "app/commands/RouteToConversation.h"
#include "app/commands/RouteToCrewProfileWithId.h"
#include "app/commands/RouteToHashtag.h"
#include "app/commands/RouteToHomeRoom.h"
#include "app/commands/RouteToItemCollection.h"
#include "app/commands/RouteToItemDeepLink.h"
#include "app/commands/RouteToMarketplaceItem.h"
#include "app/commands/RouteToMissionSelection.h"
#include "app/commands/RouteToPost.h"
#include "app/commands/RouteToPostComment.h"
#include "app/commands/RouteToRateWorldCallToAction.h"
#include "app/commands/RouteToRoom.h"
#include "protocol/Models_generated.h"
#include "app/commands/RouteToRoomInfoSlideUp.h"
#include "app/commands/RouteToSellItems.h"
#include "app/commands/RouteToStyleVoting.h"
#include "app/commands/RouteToTipJar.h"
#include "app/commands/RouteToUserProfileWithId.h"
#include "app/commands/RouteToUserProfileWithUsername.h"
#include "app/commands/RouteToVoiceCall.h"
#include "app/commands/RouteToWebPage.h"
#include "app/commands/RouteToWorldProfile.h"
#include "app/links/DeepLinkBuilder.h"
#include "app/links/DeepLinkParser.h"
#include "app/links/DeepLinkProcessor.h"
#include "app/links/Furniture.h"
#include "app/links/FurnitureDeepLinker.h"
#include "app/links/InternalLinkProcessor.h"
#include "app/links/LegacyLinkRewriter.h"
#include "app/links/LinkConfiguration.h"
#include "app/links/ShareContentExtensions.h"
#include "app/links/UnsupportedLinkException.h"
#include "app/links/UrlPreProcessor.h"
#include "app/localization/Strings.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "platform/analytics/AnalyticsManager.h"
#include "platform/social/ISocialAuthManager.h"

namespace ql {
namespace {

// A scheduler that only records what it is given.
class RecordingScheduler final : public IAppCommandScheduler {
public:
    void SetExecutor(std::shared_ptr<IAppCommandExecutor>) override {}
    void Start() override {}
    void Schedule(std::shared_ptr<IAppCommand> command) override {
        // Keeps just the type name, in order of arrival. Tests that need the command's fields call
        // ParseCommand directly.
        scheduled.push_back(CommandTypeName(*command));
    }
    std::vector<std::string> scheduled;
};

// An executor that the processor can find once it is bound as a module. Tests bind it partway
// through to compare the outcome with and without an executor.
class RecordingExecutorModule final : public Module<RecordingExecutorModule>,
                                      public IModule,
                                      public IAppCommandExecutor {
public:
    using Interfaces = ModuleInterfaces<IAppCommandExecutor>;
    std::shared_ptr<void> Execute(const std::shared_ptr<IAppCommand>& command) override {
        executed.push_back(CommandTypeName(*command));
        // Process still returns a non-null result for a command handed to this executor, so its
        // result cannot be taken from this return value.
        return nullptr;
    }
    std::vector<std::string> executed;

private:
    // Completes without suspending, so BindAsync has finished by the time it returns and the tests
    // can assert success at once.
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { co_return; }
    void Unload() override {}
};

// A sign-in that waits, or not, for a provider's redirect with a state.
class PendingSignIn final : public Module<PendingSignIn>, public IModule, public ISocialAuthManager {
public:
    using Interfaces = ModuleInterfaces<ISocialAuthManager>;
    // The state that a redirect has to repeat. An empty optional means that no sign-in is waiting,
    // and tests change the field directly to move between the two.
    std::optional<std::string> PendingSignInState() const override { return state; }
    void OnSocialAuthProviderResponse(const std::map<std::string, std::string>&) override {}
    std::optional<std::string> state;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { co_return; }
    void Unload() override {}
};

// Gives each test a known link configuration, a recording scheduler and a captured log. Tests that
// need modules bind them themselves and unbind them at the end.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts without modules from an earlier test, since a bound executor, scheduler or
        // sign-in changes where a link goes.
        ModuleInjector::ResetForTests();
        LinkConfiguration configuration;
        configuration.ShortLinkHost = "go.test";
        // The leading dot makes this a suffix for subdomains, as in x.attr.test.
        configuration.AttributionHostSuffix = ".attr.test";
        configuration.WebHost = "www.test";
        // Hosts that a web-open link may name as its root. The web host is listed here as well as
        // being the default root.
        configuration.ProductHosts = {"www.test", "help.test"};
        LinkConfiguration::SetCurrent(configuration);
        DeepLinkProcessor::SetScheduler(scheduler);
        AnalyticsManager::ClearRecorded();
        Log::LogAdded.Add(logListener);
    }
    void TearDown() override {
        // The listener captures this and the log is global, so it must be removed before the
        // fixture is destroyed.
        Log::LogAdded.Remove(logListener);
        DeepLinkProcessor::SetScheduler(nullptr);
        LinkConfiguration::SetCurrent({});
        ModuleInjector::ResetForTests();
    }

    // Parses a link and returns its command, without executing or scheduling it. A link that does
    // not parse is recorded as a failure; one that parses but matches no route returns null, which
    // is what many rows expect.
    std::shared_ptr<IAppCommand> Command(const std::string& link) {
        const auto parsed = DeepLinkParser::Parse(link);
        EXPECT_TRUE(parsed) << link;
        return parsed ? DeepLinkProcessor::ParseCommand(*parsed) : nullptr;
    }
    bool Logged(const std::string& text) const {
        for (const auto& line : log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    engine::Engine engine;
    std::shared_ptr<RecordingScheduler> scheduler = std::make_shared<RecordingScheduler>();
    std::vector<std::string> log;
    // Held as a member so that TearDown can pass to Remove the same handler that SetUp passed to
    // Add.
    Log::LogAddedHandler logListener = [this](LogLevel, const std::string& text) { log.push_back(text); };
};

// Casts a command to its concrete type. It throws on a mismatch because it has to return a
// reference and so cannot carry on after a failed expectation. The reference is valid as long as
// the caller's shared_ptr keeps the command alive.
template <class T>
const T& As(const std::shared_ptr<IAppCommand>& command) {
    const auto* typed = dynamic_cast<const T*>(command.get());
    if (!typed)
        throw std::logic_error("the command is a " +
                               (command ? CommandTypeName(*command) : std::string("none")));
    return *typed;
}

using Check = std::function<void(const std::shared_ptr<IAppCommand>&)>;
// One link with its expected outcome. The check is optional and runs only after the command's type
// name has been compared.
struct Row {
    std::string query;    // after "quillmar://go.test"
    std::string command;  // empty: no command
    Check check = nullptr;
};

// Each row is a path with query, the command it gives and, where fields matter, a check. Several
// rows pin which parameter wins: a post's comment goes before its hashtag, and home=true goes
// before a room id. Missing values differ by route: a gacha shop link without an id falls back to
// the grabs page, while an item collection or sell link without its id gives nothing. The sign-in
// row gives nothing because no sign-in module is bound here.
TEST_F(LinkTest, EveryRouteGivesItsCommandOrNothing) {
    const std::string full = "quillmar://go.test";
    // Paths are matched exactly: "/Inbox" and "/inbox/" give no command although "/inbox" does.
    const Row rows[] = {
        {"/inbox", "RouteToInbox"},
        {"/following", "RouteToFollowing"},
        {"/find-friends", "RouteToFindFriends"},
        {"/connected-accounts", "RouteToConnectedAccounts"},
        {"/feed", "RouteToFeed"},
        {"/travel", "RouteToRoomDirectory"},
        {"/gift", "ShowGifts"},
        {"/backpack", "OpenBackpack"},
        {"/announcements", "RouteToAnnouncements"},
        {"/event-info", "OpenEventInfo"},
        {"/featured-grabs", "RouteToGrabs"},
        {"/closet-camera", "RouteToClosetCamera"},
        {"/style-challenge-entry", "OpenClosetForStyleChallenge"},
        {"/verify-age", "RouteToVerifyAgeAlert"},
        {"/web-close", "CloseWebPage"},
        {"/Inbox", ""},
        {"/inbox/", ""},
        {"/nowhere", ""},
        {"/closet?ootd=true", "OpenClosetForOOTD"},
        {"/closet?ootd=TRUE", "OpenCloset", [](auto c) { EXPECT_EQ(As<OpenCloset>(c).PageId, "all"); }},
        {"/closet?page=hats", "OpenCloset",
         [](auto c) {
             // The closet opens at the named page, or at "all" when none is given. The ootd flag
             // counts only as lowercase "true", so "TRUE" in the row above falls through to the
             // ordinary closet.
             EXPECT_EQ(As<OpenCloset>(c).PageId, "hats");
             EXPECT_EQ(As<OpenCloset>(c).Animation, UIPopupAnimation::SlideInBottom);
         }},
        {"/conversation?id=c1", "RouteToConversation",
         [](auto c) { EXPECT_EQ(As<RouteToConversation>(c).ConversationId, "c1"); }},
        {"/conversation", ""},
        {"/call?id=k1", "RouteToVoiceCall",
         [](auto c) {
             EXPECT_EQ(As<RouteToVoiceCall>(c).CallId, "k1");
             // The conversation is optional and stays nullopt when the link does not name one,
             // unlike the call id, which is set from the link.
             EXPECT_EQ(As<RouteToVoiceCall>(c).ConversationId, std::nullopt);
         }},
        {"/call?id=k1&conversation=c2", "RouteToVoiceCall",
         [](auto c) { EXPECT_EQ(As<RouteToVoiceCall>(c).ConversationId, "c2"); }},
        {"/crew?id=cr", "RouteToCrewProfileWithId",
         [](auto c) { EXPECT_EQ(As<RouteToCrewProfileWithId>(c).CrewId, "cr"); }},
        {"/crew", ""},
        {"/promo?code=SPRING", "RedeemPromoCode",
         [](auto c) {
             EXPECT_EQ(As<RedeemPromoCode>(c).Code, "SPRING");
             // Redeeming changes the account, and a link can come from anywhere, so the command
             // must ask the user first.
             EXPECT_TRUE(As<RedeemPromoCode>(c).RequiresConfirmation) << "a link's code is confirmed first";
         }},
        {"/promo", ""},
        {"/tip-jar", "RouteToTipJar", [](auto c) { EXPECT_EQ(As<RouteToTipJar>(c).TipJarId, std::nullopt); }},
        {"/tip-jar?id=t1", "RouteToTipJar", [](auto c) { EXPECT_EQ(As<RouteToTipJar>(c).TipJarId, "t1"); }},
        {"/block-user", "ConfirmBlockingUser",
         [](auto c) {
             // Both values may be missing; the command is still produced, with the absent parts
             // left as nullopt.
             EXPECT_EQ(As<ConfirmBlockingUser>(c).UserId, std::nullopt);
             EXPECT_EQ(As<ConfirmBlockingUser>(c).Message, std::nullopt);
         }},
        {"/block-user?user-id=u1&message=hi+there", "ConfirmBlockingUser",
         [](auto c) {
             EXPECT_EQ(As<ConfirmBlockingUser>(c).UserId, "u1");
             // A plus sign in a query value is decoded as a space.
             EXPECT_EQ(As<ConfirmBlockingUser>(c).Message, "hi there");
         }},
        {"/style-challenge-judge?judge=5f0c3e2a1b2c3d4e5f6a7b8c", "RouteToStyleVoting",
         [](auto c) { EXPECT_EQ(As<RouteToStyleVoting>(c).JudgeId.ToString(), "5f0c3e2a1b2c3d4e5f6a7b8c"); }},
        {"/style-challenge-judge?judge=bot-7", ""},
        {"/style-challenge-judge?judge=5f0c3e2a1b2c3d4e5f6a7b8c00", ""},
        {"/style-challenge-judge", ""},
        {"/web-open?path=/help&login=true", "RouteToWebPage",
         [](auto c) {
             // Without a root the configured web host is used.
             const auto& page = As<RouteToWebPage>(c);
             EXPECT_EQ(page.Path, "/help");
             EXPECT_EQ(page.Root, "www.test");
             EXPECT_TRUE(page.RequiresLogin);
             EXPECT_FALSE(page.ForceExternalBrowser);
         }},
        {"/web-open?path=/faq&root=HELP.test&login=True", "RouteToWebPage",
         [](auto c) {
             EXPECT_EQ(As<RouteToWebPage>(c).Root, "HELP.test");
             EXPECT_FALSE(As<RouteToWebPage>(c).RequiresLogin);
         }},
        {"/web-open?path=/x&root=evil.example&login=true", ""},
        {"/web-open?path=/x&root=www.test.evil.example", ""},
        {"/web-open?login=true", ""},
        {"/item?id=i1&type=Emote", "RouteToItemDeepLink",
         [](auto c) {
             // The type may be a name or a number. The rows below read 7 as Furniture and keep 200
             // as a plain number, while 256 and the unknown name "hat" give no command. An item
             // link also needs its id.
             EXPECT_EQ(As<RouteToItemDeepLink>(c).ItemId, "i1");
             EXPECT_EQ(As<RouteToItemDeepLink>(c).ItemType, GameItemType::Emote);
         }},
        {"/item?id=i1&type=7", "RouteToItemDeepLink",
         [](auto c) { EXPECT_EQ(As<RouteToItemDeepLink>(c).ItemType, GameItemType::Furniture); }},
        {"/item?id=i1&type=200", "RouteToItemDeepLink",
         [](auto c) { EXPECT_EQ(static_cast<int>(As<RouteToItemDeepLink>(c).ItemType), 200); }},
        {"/item?id=i1&type=256", ""},
        {"/item?id=i1&type=hat", ""},
        {"/item?type=clothing", ""},
        {"/marketplace?id=m1&type=clothing", "RouteToMarketplaceItem",
         [](auto c) { EXPECT_EQ(As<RouteToMarketplaceItem>(c).ItemType, GameItemType::Clothing); }},
        {"/marketplace?id=m1&type=nope&tab=my", "OpenMarketplace",
         [](auto c) {
             // An item type that cannot be read does not reject the marketplace link. The id is
             // then ignored and the tab decides, so type=nope with tab=my opens the user's own
             // listings.
             EXPECT_EQ(As<OpenMarketplace>(c).Page, OpenMarketplace::MarketplacePage::MyListings);
         }},
        {"/marketplace?tab=featured", "OpenMarketplace",
         [](auto c) { EXPECT_EQ(As<OpenMarketplace>(c).Page, OpenMarketplace::MarketplacePage::Featured); }},
        {"/marketplace?tab=x", ""},
        {"/marketplace", ""},
        {"/room?home=true&id=r1", "RouteToHomeRoom",
         [full](auto c) { EXPECT_EQ(As<RouteToHomeRoom>(c).DeepLinkUrl, full + "/room?home=true&id=r1"); }},
        {"/room?id=r1&code=lobby", "RouteToRoom",
         [full](auto c) {
             // With both an id and a code present, the id becomes the address. The command also
             // keeps the complete original link.
             const auto& room = As<RouteToRoom>(c);
             EXPECT_EQ(room.Address->Type(), RoomAddressType::RoomId);
             EXPECT_EQ(room.Address->Value(), "r1");
             EXPECT_EQ(room.Address->RoomType(), fbs::room::RoomType::Iso);
             EXPECT_EQ(room.LoadingInfo, nullptr);
             EXPECT_EQ(room.InviteId, std::nullopt);
             EXPECT_EQ(room.DeepLinkUrl, full + "/room?id=r1&code=lobby");
         }},
        {"/room?code=lobby&invite_id=v1", "RouteToRoom",
         [](auto c) {
             // The code serves as the address when there is no id. An invite alone names no room,
             // so the row below gives nothing.
             EXPECT_EQ(As<RouteToRoom>(c).Address->Type(), RoomAddressType::CodeName);
             EXPECT_EQ(As<RouteToRoom>(c).Address->Value(), "lobby");
             EXPECT_EQ(As<RouteToRoom>(c).InviteId, "v1");
         }},
        {"/room?invite_id=v1", ""},
        {"/post?id=p1", "RouteToPost", [](auto c) { EXPECT_EQ(As<RouteToPost>(c).PostId, "p1"); }},
        {"/post?id=p1&comment=c1&hashtag=h", "RouteToPostComment",
         [](auto c) { EXPECT_EQ(As<RouteToPostComment>(c).CommentId, "c1"); }},
        {"/post?comment=c1", ""},
        {"/post?hashtag=summer", "RouteToHashtag",
         [](auto c) { EXPECT_EQ(As<RouteToHashtag>(c).Hashtag, "summer"); }},
        {"/shop?type=main", "RouteToShop"},
        {"/shop?type=gacha&id=g1", "OpenGachaPopup",
         [](auto c) { EXPECT_EQ(As<OpenGachaPopup>(c).GachaId, "g1"); }},
        {"/shop?type=gacha", "RouteToGrabs"},
        {"/shop?type=ic&id=ic1", "RouteToItemCollection",
         [](auto c) { EXPECT_EQ(As<RouteToItemCollection>(c).CollectionId, "ic1"); }},
        {"/shop?type=ic", ""},
        {"/shop?type=sell&npc_id=n1", "RouteToSellItems",
         [](auto c) { EXPECT_EQ(As<RouteToSellItems>(c).NpcId, "n1"); }},
        {"/shop?type=sell", ""},
        {"/shop?type=Main", ""},
        {"/shop", ""},
        {"/world?id=w1&rate=true&ownedRoomId=o1", "RouteToRateWorldCallToAction",
         [](auto c) { EXPECT_EQ(As<RouteToRateWorldCallToAction>(c).WorldId, "w1"); }},
        {"/world?id=w1&ownedRoomId=o1&invite_id=v", "RouteToRoomInfoSlideUp",
         [](auto c) {
             // An owned room leads to the room's slide-up, and adding rate=true leads to the
             // rating prompt instead, as the row above shows. With neither, the world's profile
             // opens.
             EXPECT_EQ(As<RouteToRoomInfoSlideUp>(c).OwnedRoomId, "o1");
             EXPECT_EQ(As<RouteToRoomInfoSlideUp>(c).InviteId, "v");
         }},
        {"/world?id=w1&instance=i2", "RouteToWorldProfile",
         [](auto c) {
             const auto& world = As<RouteToWorldProfile>(c);
             EXPECT_EQ(world.InstanceId, "i2");
             EXPECT_EQ(world.InviteId, std::nullopt);
             EXPECT_TRUE(world.PreventContainerHiding);
         }},
        {"/world?rate=true", ""},
        {"/user?name=ann&id=u1&mini=true", "RouteToUserProfileWithUsername",
         [](auto c) {
             // The name is preferred over the id when a link has both. The mini flag again needs
             // the exact word "true", so mini=1 in the row below leaves it off.
             EXPECT_EQ(As<RouteToUserProfileWithUsername>(c).Username, "ann");
             EXPECT_TRUE(As<RouteToUserProfileWithUsername>(c).MiniProfile);
         }},
        {"/user?id=u1&mini=1", "RouteToUserProfileWithId",
         [](auto c) {
             EXPECT_EQ(As<RouteToUserProfileWithId>(c).UserId, "u1");
             EXPECT_FALSE(As<RouteToUserProfileWithId>(c).MiniProfile);
         }},
        {"/user", ""},
        {"/missions?id=c1", "RouteToMissionSelection",
         [](auto c) { EXPECT_FALSE(As<RouteToMissionSelection>(c).IsClosingDisabled); }},
        {"/missions?id=c1&force=true", "RouteToMissionSelection",
         [](auto c) { EXPECT_TRUE(As<RouteToMissionSelection>(c).IsClosingDisabled); }},
        {"/missions?userCampaignId=uc", "RouteToActiveMission",
         [](auto c) { EXPECT_EQ(As<RouteToActiveMission>(c).UserCampaignId, "uc"); }},
        {"/missions", ""},
        {"/social-auth?state=s&code=x", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        const auto command = Command(full + row.query);
        // For rows without a command the remaining checks are skipped, since there is nothing to
        // inspect.
        if (row.command.empty()) {
            // The streamed text is evaluated only when the comparison fails, that is when command
            // is not null, so the dereference never meets a null pointer.
            EXPECT_EQ(command, nullptr) << CommandTypeName(*command);
            continue;
        }
        // An assertion that stops the test, because the lines below dereference the command.
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(CommandTypeName(*command), row.command);
        if (row.check) {
            // As throws when the command has another type. Catching it here records the failure
            // under the row's trace and lets the remaining rows run.
            try {
                row.check(command);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
    // These three refusals must leave a warning that names the path and the kind of problem, so
    // that a dropped link can be explained from the log.
    EXPECT_TRUE(Logged("DeepLinkProcessor: /marketplace names no marketplace tab"));
    EXPECT_TRUE(Logged("DeepLinkProcessor: /web-open names a web host that is not the product's"));
    EXPECT_TRUE(Logged("DeepLinkProcessor: /style-challenge-judge names a judge that is not an object id"));
    // Two rows put "evil" into the root parameter. Finding it in no log line shows that the
    // refusals do not repeat what the link contained.
    for (const auto& line : log)
        EXPECT_EQ(line.find("evil"), std::string::npos) << "warnings never show query values: " << line;
}

// Walks one sign-in through its states: none pending, another state pending, a response without a
// state, and finally a match. Only the last gives a command, so a redirect cannot complete a
// sign-in that this app did not start.
TEST_F(LinkTest, ASignInResponseRoutesOnlyForThePendingSignInsState) {
    const auto signIn = engine::ScriptableObject::CreateInstance<PendingSignIn>();
    // Binding makes the sign-in available to the processor through its interface; creating the
    // object alone would not be enough.
    ASSERT_TRUE(signIn->BindAsync(nullptr).IsCompletedSuccessfully());
    const std::string link = "quillmar://go.test/social-auth?state=f00d&code=abc";
    EXPECT_EQ(Command(link), nullptr) << "no sign-in is pending";
    signIn->state = "beef";
    EXPECT_EQ(Command(link), nullptr) << "another sign-in's state";
    EXPECT_EQ(Command("quillmar://go.test/social-auth?code=abc"), nullptr);
    signIn->state = "f00d";
    const auto command = Command(link);
    ASSERT_NE(command, nullptr);
    // The command receives the whole query, the state included, and not the code alone.
    EXPECT_EQ(As<HandleSocialAuthResponse>(command).Response,
              (std::map<std::string, std::string>{{"code", "abc"}, {"state", "f00d"}}));
    signIn->Unbind();
}

// Sends two links, one giving an immediate command and one an ordinary command, through Process
// while the available executor and scheduler change. The order of the steps matters, because the
// recorded lists build up from one step to the next.
TEST_F(LinkTest, ImmediateCommandsGoToTheExecutorAndTheRestToTheScheduler) {
    const auto signIn = engine::ScriptableObject::CreateInstance<PendingSignIn>();
    ASSERT_TRUE(signIn->BindAsync(nullptr).IsCompletedSuccessfully());
    signIn->state = "s1";
    // The parse results are dereferenced directly, which relies on both links being well formed
    // for the fixture's configuration.
    const auto social = *DeepLinkParser::Parse("quillmar://go.test/social-auth?state=s1");
    const auto inbox = *DeepLinkParser::Parse("https://go.test/inbox");

    EXPECT_NE(DeepLinkProcessor::Process(social), nullptr);
    EXPECT_EQ(scheduler->scheduled, std::vector<std::string>{"HandleSocialAuthResponse"})
        << "with no executor registered, even an immediate command is scheduled";

    const auto executor = engine::ScriptableObject::CreateInstance<RecordingExecutorModule>();
    ASSERT_TRUE(executor->BindAsync(nullptr).IsCompletedSuccessfully());
    EXPECT_NE(DeepLinkProcessor::Process(social), nullptr);
    EXPECT_NE(DeepLinkProcessor::Process(inbox), nullptr);
    EXPECT_EQ(executor->executed, std::vector<std::string>{"HandleSocialAuthResponse"});
    // The first entry is left from the call made before the executor was bound; the second call
    // with the same link went to the executor and added nothing here.
    EXPECT_EQ(scheduler->scheduled, (std::vector<std::string>{"HandleSocialAuthResponse", "RouteToInbox"}));

    // The link parses but has no route, so null here means that no command was found. Two lines
    // below, null means that a command existed but nothing could take it.
    EXPECT_EQ(DeepLinkProcessor::Process(*DeepLinkParser::Parse("https://go.test/none")), nullptr);
    DeepLinkProcessor::SetScheduler(nullptr);
    EXPECT_EQ(DeepLinkProcessor::Process(inbox), nullptr) << "no scheduler at all: the command is dropped";
    // With no explicit scheduler set, the processor looks for the bound scheduler module. The
    // inbox command waits in its queue although an executor is bound.
    const auto module = engine::ScriptableObject::CreateInstance<AppCommandScheduler>();
    ASSERT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
    EXPECT_NE(DeepLinkProcessor::Process(inbox), nullptr);
    EXPECT_EQ(module->QueuedCount(), 1u) << "the scheduler module is the default";
    // Modules are unbound in the reverse of the order in which they were bound.
    module->Unbind();
    executor->Unbind();
    signIn->Unbind();
}

TEST_F(LinkTest, ParseAcceptsTheShortLinkHostInAnySchemeAndTheAppSchemeOnAnyHost) {
    const struct {
        const char* text;
        std::optional<std::string> path;
        // Set for hosts under the configured attribution suffix. The link still parses; callers
        // decide what to do with the flag.
        bool attribution = false;
    } cases[] = {
        {"https://go.test/room?id=1", "/room"},
        {"HTTPS://GO.TEST/room", "/room"},
        {"ftp://go.test/inbox", "/inbox"},
        {"quillmar://room", "/"},
        {"quillmar://anything.example/feed?x=1#frag", "/feed"},
        {"quillmar:inbox", "/inbox"},
        {"QuillMar://go.test", "/"},
        {"  quillmar://go.test/inbox  ", "/inbox"},
        {"quillmar://go.test/a%2Fb", "/a%2Fb"},
        {"quillmar://x.attr.test/inbox", "/inbox", true},
        {"https://evil.example/inbox", std::nullopt},
        {"https://go.test.evil.example/inbox", std::nullopt},
        {"https://go.test@evil.example/inbox", std::nullopt},
        {"https://evil.example@go.test/inbox", "/inbox"},
        {"https://go.test:8443/inbox", "/inbox"},
        {"https://go.test:84x3/inbox", std::nullopt},
        {"/inbox", std::nullopt},
        {"", std::nullopt},
        {"quillmar://go.test/in\nbox", std::nullopt},
        {"quillmar://go%2Etest/inbox", std::nullopt},
        {"1quillmar://go.test/inbox", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto link = DeepLinkParser::Parse(c.text);
        // Compares presence first and stops on a mismatch, so the checks below never dereference
        // an empty optional.
        ASSERT_EQ(link.has_value(), c.path.has_value());
        if (!link)
            continue;
        EXPECT_EQ(link->Path, *c.path);
        // The original text is kept unchanged, including the surrounding spaces that were ignored
        // for parsing.
        EXPECT_EQ(link->Url, c.text);
        EXPECT_EQ(link->IsAttributionLink, c.attribution);
    }
}

// The query is split before its parts are decoded, so %26 inside a value becomes an ampersand
// without starting a new parameter. Keys are decoded too: %65 becomes e. Only the first equals
// sign separates key from value, which leaves "e=f" as the value of e.
TEST_F(LinkTest, QueryValuesAreDecodedAndRepeatedKeysJoined) {
    const auto link =
        DeepLinkParser::Parse("quillmar://go.test/x?id=1&id=2&a=%26%3D%23&b=&c&d=x+y%2By&%65=e=f");
    ASSERT_TRUE(link);
    // Repeated keys are joined with a comma in the order in which they appear.
    EXPECT_EQ(link->Get("id"), "1,2");
    EXPECT_EQ(link->Get("a"), "&=#");
    EXPECT_EQ(link->Get("b"), "") << "an empty value is present";
    EXPECT_FALSE(link->Has("c")) << "a parameter without '=' has no key";
    // In x+y%2By the bare plus becomes a space and the escaped one a literal plus.
    EXPECT_EQ(link->Get("d"), "x y+y");
    EXPECT_EQ(link->Get("e"), "e=f");
    EXPECT_EQ(link->Get("z"), std::nullopt);
}

// Keeps builders, parser and routes in step: a renamed path or parameter on one side would change
// the path or the command here. Each link is built, parsed again and routed.
TEST_F(LinkTest, EveryBuiltLinkParsesBackToItsPathAndCommand) {
    using Page = OpenMarketplace::MarketplacePage;
    // The same address gives two links. Alone it leads to the world's profile; with an owned room
    // id it leads to the room's slide-up. The code-name address below takes the /room path
    // instead.
    const auto world =
        std::make_shared<RoomAddress>(RoomAddressType::RoomId, "w1", std::nullopt, std::nullopt,
                                      fbs::room::RoomType::ThreeD, "i1");
    const auto code = std::make_shared<RoomAddress>(RoomAddressType::CodeName, "lobby");
    const struct {
        std::string link;
        const char* path;
        const char* command;
    } cases[] = {
        {DeepLinkBuilder::BuildWebPageLink("/help", false), "/web-open", "RouteToWebPage"},
        {DeepLinkBuilder::BuildRoomLink("r1", "v1"), "/room", "RouteToRoom"},
        {DeepLinkBuilder::BuildRoomCodeLink("lobby"), "/room", "RouteToRoom"},
        {*DeepLinkBuilder::BuildRoomAddressLink(world), "/world", "RouteToWorldProfile"},
        {*DeepLinkBuilder::BuildRoomAddressLink(world, "o1"), "/world", "RouteToRoomInfoSlideUp"},
        {*DeepLinkBuilder::BuildRoomAddressLink(code), "/room", "RouteToRoom"},
        {DeepLinkBuilder::BuildWorldLink("w1", "i1", std::nullopt, "v1"), "/world", "RouteToWorldProfile"},
        {DeepLinkBuilder::BuildUserProfileLinkByUsername("ann", true), "/user",
         "RouteToUserProfileWithUsername"},
        {DeepLinkBuilder::BuildUserProfileLinkById("u1"), "/user", "RouteToUserProfileWithId"},
        {DeepLinkBuilder::BuildGachaLink("g1"), "/shop", "OpenGachaPopup"},
        {DeepLinkBuilder::BuildItemCollectionLink("c1"), "/shop", "RouteToItemCollection"},
        {DeepLinkBuilder::BuildStyleChallengeEntryLink(), "/style-challenge-entry",
         "OpenClosetForStyleChallenge"},
        {DeepLinkBuilder::BuildStyleChallengeJudgeLink("5f0c3e2a1b2c3d4e5f6a7b8c"), "/style-challenge-judge",
         "RouteToStyleVoting"},
        {DeepLinkBuilder::BuildFeaturedGrabsLink(), "/featured-grabs", "RouteToGrabs"},
        {DeepLinkBuilder::BuildTipJarLink("t1"), "/tip-jar", "RouteToTipJar"},
        {DeepLinkBuilder::BuildMarketplaceItemLink("m1", GameItemType::ProfileBackground), "/marketplace",
         "RouteToMarketplaceItem"},
        {DeepLinkBuilder::BuildItemDetailsLink("i1", GameItemType::Emote), "/item", "RouteToItemDeepLink"},
        {DeepLinkBuilder::BuildVoiceCallLink("k1", ""), "/call", "RouteToVoiceCall"},
        {DeepLinkBuilder::BuildMarketplaceLink(Page::AllListings), "/marketplace", "OpenMarketplace"},
        {DeepLinkBuilder::BuildPostLink("p1", "c1"), "/post", "RouteToPostComment"},
        {DeepLinkBuilder::BuildPostLink("p1"), "/post", "RouteToPost"},
        {DeepLinkBuilder::BuildPostHashtagLink("summer"), "/post", "RouteToHashtag"},
        {DeepLinkBuilder::BuildConversationLink("c1"), "/conversation", "RouteToConversation"},
        {DeepLinkBuilder::BuildGiftsLink(), "/gift", "ShowGifts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test. Built links use https on the short-link host, not the app's scheme.
        EXPECT_EQ(c.link.rfind("https://go.test/", 0), 0u);
        const auto link = DeepLinkParser::Parse(c.link);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->Path, c.path);
        const auto command = DeepLinkProcessor::ParseCommand(*link);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(CommandTypeName(*command), c.command);
    }
    // This page has no tab value that a link could carry, so the builder refuses it and does not
    // produce a link that opens the wrong page.
    EXPECT_THROW(DeepLinkBuilder::BuildMarketplaceLink(Page::AllListingsEmotes),
                 base::ArgumentOutOfRangeException);
}

// Pins the exact text, including parameter order, which the round-trip test above cannot see.
// Builders differ on empty strings: BuildRoomLink and BuildVoiceCallLink write an empty parameter
// and omit only nullopt, while BuildWorldLink omits both. An owned room replaces the instance, so
// "w", "i", "o" gives id and ownedRoomId without instance. Spaces are written as %20.
TEST_F(LinkTest, BuildersWriteTheirQueriesExactly) {
    // An address by user id has no link form. The builder returns nullopt for it, as it does for a
    // null address.
    const auto user = std::make_shared<RoomAddress>(RoomAddressType::UserId, "u1");
    const struct {
        std::optional<std::string> built;
        std::optional<std::string> expected;
    } cases[] = {
        {DeepLinkBuilder::BuildRoomLink("abc"), "https://go.test/room?id=abc"},
        {DeepLinkBuilder::BuildRoomLink("abc", ""), "https://go.test/room?id=abc&invite_id="},
        {DeepLinkBuilder::BuildVoiceCallLink("k", ""), "https://go.test/call?id=k&conversation="},
        {DeepLinkBuilder::BuildVoiceCallLink("k"), "https://go.test/call?id=k"},
        {DeepLinkBuilder::BuildWorldLink("w", "i", "o"), "https://go.test/world?id=w&ownedRoomId=o"},
        {DeepLinkBuilder::BuildWorldLink("w", "i", ""), "https://go.test/world?id=w&instance=i"},
        {DeepLinkBuilder::BuildWorldLink("w", std::nullopt, std::nullopt, ""), "https://go.test/world?id=w"},
        {DeepLinkBuilder::BuildWebPageLink("a b", false), "https://go.test/web-open?login=false&path=a%20b"},
        {DeepLinkBuilder::BuildWebPageLink("p", true, "help.test"),
         "https://go.test/web-open?login=true&path=p&root=help.test"},
        {DeepLinkBuilder::BuildMarketplaceItemLink("m", GameItemType::VIP),
         "https://go.test/marketplace?id=m&type=vip"},
        {DeepLinkBuilder::BuildUserProfileLinkById("u-1_.~"), "https://go.test/user?id=u-1_.~"},
        {DeepLinkBuilder::BuildRoomAddressLink(user), std::nullopt},
        {DeepLinkBuilder::BuildRoomAddressLink(nullptr), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

// These values contain the characters that give a link its structure. Each must be escaped when
// built and restored when parsed; an unescaped plus would come back as a space.
TEST_F(LinkTest, ValuesWithLinkSyntaxRoundTrip) {
    for (const std::string value : {"a&b=c#d", "100%", "ü ñ", "+plus", "/slash?q"}) {
        const auto link = DeepLinkParser::Parse(DeepLinkBuilder::BuildPostHashtagLink(value));
        ASSERT_TRUE(link) << value;
        EXPECT_EQ(link->Get("hashtag"), value);
        // One parameter in the result shows that no ampersand or equals sign inside the value was
        // taken for a separator.
        EXPECT_EQ(link->Query.size(), 1u) << value;
    }
}

// Covers the rewriter by itself, then the processor that uses it, then links that nothing handles.
TEST_F(LinkTest, LegacyLinksAreRewrittenAndOthersAreUnsupported) {
    const struct {
        const char* legacy;
        // Absent when the text is not a legacy link that the rewriter knows; the scheme, the host
        // and the kind of shop page all have to match. Shop links keep just the last path segment
        // as the id, so ic/a/b/ gives "b/" in escaped form. Web-open links keep the whole path and
        // write login=false when no flag is given.
        std::optional<std::string> rewritten;
    } cases[] = {
        {"quillmar-bp://shop/gacha/g1", "https://go.test/shop?type=gacha&id=g1"},
        {"quillmar-bp://shop/ic/summer", "https://go.test/shop?type=ic&id=summer"},
        {"quillmar-bp://shop/ic/a/b/", "https://go.test/shop?type=ic&id=b%2F"},
        {"quillmar-bp://web-open/events/summer?login=true&root=help.test",
         "https://go.test/web-open?login=true&path=events%2Fsummer&root=help.test"},
        {"quillmar-bp://web-open/faq", "https://go.test/web-open?login=false&path=faq"},
        {"quillmar-bp://shop/sale/s1", std::nullopt},
        {"quillmar-bp://other/gacha/g1", std::nullopt},
        {"https://shop/gacha/g1", std::nullopt},
        {"shop/gacha/g1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LegacyLinkRewriter::Rewrite(c.legacy), c.rewritten) << c.legacy;

    // The rewritten link is routed like any other, so one call covers rewriting, parsing, command
    // choice and scheduling.
    EXPECT_TRUE(InternalLinkProcessor::TryProcess("quillmar-bp://shop/gacha/g1"));
    EXPECT_TRUE(
        Logged("Rewriting legacy link quillmar-bp://shop/gacha/g1 to https://go.test/shop?type=gacha&id=g1"));
    EXPECT_EQ(scheduler->scheduled, std::vector<std::string>{"OpenGachaPopup"});

    // Three ways to be unsupported: a legacy link without a rewrite rule, a valid link without a
    // route, and text that is no link. Process throws for each with the original text in its
    // message, and TryProcess reports the same outcome as false.
    for (const std::string link :
         {"quillmar-bp://shop/sale/s1", "quillmar://go.test/nowhere", "not a link"}) {
        try {
            InternalLinkProcessor::Process(link);
            ADD_FAILURE() << link;
        } catch (const UnsupportedLinkException& e) {
            EXPECT_EQ(std::string(e.what()), "Requested unsupported link: " + link);
        }
        EXPECT_FALSE(InternalLinkProcessor::TryProcess(link));
    }
    // Inside the app an attribution link is followed to its command. The test for outside links
    // below expects the same kind of link to schedule nothing.
    EXPECT_TRUE(InternalLinkProcessor::TryProcess("quillmar://x.attr.test/inbox"))
        << "attribution links route here";
}

TEST_F(LinkTest, OnlyATipJarTapOpensItsLink) {
    // An object id built from three 32-bit words, which together make its 24 hex digits.
    const ObjectId id(0x5f0c3e2a, 0x1b2c3d4e, 0x5f6a7b8c);
    EXPECT_TRUE(FurnitureDeepLinker::DeepLink(std::make_shared<Furniture>(FurnitureType::Tipjar, id)));
    EXPECT_EQ(scheduler->scheduled, std::vector<std::string>{"RouteToTipJar"});
    // The same id with another furniture type, so the refusal depends on the type and not on the
    // id.
    EXPECT_FALSE(
        FurnitureDeepLinker::DeepLink(std::make_shared<Furniture>(static_cast<FurnitureType>(3), id)));
    // An entity that is not furniture at all, to show that the linker checks the object's class
    // before reading a furniture type.
    class Bot : public Entity {};
    EXPECT_FALSE(FurnitureDeepLinker::DeepLink(std::make_shared<Bot>()));
    EXPECT_FALSE(FurnitureDeepLinker::DeepLink(nullptr));
    // Still the single command from the tip jar, so none of the three refused calls scheduled
    // anything.
    EXPECT_EQ(scheduler->scheduled.size(), 1u);
}

// Queries can carry codes and tokens, so the log and the analytics event may contain the link only
// up to its query. Exactly one event is expected per link, even when nothing is routed, which
// keeps unknown links visible in the statistics.
TEST_F(LinkTest, OutsideLinksAreLoggedRoutedAndReportedWithoutTheirQuery) {
    const struct {
        const char* url;
        const char* logged;  // after "Activated deep link: "
        // The path without its leading slash, so the root path gives an empty string. Text that
        // the parser refuses is reported as "unknown".
        const char* linkType;
        // The attribution row is empty although its path is /inbox: it is logged and reported, but
        // not routed from here.
        const char* scheduled;  // empty: nothing
    } cases[] = {
        {"quillmar://go.test/inbox", "quillmar://go.test/inbox", "inbox", "RouteToInbox"},
        {"https://go.test/promo?code=SECRET1", "https://go.test/promo", "promo", "RedeemPromoCode"},
        {"https://go.test/", "https://go.test/", "", ""},
        {"https://elsewhere.example/room?id=SECRET2", "https://elsewhere.example/room", "unknown", ""},
        {"quillmar://q.attr.test/inbox?token=SECRET3", "quillmar://q.attr.test/inbox", "inbox", ""},
        {"nothing?token=SECRET4", "nothing", "unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Scheduler, analytics and log are emptied for each row, so that the counts and the search
        // for secrets concern this link alone.
        scheduler->scheduled.clear();
        AnalyticsManager::ClearRecorded();
        log.clear();
        UrlPreProcessor::OnDeepLinkActivated(std::string(c.url));
        EXPECT_TRUE(Logged(std::string("Activated deep link: ") + c.logged));
        // Dereferencing the string reads its first character, which is zero for an empty string;
        // such rows expect an empty list.
        EXPECT_EQ(scheduler->scheduled,
                  *c.scheduled ? std::vector<std::string>{c.scheduled} : std::vector<std::string>{});
        const auto events = AnalyticsManager::Recorded();
        // Stops the test if there is no event, because the checks below index the first one.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Name, "OpenedDeepLink");
        EXPECT_EQ(events[0].Providers, 0u);
        EXPECT_EQ(events[0].Parameters,
                  (AnalyticsEvent::Parameters{{"url", c.logged}, {"link_type", c.linkType}}));
        // Four of the links have a marked query value. Looking through every captured line also
        // covers messages other than the activation line checked above.
        for (const auto& line : log)
            EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
    log.clear();
    AnalyticsManager::ClearRecorded();
    // An absent link and an empty one are ignored entirely: nothing is logged and no event is
    // recorded.
    UrlPreProcessor::OnDeepLinkActivated(std::nullopt);
    UrlPreProcessor::OnDeepLinkActivated(std::string());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(AnalyticsManager::Recorded().empty());
}

// The link has to be a separate argument after the option. A trailing option without a value and
// the form --deep-link=a both give nothing, and the first of two complete options wins.
TEST_F(LinkTest, TheFirstDeepLinkOptionWithAValueWins) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(UrlPreProcessor::CmdArgsDeepLink(Args{"--frames", "3", "--deep-link"}), std::nullopt);
    EXPECT_EQ(UrlPreProcessor::CmdArgsDeepLink(Args{"--deep-link", "a", "--deep-link", "b"}), "a");
    EXPECT_EQ(UrlPreProcessor::CmdArgsDeepLink(Args{"--deep-link=a"}), std::nullopt);
    EXPECT_EQ(UrlPreProcessor::CmdArgsDeepLink(Args{}), std::nullopt);
    // With no activation link from the platform, the one on the command line is processed and ends
    // up at the scheduler.
    UrlPreProcessor::ProcessStartupLinks(std::nullopt,
                                         Args{"quillmar", "--deep-link", "quillmar://go.test/feed"});
    EXPECT_EQ(scheduler->scheduled, std::vector<std::string>{"RouteToFeed"});
    log.clear();
    UrlPreProcessor::ProcessStartupLinks(std::nullopt, Args{"quillmar"});
    EXPECT_TRUE(log.empty()) << "a launch without a link processes nothing";
}

// Runs without the LinkTest fixture, since choosing a message needs no configuration or scheduler.
TEST(ShareContentExtensionsTest, EachSharedKindHasItsConfirmation) {
    EXPECT_EQ(ShareContentExtensions::GetShareMessage(ShareContentType::UserProfile),
              Strings::profile_link_copied);
    EXPECT_EQ(ShareContentExtensions::GetShareMessage(ShareContentType::Room), Strings::room_link_copied);
    EXPECT_EQ(ShareContentExtensions::GetShareMessage(ShareContentType::World), Strings::world_link_copied);
    EXPECT_EQ(ShareContentExtensions::GetShareMessage(ShareContentType::FeedPost), Strings::post_link_copied);
    EXPECT_EQ(ShareContentExtensions::GetShareMessage(ShareContentType::InviteLink),
              Strings::invite_link_copied);
    // A number outside the kinds tested above has no confirmation, so callers must handle an
    // absent message.
    EXPECT_EQ(ShareContentExtensions::GetShareMessage(static_cast<ShareContentType>(5)), std::nullopt);
}

}  // namespace
}  // namespace ql
