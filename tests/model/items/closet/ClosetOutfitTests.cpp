// What an avatar wears as closet entries and inspector items, read from the
// real descriptor cache: owned pieces in outfit order, then the pet, the
// emote and a picture background; body parts, pieces that need no owning,
// colour backgrounds and uncached pieces give nothing, and the asynchronous
// form loads what the cache lacks first.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/AsyncTask.h"
#include "model/items/ClothingEntity.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorManager.h"
#include "model/items/Item.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/ProfileBackground.h"
#include "model/items/closet/ClosetCategory.h"
#include "model/items/closet/ClosetItemUtils.h"
#include "model/users/User.h"
#include "protocol/Models_generated.h"
#include "tests/model/items/closet/ClosetFixture.h"

namespace ql {
namespace {

using Closet::ClosetItemPtr;
using Closet::ClosetItemUtils;

// Builds an outfit and a user for each case, asks ClosetItemUtils or an inspector subcategory what
// they give, and compares the answer as plain values. ListOf flattens closet entries into Listed
// rows and IdsOf flattens inspector items into ids, so a single comparison covers content, order
// and length. The synchronous calls read the cache of the manager they are handed. The
// asynchronous ones need BeginSession and a scripted sender first, and RunUntil then drives the
// returned task to its end.
struct Listed {
    std::string id;
    GameItemType type;
    bool owned;

    friend bool operator==(const Listed&, const Listed&) = default;
    // GoogleTest picks this operator up when a comparison fails, so a row prints as its id, its
    // type as a number and, when owned, the suffix "/owned".
    friend std::ostream& operator<<(std::ostream& out, const Listed& l) {
        return out << l.id << "/" << static_cast<int>(l.type) << (l.owned ? "/owned" : "");
    }
};

class ClosetOutfitTest : public test::ClosetTest {
protected:
    void SetUp() override {
        ClosetTest::SetUp();
        // Worn in this order: a body, the tee in colour 2, a body-size
        // effect, an effect that must be owned, a piece the cache does not
        // hold and the owned aura.
        std::vector<ClothingEntity> clothing{
            ClothingEntity(std::string("body-test"), ColorId(0)),
            ClothingEntity(std::string("tee-sale"), ColorId(2)),
            ClothingEntity(std::string("humanoid-size-tall"), ColorId(0)),
            ClothingEntity(std::string("effect-sparkle"), ColorId(0)),
            ClothingEntity(std::string("not-cached"), ColorId(0)),
            ClothingEntity(std::string("aura-glow"), ColorId(1)),
        };
        // Shared, because the user set up below wears this same outfit while the cases also pass
        // it to the calls directly.
        _outfit = std::make_shared<Outfit>(std::move(clothing),
                                           std::make_shared<PetEntity>("cat", nullptr, nullptr), false);
        _user = std::make_shared<User>("5f0000000000000000000001", "Mara");
        // ShowBackground reads the user's id and updates the user, so the user has to exist by
        // now. Cases that need another background call it again later.
        ShowBackground("bg-sea");
        _user->SetOutfit(_outfit);
    }

    // The user's record as the server sends it, with that background (an
    // account-bound Legendary one) or none.
    void ShowBackground(const std::optional<std::string>& id) {
        flatbuffers::FlatBufferBuilder fbb;
        // Stays null when no id is given. FlatBuffers writes no field for a null offset, so the
        // record then arrives without a background.
        flatbuffers::Offset<fbs::profileBackground::ProfileBackground> background;
        if (id) {
            // Strings and nested tables must be finished before a table builder is opened on the
            // same buffer, since FlatBuffers cannot nest them. That fixes the order here: name,
            // attributes, metadata, id, then the background table, and after it the user.
            const auto name = fbb.CreateString("Background");
            fbs::item::ShopAttributesBuilder attributes(fbb);
            attributes.add_rarity(fbs::item::ItemRarity::Legendary);
            const auto metadata = fbs::item::CreateDescriptorMetadata(fbb, name, attributes.Finish());
            const auto backgroundId = fbb.CreateString(*id);
            fbs::profileBackground::ProfileBackgroundBuilder table(fbb);
            table.add_id(backgroundId);
            table.add_account_bound(true);
            table.add_metadata(metadata);
            background = table.Finish();
        }
        const auto userId = fbb.CreateString(_user->Id());
        const auto username = fbb.CreateString("mara");
        fbs::user::UserBuilder user(fbb);
        user.add_id(userId);
        user.add_username(username);
        user.add_profile_background(background);
        fbb.Finish(user.Finish());
        // The root pointer looks into memory that fbb owns, so the update has to happen before fbb
        // goes out of scope.
        _user->Update(*flatbuffers::GetRoot<fbs::user::User>(fbb.GetBufferPointer()), false);
    }

    // Ownership is a property of the closet entry and not of the GameItem inside it, which is why
    // this helper takes entries while IdsOf takes bare items.
    static std::vector<Listed> ListOf(const std::vector<ClosetItemPtr>& items) {
        std::vector<Listed> listed;
        for (const auto& item : items)
            listed.push_back({item->GetItem().Id, item->GetItem().Type, item->IsOwned()});
        return listed;
    }

    static std::vector<std::string> IdsOf(const std::vector<GameItem>& items) {
        std::vector<std::string> ids;
        for (const auto& item : items)
            ids.push_back(item.Id);
        return ids;
    }

    std::shared_ptr<Outfit> _outfit;
    std::shared_ptr<User> _user;
};

// Six pieces are worn and three come out: the body, the body-size effect and the uncached piece
// give nothing. The pet, the emote and the background bring the list back to six, in that order
// after the clothing.
TEST_F(ClosetOutfitTest, OwnedPiecesComeInOutfitOrderThenPetEmoteAndBackground) {
    const auto items =
        ClosetItemUtils::GetOwnedClosetItems(_outfit.get(), "emote-spin", _user.get(), true, *_manager);

    // The override owns the clothing only: the pet, which the inventory does
    // not hold, stays unowned; the emote is the user's own.
    EXPECT_EQ(ListOf(items), (std::vector<Listed>{
                                 {"tee-sale", GameItemType::Clothing, true},
                                 {"effect-sparkle", GameItemType::Clothing, true},
                                 {"aura-glow", GameItemType::Clothing, true},
                                 {"cat", GameItemType::Pet, false},
                                 {"emote-spin", GameItemType::Emote, true},
                                 {"bg-sea", GameItemType::ProfileBackground, false},
                             }));
    // The list comparison above does not stop the case when it fails, so this assertion guards the
    // fixed indexes up to 5 used below.
    ASSERT_EQ(items.size(), 6u);
    // Pieces keep their worn colour and their descriptor's name and rarity.
    EXPECT_EQ(items[0]->Clothing()->GetColorId(), ColorId(2));
    EXPECT_EQ(items[0]->GetItem().Text, "Sale Tee");
    EXPECT_EQ(items[0]->GetItem().Rarity, ItemRarity::Rare);
    EXPECT_EQ(items[3]->GetItem().Rarity, ItemRarity::Rare);
    EXPECT_EQ(items[5]->GetItem().Rarity, ItemRarity::Legendary);
    EXPECT_TRUE(items[5]->GetItem().IsAccountBound);
    // Entries made from an outfit are not shop offers: they carry no price and do not count as
    // available, whether owned or not.
    for (const auto& item : items) {
        EXPECT_FALSE(item->Price());
        EXPECT_FALSE(item->IsAvailable());
    }
}

// With the override off, ownership comes from the inventory, which holds the aura but neither the
// tee nor the effect. The empty emote id and the null user each leave out their entry, so four
// rows remain of the six above.
TEST_F(ClosetOutfitTest, WithoutOverrideOnlyWhatTheInventoryHoldsIsOwned) {
    const auto items = ClosetItemUtils::GetOwnedClosetItems(_outfit.get(), "", nullptr, false, *_manager);
    EXPECT_EQ(ListOf(items), (std::vector<Listed>{
                                 {"tee-sale", GameItemType::Clothing, false},
                                 {"effect-sparkle", GameItemType::Clothing, false},
                                 {"aura-glow", GameItemType::Clothing, true},
                                 {"cat", GameItemType::Pet, false},
                             }));
}

TEST_F(ClosetOutfitTest, OnlyAPictureBackgroundTheCacheHoldsIsListed) {
    // No clothing and no pet, and the call below passes an empty emote id, so the count of 1 or 0
    // depends on the background alone.
    const Outfit bare;
    struct Case {
        const char* name;
        std::optional<std::string> background;
        bool listed;
    };
    const std::vector<Case> cases{
        {"a picture", "bg-sea", true},
        {"a palette colour", "bg-color-blue", false},
        {"a picture the cache lacks", "bg-unknown", false},
        // The user then shows the default colour.
        {"no background", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the background on the same user that earlier passes used, so each pass has to
        // set its own, including the one that sets none.
        ShowBackground(c.background);
        const auto items = ClosetItemUtils::GetOwnedClosetItems(&bare, "", _user.get(), false, *_manager);
        EXPECT_EQ(items.size(), c.listed ? 1u : 0u);
    }
}

TEST_F(ClosetOutfitTest, TheInspectorListsTheSameItemsAsItsUsersOutfit) {
    const std::vector<std::string> expected{"tee-sale", "effect-sparkle", "aura-glow",
                                            "cat",      "emote-spin",     "bg-sea"};
    EXPECT_EQ(IdsOf(ClosetItemUtils::GetInspectorItems(_outfit.get(), "emote-spin", _user.get(), *_manager)),
              expected);
    // The inspector is given the user rather than an outfit, which lets it follow a later
    // SetOutfit. The emote id is fixed at construction.
    const Closet::OutfitInspectorSubcategory inspector(_user, "emote-spin", *_manager);
    EXPECT_EQ(IdsOf(inspector.Items()), expected);
    // Read anew each time: a new look shows at once.
    _user->SetOutfit(std::make_shared<Outfit>(
        std::vector<ClothingEntity>{ClothingEntity(std::string("aura-glow"), 0)}, false));
    // The cat leaves with the old outfit, which held it. The emote stays because the inspector was
    // built with it, and the background because it belongs to the user.
    EXPECT_EQ(IdsOf(inspector.Items()), (std::vector<std::string>{"aura-glow", "emote-spin", "bg-sea"}));
}

TEST_F(ClosetOutfitTest, TheAsynchronousFormLoadsWhatTheCacheLacksFirst) {
    BeginSession();
    // The answer is scripted before anything asks for it; it supplies the descriptor of "x".
    _sender->AnswerWith("descriptors_x");
    const auto outfit = std::make_shared<const Outfit>(
        std::vector<ClothingEntity>{ClothingEntity(std::string("x"), 0),
                                    ClothingEntity(std::string("aura-glow"), 0)},
        false);
    // Runs before the load and drops "x", which shows that the cache lacks it at this point. The
    // request count of 1 below also proves that this synchronous call asked the server for
    // nothing.
    EXPECT_EQ(IdsOf(ClosetItemUtils::GetInspectorItems(outfit.get(), "", nullptr, *_manager)),
              (std::vector<std::string>{"aura-glow"}));

    const auto task = ClosetItemUtils::GetInspectorItemsAsync(outfit, "", nullptr);
    // Result may be read only from a finished task, so the case stops here if the task does not
    // complete, and on the next line if it completed with an error.
    ASSERT_TRUE(RunUntil([&] { return task->IsCompleted(); }));
    ASSERT_TRUE(task->IsSuccess());
    EXPECT_EQ(IdsOf(task->Result()), (std::vector<std::string>{"x", "aura-glow"}));
    ASSERT_EQ(_sender->RequestCount(), 1u);
    // The request names "x" alone: "aura-glow" is in the cache already and is not asked for again.
    EXPECT_EQ(_sender->Requests()[0], (std::vector<std::string>{"x"}));
}

TEST_F(ClosetOutfitTest, AFailedLoadFailsTheAsynchronousForm) {
    BeginSession();
    // The sender raises a timeout in place of an answer, so the descriptor of "x" never arrives.
    _sender->FailWith(std::make_exception_ptr(base::TimeoutException()));
    const auto outfit = std::make_shared<const Outfit>(
        std::vector<ClothingEntity>{ClothingEntity(std::string("x"), 0)}, false);
    const auto task = ClosetItemUtils::GetInspectorItemsAsync(outfit, "", nullptr);
    // Completion covers failure too, so waiting for it first tells a faulted task from one still
    // pending.
    ASSERT_TRUE(RunUntil([&] { return task->IsCompleted(); }));
    // The error reaches the caller through the task; it does not turn into a list with the missing
    // piece left out.
    EXPECT_TRUE(task->IsFaulted());
}

}  // namespace
}  // namespace ql
