#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/items/ItemKey.h"
#include "model/items/ItemKinds.h"

namespace fbs::user {
struct Wallet;
}
namespace fbs::character {
struct CharacterEntity;
}
namespace fbs::networking::socket::notification {
struct InventoryChangeEventV2;
}

namespace ql {

class CharacterInventoryItem;
class ClothingDescriptor;
class ClothingEntity;
class ClothingItem;
class CurrencyCost;
class CurrencyItem;
class CurrencyWallet;
class ContainerItem;
class GameItem;
class ICachedDescriptorProvider;
class Item;
class NFTItem;
class Outfit;
class PetEntity;
class PetItem;
struct EventWalletUpdated;
struct PetRenamed;
struct SessionEnd;
struct SessionMetadata;
template <class T>
struct ServerMessage;

// The balances the prize-draw buttons read.
class IInventoryStateReader {
public:
    virtual ~IInventoryStateReader() = default;

    virtual int32_t GetItemCount(CurrencyType type, const std::optional<std::string>& customCurrencyId) = 0;
    virtual int32_t GetItemCount(const CurrencyCost& cost) = 0;
};

// What the signed-in user owns: one entry per item key, plus the wallet's
// balances. Filled from the session metadata at every session begin, kept
// current from inventory change events, wallets other services hand it and
// the operations screens call after a purchase, a sale or a reward; every
// change ends with one InventoryUpdated unless said. Pets, profile
// backgrounds and containers it asks the server for, kind by kind.
//
// Threading: main thread only; it holds no locks.
class InventoryManager final : public Module<InventoryManager>, public IModule, public IInventoryStateReader {
public:
    using Interfaces = ModuleInterfaces<InventoryManager, IInventoryStateReader>;
    using ItemMap = std::unordered_map<ItemKey, std::shared_ptr<Item>, ItemKeyHash>;

    static constexpr int32_t PetInventoryEquipLimitValue = 18;
    // Longer failure lists are cut here in the log line.
    static constexpr std::size_t MaxLoggedFailureText = 255;
    // How long the ids the open prize draws can still give are trusted.
    static constexpr std::chrono::seconds GrabItemIdsLifetime{600};

    // Time since some fixed start; only differences are read.
    using MonotonicClock = std::function<std::chrono::steady_clock::duration()>;

    InventoryManager();
    ~InventoryManager() override;

    const ItemMap& Items() const { return _items; }
    int32_t PetInventoryEquipLimit() const { return _petInventoryEquipLimit; }

    // Reading; none of these raises a signal.

    // The wallet's item, stored into the entries under its key.
    std::shared_ptr<CurrencyItem> GetItem(CurrencyType currencyType,
                                          const std::optional<std::string>& customCurrencyId);
    int32_t GetItemCount(CurrencyType type, const std::optional<std::string>& customCurrencyId) override;
    int32_t GetItemCount(const CurrencyCost& cost) override;
    // Only collectibles are reached by kind and id: ArgumentException
    // "<Kind> item cannot be accessed by type and id" for any other kind.
    int32_t GetItemCount(ItemType type, const std::string& id);
    // Never fails: an item whose key cannot be built logs a warning and
    // counts 0.
    int32_t GetItemCount(const GameItem& item);
    int32_t GetItemCount(const ClothingEntity& entity);
    int32_t GetItemCount(const PetEntity& entity);
    // The count less what is in use; collectibles count whole.
    int32_t GetAvailableItemCount(const GameItem& gameItem);

    bool HasItem(const GameItem& item);
    bool HasItem(ItemType type, const std::string& id);
    bool HasItem(const CurrencyCost& cost);
    bool HasItemCount(const GameItem& item, int32_t count);
    bool HasItemCount(ItemType type, const std::string& id, int32_t count);
    bool HasItemCount(const CurrencyCost& cost);
    bool HasAvailableItemCount(const GameItem& gameItem, int32_t count);
    bool HasItem(const ClothingEntity& entity);
    bool HasItem(const PetEntity& entity);
    bool HasItemCount(const ClothingEntity& entity, int32_t count);
    bool HasItemCount(const PetEntity& entity, int32_t count);
    // Every piece that must be owned is owned, and the pet when there is
    // one. The local body-size effects need no owning, as long as their
    // descriptor is cached.
    bool HasAllOutfitItems(const Outfit& outfit);

    // The entry under the key, or for a collectible the backpack's item.
    std::shared_ptr<Item> FindItem(const ItemKey& key) const;
    template <class T>
    bool TryGetItem(const ItemKey& key, std::shared_ptr<T>& result) const {
        result = std::dynamic_pointer_cast<T>(FindItem(key));
        return result != nullptr;
    }
    template <class T>
    bool TryGetItem(const GameItem& gameItem, std::shared_ptr<T>& result) const {
        return TryGetItem(KeyOf(gameItem), result);
    }
    template <class T>
    bool TryGetItem(ItemType type, const std::string& id, std::shared_ptr<T>& result) const {
        return TryGetItem(ItemKey(type, id, false, std::nullopt), result);
    }

    bool TryGetItem(const ClothingEntity& entity, std::shared_ptr<ClothingItem>& result) const;
    // The token outfit of the game item's token, when its metadata has one.
    bool TryGetNFTItem(const GameItem& gameItem, std::shared_ptr<NFTItem>& result) const;

    bool IsItemStarred(const GameItem& gameItem) const;
    bool IsItemStarred(const Item& item) const;

    // Null without an entity or its pet info; the held pet of the same id
    // when there is one.
    std::shared_ptr<PetEntity> GetPetEntity(const fbs::character::CharacterEntity* entity) const;

    // Changing; each raises InventoryUpdated once at its end unless said.

    // The given item is returned also when it was merged into an earlier
    // entry. MissingDescriptorException when its descriptor (or a linked
    // one) is not cached.
    std::shared_ptr<Item> AddItem(const GameItem& gameItem);
    // An item that fails stops the rest; what was added before it stays
    // and is announced before the error goes on.
    void AddItems(std::span<const GameItem> items);
    void AddItem(const CurrencyCost& cost);
    // The entry that was found, or null.
    std::shared_ptr<Item> RemoveItem(const GameItem& gameItem);
    void RemoveItems(std::span<const GameItem> gameItems);
    // Only collectibles, through the backpack; no signal. ArgumentException
    // "<Kind> item cannot be removed by type and id" for any other kind.
    std::shared_ptr<Item> RemoveItem(ItemType type, const std::string& id, int32_t amount);
    void AddAndRemoveOptional(const GameItem* gameItemToAdd, const GameItem* gameItemToRemove);
    // No effect and no signal without a wallet.
    void UpdateWallet(const fbs::user::Wallet* wallet);
    // No signal.
    void RemoveAllItemsOfType(ItemType type);
    // The in-use counts of the entries; no signal.
    void EquipPet(const PetEntity& pet, bool equip);
    void WearItem(const ClothingEntity& clothingEntity);
    void TakeOff(const ClothingEntity& clothingEntity);

    // Requests to the server. Each task fails when its request fails, times
    // out or is answered with an error, and the store is then left as it
    // was. They resume on the context that started them.

    // Stars or unstars the item, then its entry, and raises InventoryUpdated.
    base::Task<> SetItemStarredAsync(std::shared_ptr<AsyncContext> ctx, std::shared_ptr<Item> item, bool starred);
    // Replaces the stored profile backgrounds once every descriptor loaded;
    // a background without one fails the update with the old set kept. No
    // signal.
    base::Task<> UpdateProfileBackgroundsInventoryAsync(std::shared_ptr<AsyncContext> ctx);
    // Replaces the stored pets; a record without a cached species is skipped
    // and logged. No signal.
    base::Task<> UpdatePetsInventoryAsync(std::shared_ptr<AsyncContext> ctx);
    // The user's containers, on the current context. The stored containers
    // leave the store and the fetched ones are not put in it. No signal.
    base::Task<std::vector<std::shared_ptr<ContainerItem>>> FetchContainerItemsAsync();
    // The ids the open prize draws can still give: asked of the server when
    // none are held or the last answer is older than GrabItemIdsLifetime.
    base::Task<std::vector<std::string>> FetchGrabItems(std::shared_ptr<AsyncContext> ctx);
    // Sends the pet's new equipment: the entries to unequip go out marked
    // equipped and those to equip marked unequipped, both bound to the pet,
    // and each clothing item to bind as a new unbound entry. With the
    // answer's character the stored pet's info is updated and each bound
    // piece leaves the store once; the result is the stored pet, or null
    // when the answer has no character. Fails when no such pet is stored.
    base::Task<std::shared_ptr<PetItem>> SendPetInventoryUpdateRequest(
        std::shared_ptr<AsyncContext> ctx, std::shared_ptr<PetItem> pet,
        std::vector<std::shared_ptr<CharacterInventoryItem>> unequipList,
        std::vector<std::shared_ptr<CharacterInventoryItem>> equipList,
        std::vector<std::shared_ptr<ClothingItem>> bindList);
    // Each starts its fetch on a new context of the main thread and returns
    // at once; a failure ends there. RefreshActiveGrabItems forgets the held
    // ids first, so it always asks the server.
    void FetchBackgrounds();
    void FetchPets();
    void RefreshActiveGrabItems();
    bool IsGrabItem(const std::string& itemId) const { return _grabItemIds.contains(itemId); }
    // The clock behind GrabItemIdsLifetime; steady_clock by default.
    void SetMonotonicClock(MonotonicClock clock);

    // The common step of every addition: the item and its linked chain must
    // be cached; an entry under the same key grows by the item's count.
    std::shared_ptr<Item> AddInventoryItem(std::shared_ptr<Item> item);

    // "Failed to add {0} {1} item(s) to the inventory: {2}", the joined ids
    // cut after MaxLoggedFailureText characters; empties the list.
    static void LogInventoryAddFailures(std::vector<std::string>& descriptorIds, const std::string& context);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionMetadata(const SessionMetadata& signal);
    void OnSessionEnd(const SessionEnd& signal);
    void OnInventoryChanged(
        const ServerMessage<fbs::networking::socket::notification::InventoryChangeEventV2>& message);
    void OnEventWalletUpdated(const EventWalletUpdated& signal);
    void OnPetRenamed(const PetRenamed& signal);

    // The balances without the signal.
    void ApplyWallet(const fbs::user::Wallet& wallet);
    int32_t CountOf(const ItemKey& key) const;
    std::shared_ptr<Item> AddGameItem(const GameItem& gameItem);
    std::shared_ptr<Item> RemoveByKey(const ItemKey& key, int32_t count);
    // AddInventoryItem for a clothing item whose descriptor the caller has
    // just read from the provider's cache.
    void AddCachedClothing(std::shared_ptr<ClothingItem> item, const ICachedDescriptorProvider& provider,
                           const std::shared_ptr<const ClothingDescriptor>& descriptor);
    void StoreItem(const std::shared_ptr<Item>& item);
    base::Task<std::vector<std::string>> GetActiveGrabItemsIdsAsync(std::shared_ptr<AsyncContext> ctx);
    void RaiseInventoryUpdated();
    static ItemKey KeyOf(const GameItem& gameItem);

    int32_t _petInventoryEquipLimit = PetInventoryEquipLimitValue;
    ItemMap _items;
    std::unique_ptr<CurrencyWallet> _currencyWallet;
    std::unordered_set<std::string> _grabItemIds;
    std::chrono::steady_clock::duration _grabItemsLastFetchTime{};
    MonotonicClock _clock;
};

}  // namespace ql
