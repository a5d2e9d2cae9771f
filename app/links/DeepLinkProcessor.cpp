/*
 * Maps a parsed link to an app command and hands that command over to be run. Process calls
 * ParseCommand, which finds the link's path in a fixed route table and lets that route's function
 * read the query; ExecuteCommand then runs the command at once or schedules it. A null command
 * means that the link leads nowhere, and it passes through ExecuteCommand without effect. The only
 * state kept here is the scheduler installed through SetScheduler, which takes the place of the
 * shared one.
 */
#include "app/links/DeepLinkProcessor.h"

#include <functional>
#include <string_view>
#include <utility>

#include "app/commands/AppCommandScheduler.h"
#include "app/commands/CloseWebPage.h"
#include "app/commands/ConfirmBlockingUser.h"
#include "app/commands/GameItemType.h"
#include "app/commands/HandleSocialAuthResponse.h"
#include "app/commands/IAppCommandExecutor.h"
#include "app/commands/IImmediateAppCommand.h"
#include "app/commands/OpenBackpack.h"
#include "app/commands/OpenCloset.h"
#include "app/commands/OpenClosetForOOTD.h"
#include "app/commands/OpenClosetForStyleChallenge.h"
#include "app/commands/OpenEventInfo.h"
#include "app/commands/OpenGachaPopup.h"
#include "app/commands/OpenMarketplace.h"
#include "app/commands/RedeemPromoCode.h"
#include "app/commands/RouteToActiveMission.h"
#include "app/commands/RouteToAnnouncements.h"
#include "app/commands/RouteToClosetCamera.h"
#include "app/commands/RouteToConnectedAccounts.h"
#include "app/commands/RouteToConversation.h"
#include "app/commands/RouteToCrewProfileWithId.h"
#include "app/commands/RouteToFeed.h"
#include "app/commands/RouteToFindFriends.h"
#include "app/commands/RouteToFollowing.h"
#include "app/commands/RouteToGrabs.h"
#include "app/commands/RouteToHashtag.h"
#include "app/commands/RouteToHomeRoom.h"
#include "app/commands/RouteToInbox.h"
#include "app/commands/RouteToItemCollection.h"
#include "app/commands/RouteToItemDeepLink.h"
#include "app/commands/RouteToMarketplaceItem.h"
#include "app/commands/RouteToMissionSelection.h"
#include "app/commands/RouteToPost.h"
#include "app/commands/RouteToPostComment.h"
#include "app/commands/RouteToRateWorldCallToAction.h"
#include "app/commands/RouteToRoom.h"
#include "app/commands/RouteToRoomDirectory.h"
#include "app/commands/RouteToRoomInfoSlideUp.h"
#include "app/commands/RouteToSellItems.h"
#include "app/commands/RouteToShop.h"
#include "app/commands/RouteToStyleVoting.h"
#include "app/commands/RouteToTipJar.h"
#include "app/commands/RouteToUserProfileWithId.h"
#include "app/commands/RouteToUserProfileWithUsername.h"
#include "app/commands/RouteToVerifyAgeAlert.h"
#include "app/commands/RouteToVoiceCall.h"
#include "app/commands/RouteToWebPage.h"
#include "app/commands/RouteToWorldProfile.h"
#include "app/commands/ShowGifts.h"
#include "app/links/LinkConfiguration.h"
#include "core/Log.h"
#include "core/content/ObjectId.h"
#include "core/modules/Module.h"
#include "platform/social/ISocialAuthManager.h"

namespace ql {

namespace {

using Command = std::shared_ptr<IAppCommand>;

// A function-local static is built on first use, whichever caller comes first. It is returned by
// reference because SetScheduler assigns through it.
std::shared_ptr<IAppCommandScheduler>& InstalledScheduler() {
    static std::shared_ptr<IAppCommandScheduler> scheduler;
    return scheduler;
}

// Returns the base pointer type, so that both arms of a conditional, as in Post, agree although
// they make different commands.
template <class T, class... Args>
Command Make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

// The link's route for the log: never its query, which carries codes and
// tokens.
void Refuse(const DeepLink& link, const std::string& why) {
    Log::Warning("DeepLinkProcessor: " + link.Path + " " + why + "; the link is ignored");
}

// Accepts exactly 24 hexadecimal digits in either case; 23 digits, or 24 characters with a "g"
// among them, are refused.
bool IsObjectIdText(const std::string& text) {
    if (text.size() != 24)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Equal lengths compared without stopping early, so the time taken tells
// nothing of how much of a guess was right.
bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // XOR is zero only for equal bytes and OR never clears a bit, so one mismatch anywhere leaves
    // difference non-zero: "a" against "c" gives 0x61 ^ 0x63 = 0x02.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Passes the answer on only when a sign-in is waiting and the link carries that sign-in's state,
// so that a stray or late answer is not taken for the current one.
Command SocialAuth(const DeepLink& link) {
    std::shared_ptr<ISocialAuthManager> manager;
    // Without a registered manager there is no pending state, and the link is refused as if no
    // sign-in were waiting.
    const auto pending = Module<>::TryGet(manager) ? manager->PendingSignInState() : std::nullopt;
    const auto state = link.Get("state");
    if (!pending || !state || !SameSecret(*pending, *state)) {
        Refuse(link, pending ? "carries another sign-in's state" : "answers no sign-in of this client");
        return nullptr;
    }
    return Make<HandleSocialAuthResponse>(link.Query);
}

Command WebOpen(const DeepLink& link) {
    if (!link.Has("path"))
        return nullptr;
    auto root = link.Get("root");
    // An absent root is allowed and passed on as none; a root that is given, even an empty one,
    // has to pass the host check.
    if (root && !LinkConfiguration::Current().IsProductHost(*root)) {
        Refuse(link, "names a web host that is not the product's");
        return nullptr;
    }
    return Make<RouteToWebPage>(link.Get("path"), std::move(root), link.IsTrue("login"), false);
}

// An item wins over a tab: id must be present and type must parse, or the link falls through to
// tab. A link with an unknown type and "tab=all" therefore still opens the marketplace.
Command Marketplace(const DeepLink& link) {
    const auto type = link.Get("type");
    if (const auto parsed = type ? ParseGameItemType(*type) : std::nullopt; link.Has("id") && parsed)
        return Make<RouteToMarketplaceItem>(link.Get("id"), *parsed);
    if (const auto tab = link.Get("tab")) {
        if (*tab != "featured" && *tab != "all" && *tab != "my") {
            Refuse(link, "names no marketplace tab");
            return nullptr;
        }
        return Make<OpenMarketplace>(OpenMarketplace::PageFromQueryParameter(tab));
    }
    return nullptr;
}

// Unlike Marketplace there is no second choice: a missing id or an unknown type yields no command.
Command Item(const DeepLink& link) {
    const auto type = link.Get("type");
    const auto parsed = type ? ParseGameItemType(*type) : std::nullopt;
    if (!link.Has("id") || !parsed)
        return nullptr;
    return Make<RouteToItemDeepLink>(link.Get("id"), *parsed);
}

// The keys are tried in the order home, id, code, so a link with both id and code opens by id.
Command Room(const DeepLink& link) {
    if (link.IsTrue("home"))
        return Make<RouteToHomeRoom>(link.Url);
    if (link.Has("id"))
        return Make<RouteToRoom>(std::make_shared<RoomAddress>(RoomAddressType::RoomId, link.Get("id")),
                                 nullptr, link.Get("invite_id"), link.Url);
    if (link.Has("code"))
        return Make<RouteToRoom>(std::make_shared<RoomAddress>(RoomAddressType::CodeName, link.Get("code")),
                                 nullptr, link.Get("invite_id"), link.Url);
    return nullptr;
}

// comment counts only beside an id, and id wins over hashtag when both are given.
Command Post(const DeepLink& link) {
    if (link.Has("id"))
        return link.Has("comment") ? Make<RouteToPostComment>(link.Get("id"), link.Get("comment"))
                                   : Make<RouteToPost>(link.Get("id"));
    if (link.Has("hashtag"))
        return Make<RouteToHashtag>(link.Get("hashtag"));
    return nullptr;
}

Command Shop(const DeepLink& link) {
    const auto type = link.Get("type");
    // Comparing an empty optional with a literal gives false, so a link without type falls through
    // to the final return.
    if (type == "main")
        return Make<RouteToShop>();
    // A gacha link without an id still leads somewhere, to the same command as "/featured-grabs";
    // "ic" and "sell" without their ids give nothing.
    if (type == "gacha")
        return link.Has("id") ? Make<OpenGachaPopup>(link.Get("id")) : Make<RouteToGrabs>();
    if (type == "ic" && link.Has("id"))
        return Make<RouteToItemCollection>(link.Get("id"));
    if (type == "sell" && link.Has("npc_id"))
        return Make<RouteToSellItems>(link.Get("npc_id"));
    return nullptr;
}

// rate outranks ownedRoomId, which outranks instance. So "id=1&ownedRoomId=2&instance=3" makes
// RouteToRoomInfoSlideUp and drops the 3.
Command World(const DeepLink& link) {
    if (!link.Has("id"))
        return nullptr;
    if (link.IsTrue("rate"))
        return Make<RouteToRateWorldCallToAction>(link.Get("id"));
    if (link.Has("ownedRoomId"))
        return Make<RouteToRoomInfoSlideUp>(link.Get("id"), link.Get("ownedRoomId"), link.Get("invite_id"));
    return Make<RouteToWorldProfile>(link.Get("id"), link.Get("instance"), link.Get("invite_id"), true);
}

// name is tried before id, so a link that carries both is resolved by username.
Command User(const DeepLink& link) {
    if (link.Has("name"))
        return Make<RouteToUserProfileWithUsername>(link.Get("name"), link.IsTrue("mini"));
    if (link.Has("id"))
        return Make<RouteToUserProfileWithId>(link.Get("id"), link.IsTrue("mini"));
    return nullptr;
}

// force is read only beside id, and id is tried before userCampaignId.
Command Missions(const DeepLink& link) {
    if (link.Has("id"))
        return Make<RouteToMissionSelection>(link.Get("id"), link.IsTrue("force"));
    if (link.Has("userCampaignId"))
        return Make<RouteToActiveMission>(link.Get("userCampaignId"));
    return nullptr;
}

Command StyleVoting(const DeepLink& link) {
    const auto judge = link.Get("judge");
    if (!judge)
        return nullptr;
    // The text constructor would invent an id for any other text, and keep
    // it for the rest of the process: one link per id would grow that map.
    if (!IsObjectIdText(*judge)) {
        Refuse(link, "names a judge that is not an object id");
        return nullptr;
    }
    return Make<RouteToStyleVoting>(ObjectId(std::optional<std::string_view>(*judge)));
}

// Parse is a plain function pointer, so a lambda in the table must not capture; what a route needs
// comes from the link or from global services.
struct Route {
    std::string_view Path;
    Command (*Parse)(const DeepLink&);
};

// Each path carries the leading slash that DeepLinkParser::Parse puts there. The lookup takes the
// first match, so a repeated path would leave the later entry unreachable.
const Route kRoutes[] = {
    {"/inbox", [](const DeepLink&) { return Make<RouteToInbox>(); }},
    {"/following", [](const DeepLink&) { return Make<RouteToFollowing>(); }},
    {"/find-friends", [](const DeepLink&) { return Make<RouteToFindFriends>(); }},
    {"/connected-accounts", [](const DeepLink&) { return Make<RouteToConnectedAccounts>(); }},
    {"/feed", [](const DeepLink&) { return Make<RouteToFeed>(); }},
    {"/travel", [](const DeepLink&) { return Make<RouteToRoomDirectory>(); }},
    {"/gift", [](const DeepLink&) { return Make<ShowGifts>(); }},
    {"/backpack", [](const DeepLink&) { return Make<OpenBackpack>(); }},
    {"/announcements", [](const DeepLink&) { return Make<RouteToAnnouncements>(); }},
    {"/event-info", [](const DeepLink&) { return Make<OpenEventInfo>(); }},
    {"/featured-grabs", [](const DeepLink&) { return Make<RouteToGrabs>(); }},
    {"/closet-camera", [](const DeepLink&) { return Make<RouteToClosetCamera>(); }},
    {"/style-challenge-entry", [](const DeepLink&) { return Make<OpenClosetForStyleChallenge>(); }},
    {"/verify-age", [](const DeepLink&) { return Make<RouteToVerifyAgeAlert>(); }},
    {"/web-close", [](const DeepLink&) { return Make<CloseWebPage>(); }},
    {"/social-auth", &SocialAuth},
    {"/closet",
     [](const DeepLink& link) {
         // ootd wins over page. An absent page becomes "all", while a present but empty one is
         // passed on empty.
         if (link.IsTrue("ootd"))
             return Make<OpenClosetForOOTD>();
         return Make<OpenCloset>(UIPopupAnimation::SlideInBottom,
                                 link.Has("page") ? link.Get("page") : "all");
     }},
    {"/conversation",
     [](const DeepLink& link) {
         return link.Has("id") ? Make<RouteToConversation>(link.Get("id")) : nullptr;
     }},
    {"/call",
     [](const DeepLink& link) {
         return link.Has("id") ? Make<RouteToVoiceCall>(link.Get("id"), link.Get("conversation")) : nullptr;
     }},
    {"/crew",
     [](const DeepLink& link) {
         return link.Has("id") ? Make<RouteToCrewProfileWithId>(link.Get("id")) : nullptr;
     }},
    {"/promo",
     [](const DeepLink& link) {
         return link.Has("code") ? Make<RedeemPromoCode>(link.Get("code"), true) : nullptr;
     }},
    {"/tip-jar", [](const DeepLink& link) { return Make<RouteToTipJar>(link.Get("id")); }},
    {"/block-user",
     [](const DeepLink& link) {
         return Make<ConfirmBlockingUser>(link.Get("user-id"), link.Get("message"));
     }},
    {"/style-challenge-judge", &StyleVoting},
    {"/web-open", &WebOpen},
    {"/item", &Item},
    {"/marketplace", &Marketplace},
    {"/room", &Room},
    {"/post", &Post},
    {"/shop", &Shop},
    {"/world", &World},
    {"/user", &User},
    {"/missions", &Missions},
};

}  // namespace

std::shared_ptr<IAppCommandScheduler> DeepLinkProcessor::Scheduler() {
    // After SetScheduler(nullptr) this test fails and the shared instance is used again.
    if (const auto& installed = InstalledScheduler())
        return installed;
    return AppCommandScheduler::Instance();
}

void DeepLinkProcessor::SetScheduler(std::shared_ptr<IAppCommandScheduler> scheduler) {
    InstalledScheduler() = std::move(scheduler);
}

std::shared_ptr<IAppCommand> DeepLinkProcessor::ParseCommand(const DeepLink& link) {
    // Paths are compared whole and with case, so "/Room" and "/room/" match no route and give
    // null.
    for (const auto& route : kRoutes)
        if (route.Path == link.Path)
            return route.Parse(link);
    return nullptr;
}

// Returns the command it handed over, or null when there was no command or no scheduler. A
// non-null result tells the caller that the command was passed on, not that it has finished.
std::shared_ptr<IAppCommand> DeepLinkProcessor::ExecuteCommand(std::shared_ptr<IAppCommand> command) {
    if (!command)
        return nullptr;
    const auto scheduler = Scheduler();
    if (!scheduler)
        return nullptr;
    std::shared_ptr<IAppCommandExecutor> executor;
    // Running directly takes both an IImmediateAppCommand and a registered executor; an immediate
    // command without an executor is scheduled like the others.
    if (dynamic_cast<const IImmediateAppCommand*>(command.get()) && Module<>::TryGet(executor))
        executor->Execute(command);
    else
        scheduler->Schedule(command);
    return command;
}

// A route function that refuses a link returns null, so a refused link and an unknown path look
// the same to the caller.
std::shared_ptr<IAppCommand> DeepLinkProcessor::Process(const DeepLink& link) {
    return ExecuteCommand(ParseCommand(link));
}

}  // namespace ql
