// What the inventory asks of the server itself, signed in against the
// loopback main server: starring, the pets, profile backgrounds and
// containers fetched kind by kind, the ids the open prize draws can still
// give (held for ten minutes of an injected clock) and a pet's equipment.
// What went out is read back with flatc, independently of our writers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "base/Task.h"
#include "core/async/Async.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/ClothingItem.h"
#include "model/items/Containers.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorManager.h"
#include "model/items/GameItem.h"
#include "model/items/Item.h"
#include "model/items/PetInfo.h"
#include "model/items/PetItem.h"
#include "net/Session.h"
#include "protocol/Shop_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/inventory/SignedInInventoryFixture.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/support/MainServer.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace socket = fbs::networking::socket;
namespace shop = fbs::networking::socket::shop;
namespace user = fbs::networking::socket::user;

// FlatBuffers generates a traits type that maps each table of a union to its enum value. Taking
// the tag from there ties it to the request type at compile time, so no test has to spell out a
// number.
template <class T>
constexpr std::uint8_t ShopTag() {
    return static_cast<std::uint8_t>(shop::AnyClientContentTraits<T>::enum_value);
}

template <class T>
constexpr std::uint8_t UserTag() {
    return static_cast<std::uint8_t>(user::AnyClientContentTraits<T>::enum_value);
}

// The fixture bytes are the whole body of the answer, sent as coming from the User service.
test::MainServer::Reaction UserAnswer(const std::string& fixture) {
    return test::MainServer::Reaction::Answer(socket::ServerServiceType::User, test::ReadInventoryFixture(fixture));
}

test::MainServer::Reaction ShopAnswer(const std::string& fixture) {
    return test::MainServer::Reaction::Answer(socket::ServerServiceType::Shop, test::ReadInventoryFixture(fixture));
}

// Makes the server answer with an error, which the tests expect to surface as an exception in the
// operation.
test::MainServer::Reaction Refused() {
    test::MainServer::ErrorFields error;
    error.message = "Refused by the test";
    return test::MainServer::Reaction::Error(error);
}

template <class T>
struct Outcome {
    bool done = false;
    // Stays null when the operation succeeded. A null exception pointer tests as false, which is
    // why the tests can write ASSERT_FALSE(outcome.error).
    std::exception_ptr error;
    T value{};
};

class InventoryRequestTest : public test::SignedInInventoryTest {
protected:
    void SetUp() override {
        // A fatal failure inside a called function returns from that function only. The macro
        // makes it end this SetUp too, so no step runs on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(SignedInInventoryTest::SetUp());
        // The clock reads the member on each call, so a test moves time by adding to _now.
        _inventory->SetMonotonicClock([this] { return _now; });
        ASSERT_NO_FATAL_FAILURE(Connect());
        // Drops any updates raised while signing in, so the tests can compare against exact
        // numbers from zero.
        _updates = 0;
    }

    // Runs the operation on a main-thread context until it ends.
    template <class T, class F>
    Outcome<T> Run(F operation) {
        // Shared between this function and the coroutine. If the wait below gives up, the
        // coroutine may still write its result later, and the outcome must then still exist.
        auto outcome = std::make_shared<Outcome<T>>();
        Async::Run([outcome, operation](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                // bool stands for an operation without a result, as RunTask uses it. An operation
                // that really answered a bool would have its answer dropped here, and value would
                // stay false.
                if constexpr (std::is_void_v<T> || std::is_same_v<T, bool>) {
                    co_await operation(ctx);
                } else {
                    outcome->value = co_await operation(ctx);
                }
            } catch (...) {
                // Catches everything, so a failure comes back as a value the test can check. The
                // flag below is then set in either case, and the wait does not run to its limit.
                outcome->error = std::current_exception();
            }
            outcome->done = true;
        });
        // A wait that runs out is reported but does not stop the test: the outcome then comes back
        // with done still false and no error set.
        EXPECT_TRUE(RunUntil([&] { return outcome->done; }));
        return *outcome;
    }

    Outcome<bool> RunTask(std::function<base::Task<>(AsyncContext::Ptr)> operation) {
        return Run<bool>(std::move(operation));
    }

    // Sets the answer and fetches in one step, so it can be called again within a test to fetch a
    // second time.
    void FetchPets() {
        _server.React(socket::ClientServiceType::User, UserTag<user::GetInventoryRequest>(),
                      UserAnswer("request_pets"));
        const auto outcome =
            RunTask([this](AsyncContext::Ptr ctx) { return _inventory->UpdatePetsInventoryAsync(ctx); });
        ASSERT_FALSE(outcome.error);
    }

    // Answers the stored entry itself, not a copy, so a test can compare pointers and see changes
    // the inventory makes. It is null when no pet has that binding.
    std::shared_ptr<PetItem> StoredPet(bool accountBound) const {
        for (const auto& [key, item] : _inventory->Items())
            if (auto pet = std::dynamic_pointer_cast<PetItem>(item); pet && pet->IsAccountBound() == accountBound)
                return pet;
        return nullptr;
    }

    std::vector<ItemKey> KeysOf(ItemType type) const {
        std::vector<ItemKey> keys;
        for (const auto& [key, item] : _inventory->Items())
            if (key.Type() == type)
                keys.push_back(key);
        return keys;
    }

    // Gives -1 for an entry that is not there, to tell it apart from one held with a count of 0.
    // Binding is part of the key, so bound and unbound holdings of one id are counted separately.
    int32_t CountOf(ItemType type, const std::string& id, bool accountBound) const {
        const auto it = _inventory->Items().find(ItemKey(type, id, accountBound, std::nullopt));
        return it == _inventory->Items().end() ? -1 : it->second->Count();
    }

    std::shared_ptr<const ClothingDescriptor> Clothing(const std::string& id) const {
        std::shared_ptr<const ClothingDescriptor> descriptor;
        // A missing descriptor is reported with its id, and the caller gets null.
        EXPECT_TRUE(CachedDescriptorLookups::TryGetDescriptor(ItemDescriptorProvider().get(), id, descriptor)) << id;
        return descriptor;
    }

    // The requests of one (service, tag) decoded by flatc, their content
    // member only.
    std::vector<Json> Sent(socket::ClientServiceType service, std::uint8_t tag, const std::string& schema,
                           const std::string& root) const {
        std::vector<Json> decoded;
        // Each frame's payload is decoded on its own, and at() throws if the decoded message has
        // no content.
        for (const auto& frame : _server.ReceivedOf(service, tag))
            decoded.push_back(test::DecodeWithFlatc(frame.payload, schema, root).at("content"));
        return decoded;
    }

    std::vector<Json> SentShop(std::uint8_t tag) const {
        return Sent(socket::ClientServiceType::Shop, tag, "Shop", "fbs.networking.socket.shop.ClientContent");
    }

    std::vector<Json> SentUser(std::uint8_t tag) const {
        return Sent(socket::ClientServiceType::User, tag, "User", "fbs.networking.socket.user.ClientContent");
    }

    // Stands still until a test adds to it, which allows the ten-minute limit to be checked to the
    // second.
    std::chrono::steady_clock::duration _now = 1000s;
};

// ---- Stars ------------------------------------------------------------------

TEST_F(InventoryRequestTest, StarringLeavesTheStarFieldOutAndUnstarringWritesFalse) {
    FetchPets();
    _server.React(socket::ClientServiceType::Shop, ShopTag<shop::StarItemRequest>(), ShopAnswer("shop_star"));
    // The stored entry and a copy of it, as a screen would hold one.
    const auto pet = StoredPet(true);
    ASSERT_TRUE(pet);
    // The inventory is handed this copy, yet the stored pet must change as well, so the call has
    // to find the stored entry by itself and not just alter what it was given.
    const std::shared_ptr<Item> copy = PetItem::CopyOf(*pet);

    ASSERT_FALSE(RunTask([&](AsyncContext::Ptr ctx) { return _inventory->SetItemStarredAsync(ctx, copy, true); }).error);
    EXPECT_TRUE(copy->IsStarred());
    EXPECT_TRUE(pet->IsStarred());
    // One update for each successful change, although two objects were altered: 1 after starring,
    // 2 after unstarring.
    EXPECT_EQ(_updates, 1);

    ASSERT_FALSE(
        RunTask([&](AsyncContext::Ptr ctx) { return _inventory->SetItemStarredAsync(ctx, copy, false); }).error);
    EXPECT_FALSE(copy->IsStarred());
    EXPECT_FALSE(pet->IsStarred());
    EXPECT_EQ(_updates, 2);

    const auto sent = SentShop(ShopTag<shop::StarItemRequest>());
    ASSERT_EQ(sent.size(), 2u);
    // Starring shows no star field at all, while unstarring carries an explicit false. An absent
    // field therefore has to be read as true by the receiver.
    EXPECT_EQ(sent[0], (Json{{"descriptor_id", "cat"}, {"account_bound", true}}));
    EXPECT_EQ(sent[1], (Json{{"descriptor_id", "cat"}, {"star", false}, {"account_bound", true}}));
}

TEST_F(InventoryRequestTest, AStarThatFailsLeavesTheItemAsItWas) {
    FetchPets();
    const auto pet = StoredPet(false);
    ASSERT_TRUE(pet);
    // Runs both directions, since a failure could leave one of them applied and not the other.
    for (const bool starred : {true, false}) {
        // Starts from the opposite state, so a change made before the refusal and not undone would
        // show.
        pet->SetIsStarred(!starred);
        _server.React(socket::ClientServiceType::Shop, ShopTag<shop::StarItemRequest>(), Refused());
        const auto outcome =
            RunTask([&](AsyncContext::Ptr ctx) { return _inventory->SetItemStarredAsync(ctx, pet, starred); });
        EXPECT_TRUE(outcome.error) << starred;
        EXPECT_EQ(pet->IsStarred(), !starred);
    }
    EXPECT_EQ(_updates, 0);
}

// ---- Prize-draw ids -----------------------------------------------------------

TEST_F(InventoryRequestTest, GrabItemIdsAreAskedForOncePerTenMinutesAndARefreshAlwaysAsks) {
    _server.React(socket::ClientServiceType::Shop, ShopTag<shop::GetActiveGrabsItemsRequest>(),
                  ShopAnswer("shop_active_grabs"));
    const auto fetch = [this] {
        return Run<std::vector<std::string>>(
            [this](AsyncContext::Ptr ctx) { return _inventory->FetchGrabItems(ctx); });
    };
    // Counts what reached the server, which is how the test tells an answer from the held list
    // from a fresh one.
    const auto requests = [this] { return _server.ReceivedOf(socket::ClientServiceType::Shop,
                                                             ShopTag<shop::GetActiveGrabsItemsRequest>()).size(); };

    auto first = fetch();
    ASSERT_FALSE(first.error);
    // Sorted because the comparison should not depend on the order in which the ids come back.
    std::sort(first.value.begin(), first.value.end());
    EXPECT_EQ(first.value, (std::vector<std::string>{"cat-cap", "hat-1"}));
    EXPECT_TRUE(_inventory->IsGrabItem("hat-1"));
    EXPECT_FALSE(_inventory->IsGrabItem("shirt"));

    // At 599 seconds the held ids still serve, so the server has seen one request in all.
    _now += 599s;
    EXPECT_EQ(fetch().value.size(), 2u);
    EXPECT_EQ(requests(), 1u);

    // Exactly 600 seconds after the first answer the ids are no longer held, so this fetch makes
    // the second request.
    _now += 1s;
    EXPECT_EQ(fetch().value.size(), 2u);
    EXPECT_EQ(requests(), 2u);

    // Within the ten minutes of the last answer.
    _inventory->RefreshActiveGrabItems();
    // The refresh gives nothing to wait for, so the test watches for its effects: first the third
    // request at the server, then the ids being known.
    ASSERT_TRUE(RunUntil([&] { return requests() == 3u; }));
    ASSERT_TRUE(RunUntil([&] { return _inventory->IsGrabItem("cat-cap"); }));
    // The clock has not moved since the refresh, so this fetch is served from the held ids and the
    // count stays at 3.
    EXPECT_EQ(fetch().value.size(), 2u);
    EXPECT_EQ(requests(), 3u);
    // The request has no fields set, which decodes to an empty object.
    EXPECT_EQ(SentShop(ShopTag<shop::GetActiveGrabsItemsRequest>()).back(), Json::object());
    EXPECT_EQ(_updates, 0);
}

// ---- Pets, backgrounds, containers -------------------------------------------

TEST_F(InventoryRequestTest, FetchedPetsReplaceTheStoredOnesAndAPetWithoutItsSpeciesIsLogged) {
    FetchPets();
    // One pet is bound and one is not. A third, "ghost", is left out with a warning, and that does
    // not fail the fetch for the other two.
    EXPECT_EQ(KeysOf(ItemType::Pet).size(), 2u);
    ASSERT_TRUE(StoredPet(false));
    ASSERT_TRUE(StoredPet(true));
    EXPECT_EQ(StoredPet(false)->Info()->Name(), "Mittens");
    EXPECT_EQ(_warnings->LinesWith("Failed to add 1 pets item(s) to the inventory: ghost").size(), 1u);

    // A second fetch replaces, never adds to, the stored pets.
    FetchPets();
    EXPECT_EQ(KeysOf(ItemType::Pet).size(), 2u);
    // Had the second fetch added to the stored pets, this count would be 2.
    EXPECT_EQ(StoredPet(false)->Count(), 1);
    // Fetching a kind raises no InventoryUpdated, unlike starring a pet or changing its equipment.
    EXPECT_EQ(_updates, 0);
    for (const auto& sent : SentUser(UserTag<user::GetInventoryRequest>()))
        EXPECT_EQ(sent, (Json{{"type", "Pets"}}));
}

TEST_F(InventoryRequestTest, ProfileBackgroundsAreStoredWithTheirLoadedDescriptors) {
    // Two requests are involved: one for the owned backgrounds and one for their descriptors. Each
    // needs its own answer.
    _server.React(socket::ClientServiceType::User, UserTag<user::GetInventoryRequest>(),
                  UserAnswer("request_backgrounds"));
    _server.React(socket::ClientServiceType::User, UserTag<user::GetDescriptorsRequest>(),
                  UserAnswer("descriptors_backgrounds"));
    const auto outcome = RunTask(
        [this](AsyncContext::Ptr ctx) { return _inventory->UpdateProfileBackgroundsInventoryAsync(ctx); });
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(CountOf(ItemType::ProfileBackground, "bg-sea", false), 1);
    // The sky is held both unbound, twice, and bound, once. These are separate entries, so with
    // the sea there are three keys, not two.
    EXPECT_EQ(CountOf(ItemType::ProfileBackground, "bg-sky", false), 2);
    EXPECT_EQ(CountOf(ItemType::ProfileBackground, "bg-sky", true), 1);
    EXPECT_EQ(KeysOf(ItemType::ProfileBackground).size(), 3u);
    EXPECT_EQ(SentUser(UserTag<user::GetInventoryRequest>()).at(0), (Json{{"type", "ProfileBackgrounds"}}));
    EXPECT_EQ(_updates, 0);
}

TEST_F(InventoryRequestTest, ABackgroundWhoseDescriptorDoesNotLoadKeepsTheStoredSet) {
    // The first answer holds only the sea, whose descriptor loads; the
    // second adds the sky, which the descriptor answer never holds.
    _server.React(socket::ClientServiceType::User, UserTag<user::GetInventoryRequest>(),
                  UserAnswer("request_background_sea"));
    // Reactions queued for the same request are used in turn: the sea for the first update, both
    // backgrounds for the second.
    _server.React(socket::ClientServiceType::User, UserTag<user::GetInventoryRequest>(),
                  UserAnswer("request_backgrounds"));
    _server.React(socket::ClientServiceType::User, UserTag<user::GetDescriptorsRequest>(),
                  UserAnswer("descriptors_background_sea"));
    const auto update = [this] {
        return RunTask(
            [this](AsyncContext::Ptr ctx) { return _inventory->UpdateProfileBackgroundsInventoryAsync(ctx); });
    };
    ASSERT_FALSE(update().error);
    ASSERT_EQ(CountOf(ItemType::ProfileBackground, "bg-sea", false), 1);

    // The sea in this second answer could have been stored, but the missing sky descriptor fails
    // the whole update. The one entry from before remains, and no part of the new set gets in.
    EXPECT_TRUE(update().error);
    EXPECT_EQ(CountOf(ItemType::ProfileBackground, "bg-sea", false), 1);
    EXPECT_EQ(KeysOf(ItemType::ProfileBackground).size(), 1u);
}

TEST_F(InventoryRequestTest, FetchedContainersAreGivenButNotStored) {
    // Put in by hand so that the test can see what a fetch does to containers already stored.
    const auto held = std::make_shared<ContainerItem>(
        std::make_shared<const Container>("egg", ContainerType::Hatchable, "", "", nullptr, false), nullptr, 1,
        false);
    _inventory->AddInventoryItem(held);
    ASSERT_TRUE(_inventory->HasItem(GameItem(*held)));

    _server.React(socket::ClientServiceType::User, UserTag<user::GetInventoryRequest>(),
                  UserAnswer("request_containers"));
    const auto outcome = Run<std::vector<std::shared_ptr<ContainerItem>>>(
        [this](AsyncContext::Ptr) { return _inventory->FetchContainerItemsAsync(); });
    ASSERT_FALSE(outcome.error);
    // Has to be fatal, since the lines below index into the result.
    ASSERT_EQ(outcome.value.size(), 2u);
    EXPECT_EQ(outcome.value[0]->DescriptorId(), "egg");
    EXPECT_EQ(outcome.value[0]->Count(), 2);
    EXPECT_EQ(outcome.value[1]->DescriptorId(), "gift");
    EXPECT_TRUE(outcome.value[1]->IsAccountBound());
    // The fetch also removes what was stored before: the egg added by hand is gone, and no
    // container key is left. The caller holds the only result.
    EXPECT_FALSE(_inventory->HasItem(GameItem(*held)));
    EXPECT_FALSE(_inventory->HasItem(GameItem(*outcome.value[0])));
    EXPECT_TRUE(KeysOf(ItemType::Container).empty());
    EXPECT_EQ(SentUser(UserTag<user::GetInventoryRequest>()).at(0), (Json{{"type", "Containers"}}));
}

TEST_F(InventoryRequestTest, AFailedFetchLeavesEveryKindAsItWas) {
    // The pets answer serves the first request only; every later one is
    // refused.
    _server.React(socket::ClientServiceType::User, UserTag<user::GetInventoryRequest>(),
                  UserAnswer("request_pets"));
    _server.React(socket::ClientServiceType::User, UserTag<user::GetInventoryRequest>(), Refused());
    // The first fetch has to succeed, so that there are two pets that the refused ones could lose.
    ASSERT_FALSE(RunTask([this](AsyncContext::Ptr ctx) { return _inventory->UpdatePetsInventoryAsync(ctx); }).error);
    ASSERT_EQ(KeysOf(ItemType::Pet).size(), 2u);
    EXPECT_TRUE(RunTask([this](AsyncContext::Ptr ctx) { return _inventory->UpdatePetsInventoryAsync(ctx); }).error);
    // Backgrounds go out as the same kind of request as pets, only with another type in it, so the
    // refusal covers them too.
    EXPECT_TRUE(RunTask([this](AsyncContext::Ptr ctx) {
                    return _inventory->UpdateProfileBackgroundsInventoryAsync(ctx);
                }).error);
    EXPECT_EQ(KeysOf(ItemType::Pet).size(), 2u);
}

// ---- A pet's equipment -------------------------------------------------------

class PetEquipmentTest : public InventoryRequestTest {
protected:
    void SetUp() override {
        InventoryRequestTest::SetUp();
        FetchPets();
        auto scarf = std::make_shared<ClothingItem>(Clothing("cat-scarf"), false, nullptr, true);
        // Two scarves are stored, so binding one to the pet leaves a count of 1 and the entry
        // itself can still be checked.
        scarf->SetCount(2);
        _inventory->AddInventoryItem(scarf);
        _scarf = scarf;
        // Made with the opposite flags to those they must go out with.
        _cap = std::make_shared<CharacterInventoryItem>(ClothingItem(Clothing("cat-cap"), false, nullptr, true), false,
                                                        false);
        // The last two arguments are the equipped and character-bound flags. The bow is made with
        // true and false and must go out with false and true; the cap above is made with false
        // twice and must go out with true twice.
        _bow = std::make_shared<CharacterInventoryItem>(ClothingItem(Clothing("cat-bow"), false, nullptr, true), true,
                                                        false);
    }

    Outcome<std::shared_ptr<PetItem>> Update(const std::shared_ptr<PetItem>& pet) {
        return Run<std::shared_ptr<PetItem>>([this, pet](AsyncContext::Ptr ctx) {
            // The three lists are, in order, what to unequip, what to equip and what to bind, as
            // the request checked below shows.
            return _inventory->SendPetInventoryUpdateRequest(ctx, pet, {_cap}, {_bow}, {_scarf});
        });
    }

    std::shared_ptr<ClothingItem> _scarf;
    std::shared_ptr<CharacterInventoryItem> _cap;
    std::shared_ptr<CharacterInventoryItem> _bow;
};

TEST_F(PetEquipmentTest, TheEntriesGoOutWithTheirStateBeforeTheChangeAndTheBoundPieceLeavesTheStore) {
    _server.React(socket::ClientServiceType::User, UserTag<user::UpdateCharacterInventoryRequest>(),
                  UserAnswer("request_pet_updated"));
    const auto stored = StoredPet(false);
    // Sent as a copy, while the outcome must be the stored pet itself: the inventory looks up its
    // own entry and puts the server's answer into that.
    const auto outcome = Update(PetItem::CopyOf(*stored));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.value, stored);
    EXPECT_EQ(stored->Info()->InventoryItems().size(), 2u);
    // The store held two scarves and one was bound to the pet, so one is left.
    EXPECT_EQ(CountOf(ItemType::Clothing, "cat-scarf", false), 1);
    EXPECT_EQ(_updates, 1);

    const auto sent = SentUser(UserTag<user::UpdateCharacterInventoryRequest>());
    ASSERT_EQ(sent.size(), 1u);
    const Json& request = sent[0];
    EXPECT_EQ(request.at("character_archetype"), "cat");
    EXPECT_EQ(request.at("character_id"), "7");
    struct Expected {
        const char* list;
        const char* id;
        bool equipped;
        bool characterBound;
    };
    // Each entry describes the piece before the change: the cap is still equipped, the bow is not
    // yet, and both already belong to the character. The scarf is neither equipped nor bound, as
    // binding it is what the request asks for.
    for (const Expected& expected : {Expected{"to_unequip", "cat-cap", true, true},
                                     Expected{"to_equip", "cat-bow", false, true},
                                     Expected{"to_bind", "cat-scarf", false, false}}) {
        ASSERT_EQ(request.at(expected.list).size(), 1u) << expected.list;
        const Json& entry = request.at(expected.list)[0];
        EXPECT_EQ(entry.at("descriptor_id"), expected.id);
        // flatc leaves out what equals the schema's default.
        EXPECT_EQ(entry.value("equipped", false), expected.equipped) << expected.list;
        // The fallbacks stand in for fields that were left out: false for equipped, true for
        // character_bound. Only the scarf differs from the second, so only it needs the field
        // written.
        EXPECT_EQ(entry.value("character_bound", true), expected.characterBound) << expected.list;
    }
}

TEST_F(PetEquipmentTest, AnAnswerWithoutTheCharacterChangesNothing) {
    _server.React(socket::ClientServiceType::User, UserTag<user::UpdateCharacterInventoryRequest>(),
                  UserAnswer("request_pet_no_character"));
    const auto outcome = Update(StoredPet(false));
    ASSERT_FALSE(outcome.error);
    // An answer without the character is not an error: the result is null, both scarves stay in
    // the store and no update is raised.
    EXPECT_EQ(outcome.value, nullptr);
    EXPECT_EQ(CountOf(ItemType::Clothing, "cat-scarf", false), 2);
    EXPECT_EQ(_updates, 0);
}

TEST_F(PetEquipmentTest, APetTheInventoryDoesNotHoldFailsTheUpdate) {
    _server.React(socket::ClientServiceType::User, UserTag<user::UpdateCharacterInventoryRequest>(),
                  UserAnswer("request_pet_updated"));
    // Copied before the pets are removed, so the request is about a real pet that the inventory no
    // longer holds.
    const auto pet = PetItem::CopyOf(*StoredPet(false));
    _inventory->RemoveAllItemsOfType(ItemType::Pet);
    // The server accepts the request, so the error comes from the inventory, which has no entry to
    // update. The scarf count stays at 2, which shows that nothing was taken from the store before
    // the failure.
    EXPECT_TRUE(Update(pet).error);
    EXPECT_EQ(CountOf(ItemType::Clothing, "cat-scarf", false), 2);
}

}  // namespace
}  // namespace ql
