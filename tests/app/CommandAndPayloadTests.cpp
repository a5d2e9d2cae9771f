/*
 * Checks the data that app commands and signals carry: the defaults and parameter order of the
 * command constructors, and the small predicates that signal payloads work out from their fields.
 * The tests build each value directly and read it back, without a router or a dispatcher in
 * between. The current LinkConfiguration is shared state, which the first test sets and then puts
 * back to an empty one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/OpenCloset.h"
#include "app/commands/OpenEventRewardPopup.h"
#include "app/commands/OpenMarketplace.h"
#include "app/commands/OpenModal.h"
#include "app/commands/OpenRewardPopup.h"
#include "app/commands/RouteToAnnouncements.h"
#include "app/commands/RouteToFurnitureShop.h"
#include "app/commands/RouteToRoom.h"
#include "app/commands/RouteToTipSelection.h"
#include "app/commands/RouteToWebPage.h"
#include "app/commands/RouteToWorldProfile.h"
#include "app/links/LinkConfiguration.h"
#include "app/networking/LogoutException.h"
#include "app/signals/RoomCountsChanged.h"
#include "app/signals/SessionEnd.h"
#include "app/signals/UserUpdated.h"
#include "app/signals/VoiceSpeakersUpdated.h"
#include "base/Exceptions.h"

namespace ql {

// Carried types are opaque to the app foundation; the tests give them a body.
class GameItem {};
// These bodies have to sit in ql itself. In the unnamed namespace below they would be new,
// unrelated types, and make_shared needs a complete type.
class User {};
class TipJar {};
class UIView {};

namespace {

TEST(AppCommandTests, ConstructorDefaultsAreTheDocumentedOnes) {
    const OpenCloset closet;
    EXPECT_EQ(closet.PageId, "all");
    EXPECT_EQ(closet.Animation, UIPopupAnimation::SlideInBottom);

    const RouteToWorldProfile world("w1", "i1");
    EXPECT_TRUE(world.PreventContainerHiding);
    EXPECT_EQ(world.InviteId, std::nullopt);
    EXPECT_EQ(world.WorldId, "w1");
    EXPECT_EQ(world.InstanceId, "i1");

    LinkConfiguration configuration;
    configuration.WebHost = "pages.example";
    // Has to happen before the page is built, since a page made without a root takes its Root from
    // the current configuration. An explicit second argument wins over it, as other.example shows.
    LinkConfiguration::SetCurrent(configuration);
    const RouteToWebPage page("/help");
    EXPECT_EQ(RouteToWebPage::DefaultRoot(), "pages.example");
    EXPECT_EQ(page.Root, "pages.example");
    EXPECT_FALSE(page.RequiresLogin);
    EXPECT_FALSE(page.ForceExternalBrowser);
    EXPECT_EQ(RouteToWebPage("/help", "other.example").Root, "other.example");
    // Clears the host again so that later tests in the same process don't see it.
    LinkConfiguration::SetCurrent({});

    const auto item = std::make_shared<GameItem>();
    const OpenRewardPopup one(item);
    ASSERT_EQ(one.Rewards.size(), 1u);
    EXPECT_EQ(one.Rewards[0], item);
    EXPECT_FALSE(one.AllowOpenAll);
    EXPECT_FALSE(one.ShouldBeQueued());
    EXPECT_FALSE(one.ClaimedGiftables.has_value());
    EXPECT_FALSE(one.PromptSellItemIds.has_value());
    // The same second argument, true, is checked against different members for a single reward and
    // for a list: ShouldBeQueued in one case and AllowOpenAll in the other. Don't assume that the
    // two overloads share a parameter order.
    EXPECT_TRUE(OpenRewardPopup(item, true).ShouldBeQueued());
    EXPECT_TRUE(OpenRewardPopup(std::vector{item, item}, true).AllowOpenAll);
}

TEST(AppCommandTests, TipSelectionHasATipJarOrAReceiverNeverBoth) {
    int sent = 0;
    auto onSent = [&sent](std::shared_ptr<CurrencyCostDescriptor>, std::optional<std::string>) { ++sent; };
    const auto jar = std::make_shared<TipJar>();
    // The tip jar overload sets the mode itself, while the user overload is told its mode. Each
    // leaves the other target null, so a handler can rely on one of the two being set.
    const RouteToTipSelection forJar(jar, onSent);
    EXPECT_EQ(forJar.Mode, TipSelectionMode::TipJar);
    EXPECT_EQ(forJar.TipJar, jar);
    EXPECT_EQ(forJar.Receiver, nullptr);

    const auto user = std::make_shared<User>();
    const RouteToTipSelection forUser(user, TipSelectionMode::Inbox, onSent);
    EXPECT_EQ(forUser.Mode, TipSelectionMode::Inbox);
    EXPECT_EQ(forUser.TipJar, nullptr);
    EXPECT_EQ(forUser.Receiver, user);
    forUser.OnTipSent(nullptr, "thanks");
    // A count of 1 after two constructions and one call shows that the callback is stored and that
    // building a command doesn't run it.
    EXPECT_EQ(sent, 1);
}

TEST(AppCommandTests, SomePopupRoutesAreQueuedWhateverTheCallerWants) {
    // No queue argument is passed to these, so the values are the ones that the types choose
    // themselves.
    EXPECT_FALSE(RouteToFurnitureShop(std::make_shared<UIView>()).ShouldBeQueued());
    EXPECT_TRUE(RouteToAnnouncements().ShouldBeQueued());
    EXPECT_TRUE(OpenEventRewardPopup({}, nullptr).ShouldBeQueued());
}

TEST(AppCommandTests, ModalTakesItsParametersInItsOwnOrder) {
    const auto view = std::make_shared<UIView>();
    bool asked = false;
    // The arguments are positional and several are plain booleans. The last one is the only false
    // among them and has to arrive as CloseOnBackgroundClick; FadeIn differs from the default
    // SlideInBottom, so a dropped animation would show up.
    const OpenModal modal(
        view, true, nullptr, nullptr, [&asked] { return asked = true; }, UIPopupAnimation::FadeIn, true, true,
        false);
    EXPECT_EQ(modal.View, view);
    EXPECT_TRUE(modal.CreateNavController);
    EXPECT_EQ(modal.Animation, UIPopupAnimation::FadeIn);
    EXPECT_TRUE(modal.ShouldBeQueued());
    EXPECT_TRUE(modal.PreventContainerHiding);
    EXPECT_FALSE(modal.CloseOnBackgroundClick);
    EXPECT_EQ(modal.Config, nullptr);
    // The lambda assigns and returns true in one expression, so this single call shows both that
    // the callback ran and that its result is passed on.
    EXPECT_TRUE(modal.ShouldClose());
    EXPECT_TRUE(asked);

    const OpenModal plain(view);
    EXPECT_FALSE(plain.CreateNavController);
    EXPECT_EQ(plain.Animation, UIPopupAnimation::SlideInBottom);
    EXPECT_FALSE(plain.ShouldBeQueued());
    EXPECT_FALSE(plain.PreventContainerHiding);
    EXPECT_TRUE(plain.CloseOnBackgroundClick);
}

TEST(AppCommandTests, MarketplacePagesConvertOnlyTheirOwnWords) {
    using Page = OpenMarketplace::MarketplacePage;
    // Checks both directions of each pair, so a word written into a link leads back to the page it
    // came from.
    for (const auto& [page, word] :
         {std::pair{Page::Featured, "featured"}, std::pair{Page::AllListings, "all"},
          std::pair{Page::MyListings, "my"}}) {
        EXPECT_EQ(OpenMarketplace::PageToQueryParameter(page), word);
        EXPECT_EQ(OpenMarketplace::PageFromQueryParameter(std::string(word)), page);
    }
    // A declared page without a word of its own and a raw value of 9 both have to throw; neither
    // may fall back to some other page's word.
    for (const Page page : {Page::AllListingsEmotes, static_cast<Page>(9)}) {
        // EXPECT_THROW would check just the type. Catching by hand gives access to the parameter
        // name, and ADD_FAILURE covers the case where nothing is thrown.
        try {
            OpenMarketplace::PageToQueryParameter(page);
            ADD_FAILURE() << static_cast<int>(page);
        } catch (const base::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "page");
        }
    }
    // Matching is exact and case sensitive: "Featured" fails although "featured" is accepted. The
    // message has to quote the rejected text, even an empty one as '', while a missing text leaves
    // nothing to quote.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>("Featured"), std::optional<std::string>("emotes"),
          std::optional<std::string>(""), std::optional<std::string>()}) {
        try {
            OpenMarketplace::PageFromQueryParameter(text);
            ADD_FAILURE() << text.value_or("(none)");
        } catch (const base::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "parameter");
            if (text)
                EXPECT_NE(std::string(e.what()).find("'" + *text + "'"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(OpenMarketplace().Page, Page::Featured);
}

TEST(SignalPayloadTests, UserUpdatedTellsWhichPropertiesChanged) {
    const UserUpdated lastActive{nullptr, UserProperty::LastActive};
    EXPECT_TRUE(lastActive.OnlyLastActiveChanged());
    EXPECT_TRUE(lastActive.LastActiveChanged());
    EXPECT_FALSE(lastActive.OutfitChanged());

    // LastActiveChanged asks whether the flag is among those set, OnlyLastActiveChanged whether it
    // is the sole one. Adding Outfit therefore turns just the second one false.
    const UserUpdated both{nullptr, UserProperty::LastActive | UserProperty::Outfit};
    EXPECT_FALSE(both.OnlyLastActiveChanged());
    EXPECT_TRUE(both.LastActiveChanged());
    EXPECT_TRUE(both.OutfitChanged());
    for (const bool changed : {both.SpeakerChanged(), both.MuteChanged(), both.ModeratorChanged(),
                               both.SilencedChanged(), both.DeafenedChanged()})
        EXPECT_FALSE(changed);

    const UserUpdated all{nullptr, UserProperty::Speaker | UserProperty::Muted | UserProperty::Moderator |
                                       UserProperty::Silenced | UserProperty::Deafened};
    for (const bool changed : {all.SpeakerChanged(), all.MuteChanged(), all.ModeratorChanged(),
                               all.SilencedChanged(), all.DeafenedChanged()})
        EXPECT_TRUE(changed);
    EXPECT_FALSE(all.LastActiveChanged());
    // An update without flags isn't an update of LastActive alone.
    EXPECT_FALSE(UserUpdated{}.OnlyLastActiveChanged());
}

TEST(SignalPayloadTests, ARoomIsFullAtItsMaximumAndAtOnceWithoutPlaces) {
    // Full means avatars at or above the maximum: 51 of 50 still counts, and a room with no places
    // is full at 0 of 0.
    const struct {
        int avatars, max;
        bool full;
    } cases[] = {{50, 50, true}, {49, 50, false}, {51, 50, true}, {0, 0, true}, {0, 1, false}};
    // The extra parentheses around the braced value keep the macro from splitting it at its
    // commas.
    for (const auto& c : cases)
        EXPECT_EQ((RoomCountsChanged{c.avatars, c.max, 0}.IsFull()), c.full) << c.avatars << " of " << c.max;
}

TEST(SignalPayloadTests, LoudestSpeakerSkipsNoiseAndMutedUsersAndKeepsTheFirstOfEquals) {
    // Level 2 counts as noise and 3 as speech. That leaves b and c equal at 3, and the earlier
    // entry wins.
    const VoiceSpeakersUpdated update{{{"a", 2}, {"b", 3}, {"c", 3}}, false, nullptr};
    auto noneMuted = [](const std::optional<std::string>&) { return false; };
    ASSERT_TRUE(update.LoudestSpeaker(noneMuted).has_value());
    EXPECT_EQ(update.LoudestSpeaker(noneMuted)->Id, "b");

    // Levels above 127 have to compare as unsigned: held in signed bytes, 200 and 255 would turn
    // negative and a, at 10, would win.
    const VoiceSpeakersUpdated louder{{{"a", 10}, {"b", 200}, {"c", 255}}, false, nullptr};
    EXPECT_EQ(louder.LoudestSpeaker(noneMuted)->Id, "c");
    auto cMuted = [](const std::optional<std::string>& id) { return id == "c"; };
    EXPECT_EQ(louder.LoudestSpeaker(cMuted)->Id, "b");
    EXPECT_FALSE(louder.LoudestSpeaker([](const std::optional<std::string>&) { return true; }).has_value());
    // Only a is unmuted here, and its level is noise, so nobody is left to choose.
    EXPECT_FALSE(update.LoudestSpeaker([](const std::optional<std::string>& id) { return id != "a"; }));

    // Muting is a filter passed to LoudestSpeaker; IsSpeaking goes by the level alone.
    EXPECT_TRUE(louder.IsSpeaking("c")) << "muted for the listener, still speaking";
    EXPECT_FALSE(update.IsSpeaking("a"));
    EXPECT_FALSE(update.IsSpeaking("z"));
    EXPECT_FALSE(update.IsSpeaking(std::nullopt));
}

TEST(SignalPayloadTests, OnlyALogoutFailureMakesASessionEndALogout) {
    // A derived type shows that the check follows inheritance and isn't limited to the exact
    // class.
    class ServerLogout : public LogoutException {};
    const struct {
        std::exception_ptr failure;
        bool logout;
    } cases[] = {
        {nullptr, false},
        {std::make_exception_ptr(base::InvalidOperationException()), false},
        {std::make_exception_ptr(LogoutException()), true},
        {std::make_exception_ptr(ServerLogout()), true},
        {std::make_exception_ptr(42), false},
    };
    // A null pointer must be sorted out before any rethrow, which is undefined for null. The int
    // 42 isn't derived from std::exception, so it has to be handled without escaping from Logout.
    for (const auto& c : cases)
        EXPECT_EQ((SessionEnd{false, c.failure, false}.Logout()), c.logout);
}

}  // namespace
}  // namespace ql
