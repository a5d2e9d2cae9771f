// The user manager's remaining requests: what each writes, read back from
// the loopback main server's record, and what its answer changes here.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Settings.h"
#include "app/commands/AppCommandScheduler.h"
#include "app/commands/IAppCommandExecutor.h"
#include "app/commands/RoomAddress.h"
#include "app/commands/ShowConfirmationToast.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "app/signals/ItemFavoritedStatusChanged.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/modules/ModuleInjector.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/Containers.h"
#include "model/items/GameItem.h"
#include "model/items/ShopAttributes.h"
#include "model/users/ContainerRewards.h"
#include "model/users/CurrentRoom.h"
#include "model/users/ExperienceInvite.h"
#include "model/users/GiftSent.h"
#include "model/users/ReportConfig.h"
#include "model/users/User.h"
#include "model/users/UserDesignedItems.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "model/users/WidgetsConfiguration.h"
#include "app/networking/ServerErrorException.h"
#include "platform/analytics/AnalyticsManager.h"
#include "protocol/Room_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "social/events/BackpackManager.h"
#include "tests/model/items/TestDescriptorProvider.h"
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;
namespace room_socket = fbs::networking::socket::room;
namespace iso_socket = fbs::networking::socket::room::iso;

// The signed-in user of session_user and another user the fixtures name.
constexpr const char* kAnn = "5f0000000000000000000001";
constexpr const char* kBea = "5f0000000000000000000009";

// A change info and a check answer, each with the prices asked for.
class PriceAnswers {
public:
    struct Price {
        fbs::item::CurrencyType type;
        std::optional<std::string> customId;
    };

    const user_socket::GetChangeUsernameInfoResponse* Change(std::optional<Price> next, std::optional<Price> full) {
        auto& builder = _builders.emplace_back();
        const auto nextOffset = Write(builder, next);
        const auto fullOffset = Write(builder, full);
        builder.Finish(user_socket::CreateGetChangeUsernameInfoResponse(builder, 0, 0, nextOffset, fullOffset));
        return flatbuffers::GetRoot<user_socket::GetChangeUsernameInfoResponse>(builder.GetBufferPointer());
    }
    const user_socket::CheckChangeUsernameResponse* Check(std::optional<Price> price) {
        auto& builder = _builders.emplace_back();
        const auto offset = Write(builder, price);
        builder.Finish(user_socket::CreateCheckChangeUsernameResponse(builder, {}, offset));
        return flatbuffers::GetRoot<user_socket::CheckChangeUsernameResponse>(builder.GetBufferPointer());
    }

private:
    static flatbuffers::Offset<fbs::item::CurrencyCost> Write(flatbuffers::FlatBufferBuilder& builder,
                                                              const std::optional<Price>& price) {
        if (!price)
            return 0;
        const auto custom = price->customId ? builder.CreateString(*price->customId) : 0;
        return fbs::item::CreateCurrencyCost(builder, 50, price->type, custom);
    }

    std::vector<flatbuffers::FlatBufferBuilder> _builders;
};

TEST(PreloadCurrencies, YieldsThePresentPricesCurrenciesInOrderAndSendsNothing) {
    using fbs::item::CurrencyType;
    PriceAnswers answers;
    const PriceAnswers::Price gold{CurrencyType::Gold, std::nullopt};
    const PriceAnswers::Price star{CurrencyType::CustomCurrency, "cc-star"};
    const PriceAnswers::Price bubbles{CurrencyType::Bubbles, std::nullopt};
    const struct {
        const char* what;
        const user_socket::GetChangeUsernameInfoResponse* change;
        const user_socket::CheckChangeUsernameResponse* check;
        std::vector<std::string> ids;
    } cases[] = {
        {"neither answer", nullptr, nullptr, {}},
        {"answers without prices", answers.Change(std::nullopt, std::nullopt), answers.Check(std::nullopt), {}},
        {"only a full-change price", answers.Change(std::nullopt, star), nullptr, {"cc-star"}},
        {"only the check", nullptr, answers.Check(gold), {"Gold"}},
        {"all three", answers.Change(bubbles, star), answers.Check(gold), {"Bubbles", "cc-star", "Gold"}},
        {"the same currency twice", answers.Change(gold, gold), nullptr, {"Gold", "Gold"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserManager::PreloadCurrencies(c.change, c.check), c.ids) << c.what;
        EXPECT_EQ(UserManager::PreloadCurrencies(c.change, c.check), c.ids) << c.what << ", asked again";
    }
}

// The signed-in user manager with the inventory, analytics, localization and
// command modules it reaches, a descriptor cache holding the test's
// containers, and a room the test may step into.
class RequestsTest : public test::SignedInTest {
protected:
    // Shows nothing; keeps each toast it is asked for.
    class RecordingExecutor final : public IAppCommandExecutor {
    public:
        std::shared_ptr<void> Execute(const std::shared_ptr<IAppCommand>& command) override {
            if (const auto* toast = dynamic_cast<const ShowConfirmationToast*>(command.get()))
                toasts.push_back({toast->Message.value_or("<none>"), toast->ShouldClearQueue});
            return nullptr;
        }
        std::vector<std::pair<std::string, bool>> toasts;
    };

    // A loaded room as the room scene would install it.
    class Room final : public ICurrentRoom {
    public:
        const RoomAddress& Address() const override { return address; }
        std::string InstanceId() const override { return "room-instance-5"; }
        std::shared_ptr<const IRoomAvatar> FindAvatar(const std::string&) const override { return nullptr; }
        std::optional<std::string> OwnerId() const override { return std::nullopt; }
        bool IsModerator(const IRoomAvatar&) const override { return false; }
        bool CanModerate() const override { return false; }
        RoomAddress address{RoomAddressType::RoomId, std::string("room-5")};
    };

    void SetUp() override {
        SignedInTest::SetUp();
        ModuleInjector::RegisterModule(_descriptors);
        LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
        Settings::SetLanguage("en");
        _localization = BindNow<LocalizationManager>();
        _commands = BindNow<AppCommandScheduler>();
        _commands->SetExecutor(_executor);
        _backpack = BindNow<BackpackManager>();
        _analytics = BindNow<AnalyticsManager>();
        _inventory = BindNow<InventoryManager>();
        _users = BindNow<UserManager>();
        AnalyticsManager::ClearRecorded();
        Signal<>::AddListener<ItemFavoritedStatusChanged>({this, &RequestsTest::OnFavorited});
        test::MainServer::SessionParts parts;
        parts.user = test::UserFixtureBytes("session_user");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
    }

    void UnbindOwn() override {
        Signal<>::RemoveListener<ItemFavoritedStatusChanged>({this, &RequestsTest::OnFavorited});
        CurrentRoom::Set(nullptr);
        _users->Unbind();
        _inventory->Unbind();
        _analytics->Unbind();
        _backpack->Unbind();
        _commands->Unbind();
        _localization->Unbind();
        LocalizationManager::SetDatabase(nullptr);
        Settings::SetLanguage(std::nullopt);
        AnalyticsManager::ClearRecorded();
    }

    void Answer(socket::ClientServiceType service, uint8_t tag, socket::ServerServiceType answerService,
                const std::string& fixture) {
        _server.React(service, tag,
                      test::MainServer::Reaction::Answer(answerService, test::UserFixtureBytes(fixture)));
    }
    template <class Request>
    void AnswerUser(const std::string& fixture) {
        Answer(socket::ClientServiceType::User, UserTag<Request>(), socket::ServerServiceType::User, fixture);
    }
    template <class Request>
    void AnswerRoom(const std::string& fixture) {
        Answer(socket::ClientServiceType::Room, RoomTag<Request>(), socket::ServerServiceType::Room, fixture);
    }
    template <class Request>
    void RefuseUser() {
        _server.React(socket::ClientServiceType::User, UserTag<Request>(),
                      test::MainServer::Reaction::Error({.message = "Not now."}));
    }

    template <class Request>
    static constexpr uint8_t UserTag() {
        return static_cast<uint8_t>(user_socket::AnyClientContentTraits<Request>::enum_value);
    }
    template <class Request>
    static constexpr uint8_t RoomTag() {
        return static_cast<uint8_t>(room_socket::AnyClientContentTraits<Request>::enum_value);
    }

    // Runs the task to its end on the frames.
    template <class T>
    base::Task<T> Finish(base::Task<T> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }

    // The request tables of the tag the server received, in order; their
    // payloads stay alive for the test.
    template <class Request, class ClientContent>
    std::vector<const Request*> Received(socket::ClientServiceType service, uint8_t tag) {
        auto& frames = _received.emplace_back(_server.ReceivedOf(service, tag));
        std::vector<const Request*> requests;
        for (const auto& frame : frames)
            requests.push_back(
                flatbuffers::GetRoot<ClientContent>(frame.payload.data())->template content_as<Request>());
        return requests;
    }
    template <class Request>
    std::vector<const Request*> SentUser() {
        return Received<Request, user_socket::ClientContent>(socket::ClientServiceType::User, UserTag<Request>());
    }
    template <class Request>
    std::vector<const Request*> SentRoom() {
        return Received<Request, room_socket::ClientContent>(socket::ClientServiceType::Room, RoomTag<Request>());
    }
    std::vector<const room_socket::SetIndicatorEvent*> SentIndicators() {
        constexpr auto tag = static_cast<uint8_t>(
            iso_socket::AnyClientContentTraits<room_socket::SetIndicatorEvent>::enum_value);
        return Received<room_socket::SetIndicatorEvent, iso_socket::ClientContent>(socket::ClientServiceType::IsoRoom,
                                                                                  tag);
    }

    // A stack of a container the cache knows, put into the inventory.
    std::shared_ptr<ContainerItem> OwnContainer(const std::string& id, ContainerType type, int32_t count) {
        auto descriptor = std::make_shared<const Container>(
            id, type, "https://cdn.example.org/" + id + ".png", "",
            std::make_shared<const DescriptorMetadata>(id, "Name of " + id, nullptr), false);
        _descriptors->Add(descriptor);
        auto stack = std::make_shared<ContainerItem>(descriptor, nullptr, count, false);
        _inventory->AddItem(GameItem(*stack));
        return stack;
    }
    int32_t Held(const std::string& containerId) {
        std::shared_ptr<ContainerItem> held;
        return _inventory->TryGetItem(ItemType::Container, containerId, held) ? held->Count() : 0;
    }

    void OnFavorited(const ItemFavoritedStatusChanged& signal) { _favorited.push_back(signal); }

    std::shared_ptr<test::TestDescriptorProvider> _descriptors = std::make_shared<test::TestDescriptorProvider>();
    std::shared_ptr<LocalizationManager> _localization;
    std::shared_ptr<AppCommandScheduler> _commands;
    std::shared_ptr<RecordingExecutor> _executor = std::make_shared<RecordingExecutor>();
    std::shared_ptr<BackpackManager> _backpack;
    std::shared_ptr<AnalyticsManager> _analytics;
    std::shared_ptr<InventoryManager> _inventory;
    std::shared_ptr<UserManager> _users;
    std::vector<ItemFavoritedStatusChanged> _favorited;
    std::list<std::vector<test::MainServer::Received>> _received;
};

std::vector<AnalyticsManager::RecordedEvent> GiftsLogged() {
    std::vector<AnalyticsManager::RecordedEvent> gifts;
    for (auto& event : AnalyticsManager::Recorded())
        if (event.Name == GiftSent::EventName)
            gifts.push_back(std::move(event));
    return gifts;
}

TEST_F(RequestsTest, AGiftOpenedForItsRecipientIsSentSwappedForItsRewardsAndLoggedOnce) {
    AnswerUser<user_socket::UseContainerRequest>("requests_container_gift");
    Connect();
    const auto gift = OwnContainer("gift-box", ContainerType::Gift, 2);
    const auto goldBefore = _inventory->GetItemCount(CurrencyType::Gold, std::nullopt);
    const auto bubblesBefore = _inventory->GetItemCount(CurrencyType::Bubbles, std::nullopt);

    auto task = Finish(_users->UseContainerAsync(gift, std::string(kBea)));
    const auto result = task.Result();

    const auto sent = SentUser<user_socket::UseContainerRequest>();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0]->gift_user_id());
    EXPECT_EQ(sent[0]->gift_user_id()->str(), kBea);
    EXPECT_EQ(sent[0]->container()->id()->str(), "gift-box");
    EXPECT_EQ(sent[0]->container()->type(), fbs::item::GameItemType::Container);
    EXPECT_EQ(sent[0]->container()->amount(), 2) << "the stack goes as the game item made of it";

    ASSERT_EQ(result.Rewards.size(), 2u);
    EXPECT_EQ(result.Rewards[0].Type, GameItemType::Gold);
    EXPECT_EQ(result.Rewards[0].Amount, 25);
    EXPECT_FALSE(result.Rewards[0].IsWon);
    EXPECT_EQ(result.Rewards[1].Type, GameItemType::Bubbles);
    EXPECT_EQ(result.PromptSell, (std::vector<std::string>{"sell-1", "sell-2"}));

    EXPECT_EQ(Held("gift-box"), 0) << "the opened container leaves the inventory";
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Gold, std::nullopt), goldBefore + 25);
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Bubbles, std::nullopt), bubblesBefore + 300);

    const auto gifts = GiftsLogged();
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0].Providers, 0u) << "the event's own providers";
    EXPECT_EQ(gifts[0].Parameters, (AnalyticsEvent::Parameters{{"gift_id", "gift-box"},
                                                                {"gift_name", "Name of gift-box"},
                                                                {"gift_recipient_id", kBea},
                                                                {"gift_item_content", "Gold, Bubbles"},
                                                                {"gift_rarity", "None"}}))
        << "no name for a recipient the cache does not hold";
}

TEST_F(RequestsTest, AGiftNamesItsRecipientWhenTheCacheHoldsThem) {
    AnswerUser<user_socket::UseContainerRequest>("requests_container_gift");
    Connect();
    const auto bea = _users->GetUser(kBea, std::string("bea"), nullptr);
    const auto gift = OwnContainer("gift-box", ContainerType::Gift, 1);

    Finish(_users->UseContainerAsync(gift, std::string(kBea))).Result();

    const auto gifts = GiftsLogged();
    ASSERT_EQ(gifts.size(), 1u);
    const AnalyticsEvent::Parameters::value_type name{"gift_recipient", "bea"};
    ASSERT_EQ(gifts[0].Parameters.size(), 6u);
    EXPECT_EQ(gifts[0].Parameters[3], name);
}

TEST_F(RequestsTest, AContainerThatIsNoGiftSendsNoRecipientAndLogsNothing) {
    AnswerUser<user_socket::UseContainerRequest>("requests_container_empty");
    Connect();
    const auto box = OwnContainer("loot-box", ContainerType::Lootbox, 1);

    const auto result = Finish(_users->UseContainerAsync(box, std::nullopt)).Result();

    const auto sent = SentUser<user_socket::UseContainerRequest>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0]->gift_user_id());
    EXPECT_TRUE(result.Rewards.empty());
    EXPECT_TRUE(result.PromptSell.empty());
    EXPECT_EQ(Held("loot-box"), 0);
    EXPECT_TRUE(GiftsLogged().empty());
}

TEST_F(RequestsTest, AContainerTheServerRefusesStaysInTheInventory) {
    RefuseUser<user_socket::UseContainerRequest>();
    Connect();
    const auto gift = OwnContainer("gift-box", ContainerType::Gift, 1);
    const auto goldBefore = _inventory->GetItemCount(CurrencyType::Gold, std::nullopt);

    EXPECT_THROW(Finish(_users->UseContainerAsync(gift, std::string(kBea))).Result(), ServerErrorException);

    EXPECT_EQ(Held("gift-box"), 1);
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Gold, std::nullopt), goldBefore);
    EXPECT_TRUE(GiftsLogged().empty());
}

TEST_F(RequestsTest, FavouritesSendTheirFlagThenSignalAndToastAtOnce) {
    AnswerUser<user_socket::SetObjectFavoriteRequest>("requests_favorite");
    AnswerUser<user_socket::SetObjectFavoriteRequest>("requests_favorite");
    Connect();

    Finish(_users->FavoriteObjectAsync("world-7", ObjectFavoriteType::World, false)).Result();
    Finish(_users->FavoriteObjectAsync("room-3", ObjectFavoriteType::OwnedRoom, true)).Result();

    const auto sent = SentUser<user_socket::SetObjectFavoriteRequest>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->object_id()->str(), "world-7");
    EXPECT_EQ(sent[0]->object_type(), user_socket::ObjectFavoriteType::World);
    EXPECT_TRUE(sent[0]->unfavorite());
    EXPECT_EQ(sent[1]->object_type(), user_socket::ObjectFavoriteType::OwnedRoom);
    EXPECT_FALSE(sent[1]->unfavorite());

    ASSERT_EQ(_favorited.size(), 2u);
    EXPECT_FALSE(_favorited[0].IsFavorited);
    EXPECT_EQ(_favorited[0].ItemId, "world-7");
    EXPECT_EQ(_favorited[0].ItemType, ObjectFavoriteType::World);
    EXPECT_TRUE(_favorited[1].IsFavorited);
    EXPECT_EQ(_favorited[1].ItemId, "room-3");
    EXPECT_EQ(_executor->toasts, (std::vector<std::pair<std::string, bool>>{
                                     {"Removed from your favorites", false}, {"Added to your favorites", false}}));
}

TEST_F(RequestsTest, ARefusedFavouriteRaisesNothingAndShowsNoToast) {
    RefuseUser<user_socket::SetObjectFavoriteRequest>();
    Connect();
    EXPECT_THROW(Finish(_users->FavoriteObjectAsync("world-7", ObjectFavoriteType::World, true)).Result(),
                 ServerErrorException);
    EXPECT_TRUE(_favorited.empty());
    EXPECT_TRUE(_executor->toasts.empty());
}

TEST_F(RequestsTest, TheIndicatorGoesOnlyFromARoomWhileSignedInAndUnknownSendsNone) {
    CurrentRoom::Set(std::make_shared<Room>());
    EXPECT_TRUE(_users->SetUserIndicatorAsync(nullptr, fbs::room::indicator::UserStatusType::Idle).IsCompleted())
        << "signed out";
    Connect();
    CurrentRoom::Set(nullptr);
    Finish(_users->SetUserIndicatorAsync(nullptr, fbs::room::indicator::UserStatusType::Typing)).Result();
    // A later send reaches the server after an earlier one, so a stray event
    // from outside the room would show before the room's first.
    CurrentRoom::Set(std::make_shared<Room>());
    Finish(_users->SetUserIndicatorAsync(nullptr, fbs::room::indicator::UserStatusType::Typing)).Result();
    Finish(_users->SetUserIndicatorAsync(nullptr, fbs::room::indicator::UserStatusType::Unknown)).Result();
    ASSERT_TRUE(RunUntil([&] { return SentIndicators().size() >= 2; }));

    const auto sent = SentIndicators();
    ASSERT_EQ(sent.size(), 2u) << "nothing was sent outside the room";
    ASSERT_TRUE(sent[0]->indicator());
    EXPECT_EQ(sent[0]->indicator()->content_type(), fbs::room::indicator::AnyIndicatorContent::UserStatusIndicator);
    ASSERT_TRUE(sent[0]->indicator()->content_as_UserStatusIndicator());
    EXPECT_EQ(sent[0]->indicator()->content_as_UserStatusIndicator()->type(),
              fbs::room::indicator::UserStatusType::Typing);
    EXPECT_EQ(sent[0]->entity_id()->str(), kAnn);
    EXPECT_EQ(sent[0]->room_id()->str(), "room-instance-5");
    EXPECT_FALSE(sent[1]->indicator());
    EXPECT_EQ(sent[1]->entity_id()->str(), kAnn);
}

TEST_F(RequestsTest, ModerationWritesItsFieldsAndNeverTheChats) {
    AnswerUser<user_socket::ModerateUserRequest>("requests_moderate");
    AnswerUser<user_socket::ModerateUserRequest>("requests_moderate");
    Connect();
    Finish(_users->ModerateAsync(nullptr, kBea, std::string("post-1"), std::string("comment-2"), "spam",
                                 user_socket::ResolutionType::Ban3Day, std::string("Repeated links."),
                                 std::string("second time")))
        .Result();
    Finish(_users->ModerateAsync(nullptr, kBea, std::nullopt, std::nullopt, "rudeness",
                                 user_socket::ResolutionType::Warn, std::nullopt, std::nullopt))
        .Result();

    const auto sent = SentUser<user_socket::ModerateUserRequest>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->offender_id()->str(), kBea);
    EXPECT_EQ(sent[0]->offense()->str(), "spam");
    EXPECT_EQ(sent[0]->resolution(), user_socket::ResolutionType::Ban3Day);
    EXPECT_EQ(sent[0]->post_id()->str(), "post-1");
    EXPECT_EQ(sent[0]->comment_id()->str(), "comment-2");
    EXPECT_EQ(sent[0]->explanation()->str(), "Repeated links.");
    EXPECT_EQ(sent[0]->notes()->str(), "second time");
    EXPECT_FALSE(sent[0]->chats());
    EXPECT_EQ(sent[1]->offense()->str(), "rudeness");
    EXPECT_FALSE(sent[1]->post_id());
    EXPECT_FALSE(sent[1]->comment_id());
    EXPECT_FALSE(sent[1]->explanation());
    EXPECT_FALSE(sent[1]->notes());
    EXPECT_FALSE(sent[1]->chats());
}

TEST_F(RequestsTest, AReportIsTheConfigurationsRequestAsItWritesIt) {
    AnswerUser<user_socket::ReportUserRequest>("requests_report");
    Connect();
    ReportConfig config;
    config.OffenderID = kBea;
    config.Offense = "harassment";
    config.Notes = "in the plaza";
    config.Chats = {"first line", "second line"};
    config.ContentType = user_socket::ReportedContentType::Post;
    config.ContentID = "post-9";
    Finish(_users->Report(nullptr, config)).Result();

    const auto sent = SentUser<user_socket::ReportUserRequest>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->offender_id()->str(), kBea);
    EXPECT_EQ(sent[0]->offense()->str(), "harassment");
    EXPECT_EQ(sent[0]->notes()->str(), "in the plaza");
    ASSERT_TRUE(sent[0]->chats());
    ASSERT_EQ(sent[0]->chats()->size(), 2u);
    EXPECT_EQ(sent[0]->chats()->Get(1)->str(), "second line");
    EXPECT_EQ(sent[0]->content_type(), user_socket::ReportedContentType::Post);
    EXPECT_EQ(sent[0]->content_id()->str(), "post-9");
    EXPECT_FALSE(sent[0]->content_key());
}

TEST_F(RequestsTest, WidgetsAreAskedWithTheIdOnlyWhenGivenAndKeepTheirOrder) {
    AnswerUser<user_socket::GetVWWidgetsRequest>("requests_widgets");
    AnswerUser<user_socket::GetVWWidgetsRequest>("requests_widgets");
    Connect();
    const auto home = Finish(_users->GetVWWidgetsConfigurationAsync(user_socket::WidgetCategory::Home, std::nullopt))
                          .Result();
    Finish(_users->GetVWWidgetsConfigurationAsync(user_socket::WidgetCategory::World, std::string("world-7"))).Result();

    const auto sent = SentUser<user_socket::GetVWWidgetsRequest>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->category(), user_socket::WidgetCategory::Home);
    EXPECT_FALSE(sent[0]->id());
    EXPECT_EQ(sent[1]->category(), user_socket::WidgetCategory::World);
    ASSERT_TRUE(sent[1]->id());
    EXPECT_EQ(sent[1]->id()->str(), "world-7");

    ASSERT_TRUE(home);
    using Kind = fbs::home::AnyWidget;
    EXPECT_EQ(home->Widgets(), (std::vector<WidgetsConfiguration::Widget>{
                                   {Kind::ListWidget, "list-1"},
                                   {Kind::StaticWidget, "static-2"},
                                   {Kind::EventWidget, "event-3"}}))
        << "the entry without a widget is left out";
}

TEST_F(RequestsTest, InvitesAreCreatedForTheAddressAndReadBackWithTheirInviter) {
    AnswerRoom<room_socket::CreateExperienceInviteRequest>("requests_invite_created");
    AnswerRoom<room_socket::GetExperienceInviteRequest>("requests_invite");
    AnswerRoom<room_socket::GetExperienceInviteRequest>("requests_invite_none");
    Connect();
    const RoomAddress address(RoomAddressType::RoomId, std::string("world-7"), std::string("Harbour"), std::nullopt,
                              fbs::room::RoomType::ThreeD, std::string("inst-3"));

    EXPECT_EQ(Finish(_users->CreateExperienceInvite(address)).Result(), "invite-42");
    const auto invite = Finish(_users->GetExperienceInvite("invite-42")).Result();
    const auto missing = Finish(_users->GetExperienceInvite("invite-0")).Result();

    const auto created = SentRoom<room_socket::CreateExperienceInviteRequest>();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->address()->id()->str(), "world-7");
    EXPECT_EQ(created[0]->address()->type(), fbs::room::RoomType::ThreeD);
    EXPECT_EQ(created[0]->address()->instance_id()->str(), "inst-3");
    const auto asked = SentRoom<room_socket::GetExperienceInviteRequest>();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0]->invite_id()->str(), "invite-42");

    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->InviteId(), "invite-42");
    EXPECT_TRUE(invite->IsInviterPresent());
    ASSERT_TRUE(invite->InvitedBy());
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_users->TryGetUser(kBea, cached));
    EXPECT_EQ(invite->InvitedBy()->GetUser(), cached) << "the inviter is the cached user";
    ASSERT_TRUE(invite->Address());
    EXPECT_TRUE(invite->Address()->IsWorld());
    EXPECT_EQ(invite->Address()->InstanceId(), "inst-3");
    EXPECT_FALSE(missing) << "an answer without an invite is none";
}

TEST_F(RequestsTest, DesignedItemsArePagedUnsignedAndANegativePageSendsNothing) {
    AnswerUser<user_socket::GetCreatedItemsRequest>("requests_designed_items");
    AnswerUser<user_socket::GetCreatedItemsRequest>("requests_designed_items_last");
    Connect();
    const auto first = Finish(_users->FetchAllUserDesignedItemsAsync(nullptr, 0, kBea)).Result();
    const auto last = Finish(_users->FetchAllUserDesignedItemsAsync(nullptr, 3, kBea)).Result();
    EXPECT_THROW(Finish(_users->FetchAllUserDesignedItemsAsync(nullptr, -1, kBea)).Result(),
                 base::ArgumentOutOfRangeException);

    const auto sent = SentUser<user_socket::GetCreatedItemsRequest>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->user_id()->str(), kBea);
    EXPECT_EQ(sent[0]->page(), 0u);
    EXPECT_EQ(sent[1]->page(), 3u);
    ASSERT_EQ(first->Items().size(), 2u);
    EXPECT_EQ(first->Items()[1].Type, GameItemType::Bubbles);
    EXPECT_EQ(first->Items()[1].Amount, 7);
    EXPECT_FALSE(first->Items()[0].IsWon);
    EXPECT_TRUE(first->HasMore());
    EXPECT_TRUE(last->Items().empty());
    EXPECT_FALSE(last->HasMore());
}

TEST_F(RequestsTest, RenamingSendsTheCharacterAndItsNewName) {
    AnswerUser<user_socket::RenameCharacterRequest>("requests_rename");
    Connect();
    Finish(_users->RenameCharacterAsync("pet-4", "Biscuit")).Result();
    const auto sent = SentUser<user_socket::RenameCharacterRequest>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->character_id()->str(), "pet-4");
    EXPECT_EQ(sent[0]->new_name()->str(), "Biscuit");
}

}  // namespace
}  // namespace ql
