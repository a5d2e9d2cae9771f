/*
 * Keeps the client's copy of what the user owns: a map of item stacks by key, with currencies
 * shared with a wallet object and collectibles counted by the backpack manager. OnSessionMetadata
 * rebuilds the map from the session's data, after filling the descriptor cache that the items are
 * built from. Later the server's change events, local adds and removals, and fetches of single
 * kinds adjust it. Batch adds and removals announce themselves with a single InventoryUpdated, so
 * the inner helpers stay silent. The request methods need a loaded session and touch the item map
 * only after the answer has come.
 */
#include "model/inventory/InventoryManager.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/Settings.h"
#include "app/networking/MissingDescriptorException.h"
#include "app/signals/EventWalletUpdated.h"
#include "app/signals/SessionEnd.h"
#include "app/signals/SessionMetadata.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncTaskSystemTaskExtensions.h"
#include "model/inventory/ShopTracker.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/ClothingEntity.h"
#include "model/items/ClothingItem.h"
#include "model/items/ClothingTypes.h"
#include "model/items/CharacterDescriptor.h"
#include "model/items/Collectible.h"
#include "model/items/Containers.h"
#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/items/DescriptorLoads.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/DescriptorUtils.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/EmoteItem.h"
#include "model/items/GameItem.h"
#include "model/items/GameItemDescriptor.h"
#include "model/items/Item.h"
#include "model/items/ItemDescriptorExtensions.h"
#include "model/items/ItemMetaData.h"
#include "model/items/ItemSignals.h"
#include "model/items/FurnitureItem.h"
#include "model/items/NFTItem.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/PetInfo.h"
#include "model/items/PetItem.h"
#include "model/items/ProfileBackground.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/Models_generated.h"
#include "protocol/Notification_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"
#include "protocol/ServerMessage.h"
#include "protocol/Shop_generated.h"
#include "protocol/User_generated.h"
#include "protocol/VerifiedBuffer.h"
#include "social/events/BackpackManager.h"
#include "social/events/EventWallet.h"

namespace ql {

namespace notification = fbs::networking::socket::notification;
namespace shop = fbs::networking::socket::shop;
namespace user = fbs::networking::socket::user;

namespace {

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

// A wallet balance is unsigned on the wire and a count is signed: a balance
// past the top of a count reads as the largest count, never as none.
int32_t BalanceOf(uint32_t value) {
    // For example, 3000000000 gives 2147483647, where a bare cast would give -1294967296.
    return value > static_cast<uint32_t>(kMaxCount) ? kMaxCount : static_cast<int32_t>(value);
}

// Takes 64 bits so that callers can add or subtract two counts without overflow and have the
// result cut to the int32 range here.
int32_t Clamped(int64_t count) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(), kMaxCount));
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
    // 2147483647 plus 1 is summed as 2147483648 in 64 bits and comes back as 2147483647; the same
    // sum in 32 bits would be undefined behaviour.
    return Clamped(static_cast<int64_t>(a) + b);
}

std::string KindName(ItemType type) {
    return ItemKey::TypeName(type);
}

// The descriptors of the nested descriptor buffers of the inventory, each
// verified before it is read. A descriptor the cache already holds fresh is
// taken from the cache instead of being built again.
void GatherNested(const ICachedDescriptorProvider& provider,
                  const flatbuffers::Vector<flatbuffers::Offset<fbs::misc::UBytes>>* entries,
                  DescriptorList& gathered) {
    if (!entries)
        return;
    for (const auto* entry : *entries) {
        if (!entry || !entry->content())
            continue;
        // Nested buffers may sit at addresses unfit for their scalars; the
        // verified buffer copies those.
        VerifiedBuffer<fbs::item::GameItemDescriptor> buffer;
        // One damaged buffer costs just its own descriptors. Records that needed them and find no
        // cached copy fail later, one by one, into the failure lists of OnSessionMetadata.
        try {
            buffer = VerifiedBuffer<fbs::item::GameItemDescriptor>::Open(entry->content(),
                                                                          "A descriptor of the session's inventory");
        } catch (const ProtocolException&) {
            Log::Warning("Skipped a damaged descriptor of the session's inventory");
            continue;
        }
        const auto* table = buffer.Root();
        // The shortcut needs a readable id, a cache that does not ask for this descriptor again,
        // and a table without dependencies, since those would have to be gathered as well. When
        // the lookup fails all the same, the descriptor is built below.
        if (const auto id = DescriptorUtils::DescriptorId(table);
            id && !DescriptorPrepopulation::ShouldPrepopulate(provider, *id) && !table->dependencies()) {
            DescriptorPtr held;
            if (CachedDescriptorLookups::TryGetDescriptor(&provider, std::string(*id), &IsDescriptorOf<IItemDescriptor>,
                                                          held)) {
                // The cached descriptor still joins the list, because OnSessionMetadata scans the
                // list for free clothing and emotes and does not just prepopulate the cache with
                // it.
                gathered.push_back(std::move(held));
                continue;
            }
        }
        for (auto& descriptor : GameItemDescriptor(table).AllDescriptors())
            if (descriptor)
                gathered.push_back(std::move(descriptor));
    }
}

// Reads tables that lie directly in the message instead of in nested buffers, and builds each of
// them without the cache shortcut of GatherNested.
void GatherTables(const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItemDescriptor>>* tables,
                  DescriptorList& gathered) {
    if (!tables)
        return;
    for (const auto* table : *tables) {
        if (!table)
            continue;
        for (auto& descriptor : GameItemDescriptor(table).AllDescriptors())
            if (descriptor)
                gathered.push_back(std::move(descriptor));
    }
}

std::string IdOf(const flatbuffers::String* id) {
    return id ? id->str() : std::string();
}

// The numbered-item parts of a token piece's metadata, without the token.
std::shared_ptr<const ItemMetaData> StripNFTMetaData(const std::shared_ptr<const ItemMetaData>& metadata) {
    if (!metadata)
        return nullptr;
    // The metadata is shared and const, so dropping the token means building a new object with an
    // empty first part; other holders of the old one keep their token.
    return std::make_shared<const ItemMetaData>(std::nullopt, metadata->NfiTemplateMetadata(), metadata->NFIItemData());
}

}  // namespace

// The default clock is monotonic, so a change of the device's wall time cannot stretch or cut the
// lifetime of the cached grab ids, which FetchGrabItems measures with it.
InventoryManager::InventoryManager()
    : _clock([] { return std::chrono::steady_clock::now().time_since_epoch(); }) {}
InventoryManager::~InventoryManager() = default;

// --- Module steps ---------------------------------------------------------

base::Task<> InventoryManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // The map is emptied and the wallet created before the first listener is added, because the
    // handlers use _currencyWallet without a null check.
    _items.clear();
    _currencyWallet = std::make_unique<CurrencyWallet>();
    Signal<>::AddListener<SessionMetadata>({this, &InventoryManager::OnSessionMetadata});
    Signal<>::AddListener<SessionEnd>({this, &InventoryManager::OnSessionEnd});
    Signal<>::AddListener<ServerMessage<notification::InventoryChangeEventV2>>(
        {this, &InventoryManager::OnInventoryChanged});
    Signal<>::AddListener<EventWalletUpdated>({this, &InventoryManager::OnEventWalletUpdated});
    Signal<>::AddListener<PetRenamed>({this, &InventoryManager::OnPetRenamed});
    co_return;
}

// Mirrors LoadAsync listener by listener: a new listener there needs its removal here, or it stays
// registered after the unload. The held items are left alone; the next LoadAsync clears them.
void InventoryManager::Unload() {
    Signal<>::RemoveListener<SessionMetadata>({this, &InventoryManager::OnSessionMetadata});
    Signal<>::RemoveListener<SessionEnd>({this, &InventoryManager::OnSessionEnd});
    Signal<>::RemoveListener<ServerMessage<notification::InventoryChangeEventV2>>(
        {this, &InventoryManager::OnInventoryChanged});
    Signal<>::RemoveListener<EventWalletUpdated>({this, &InventoryManager::OnEventWalletUpdated});
    Signal<>::RemoveListener<PetRenamed>({this, &InventoryManager::OnPetRenamed});
}

// --- Reading --------------------------------------------------------------

ItemKey InventoryManager::KeyOf(const GameItem& gameItem) {
    return gameItem.Key();
}

// This is a write as well as a read: the object the wallet gives is also put in the map, so a
// SetCount on the result shows in CountOf without a further store. A custom currency can fail here
// with MissingDescriptorException, which ApplyWallet catches for each currency.
std::shared_ptr<CurrencyItem> InventoryManager::GetItem(CurrencyType currencyType,
                                                        const std::optional<std::string>& customCurrencyId) {
    std::shared_ptr<CurrencyItem> item = _currencyWallet->GetItem(currencyType, customCurrencyId);
    _items.insert_or_assign(ItemKey(currencyType, customCurrencyId), item);
    return item;
}

// The GetItemCount overloads meet here. Collectibles are counted by the backpack and the map is
// not consulted for them. An absent key, a missing backpack and a collectible key without an id
// each count as 0 rather than failing.
int32_t InventoryManager::CountOf(const ItemKey& key) const {
    if (key.Type() == ItemType::Collectible) {
        const auto backpack = BackpackManager::Instance();
        return backpack && key.Id() ? backpack->GetOwnedCount(*key.Id()) : 0;
    }
    const auto it = _items.find(key);
    return it == _items.end() ? 0 : it->second->Count();
}

int32_t InventoryManager::GetItemCount(CurrencyType type, const std::optional<std::string>& customCurrencyId) {
    return CountOf(ItemKey(type, customCurrencyId));
}

int32_t InventoryManager::GetItemCount(const CurrencyCost& cost) {
    return CountOf(ItemKey(cost));
}

int32_t InventoryManager::GetItemCount(ItemType type, const std::string& id) {
    // A bare id is accepted for collectibles alone; another type is a caller's mistake and throws.
    // The Has overloads that take a type and an id pass the exception on, except with client
    // validation disabled, when they answer before counting.
    if (type != ItemType::Collectible)
        throw base::ArgumentException(KindName(type) + " item cannot be accessed by type and id");
    return CountOf(ItemKey(ItemType::Collectible, id, false, std::nullopt));
}

int32_t InventoryManager::GetItemCount(const GameItem& item) {
    // Building the key can throw for a kind the inventory does not support. The query then answers
    // 0 with a warning, so a check such as HasItem treats the item as not owned instead of
    // failing.
    try {
        return CountOf(KeyOf(item));
    } catch (...) {
        Log::Warning("Error while getting item count, item not fully supported: " +
                     GameItemTypeExtensions::Name(item.Type) + "-" + item.Id);
        return 0;
    }
}

int32_t InventoryManager::GetAvailableItemCount(const GameItem& gameItem) {
    if (gameItem.Type == GameItemType::Collectible)
        return GetItemCount(gameItem);
    try {
        const auto it = _items.find(KeyOf(gameItem));
        // Copies in use are not available: 5 held with 2 in use leaves 3. Collectibles took the
        // plain count above, as no in-use count is read for them.
        return it == _items.end() ? 0 : it->second->Count() - it->second->InUseCount();
    } catch (...) {
        Log::Warning("Error while getting available item count, item not fully supported: " +
                     GameItemTypeExtensions::Name(gameItem.Type) + "-" + gameItem.Id);
        return 0;
    }
}

int32_t InventoryManager::GetItemCount(const ClothingEntity& entity) {
    return CountOf(entity.Key());
}

int32_t InventoryManager::GetItemCount(const PetEntity& entity) {
    return CountOf(entity.Key());
}

bool InventoryManager::HasItem(const ClothingEntity& entity) {
    return HasItemCount(entity, 1);
}

bool InventoryManager::HasItem(const PetEntity& entity) {
    return HasItemCount(entity, 1);
}

// The setting is tested before the count, so with client validation disabled this check and its
// overloads say yes even to things the user does not own. Code that needs the true stock must call
// GetItemCount.
bool InventoryManager::HasItemCount(const ClothingEntity& entity, int32_t count) {
    return Settings::DisableClientValidation() || GetItemCount(entity) >= count;
}

bool InventoryManager::HasItemCount(const PetEntity& entity, int32_t count) {
    return Settings::DisableClientValidation() || GetItemCount(entity) >= count;
}

bool InventoryManager::HasAllOutfitItems(const Outfit& outfit) {
    const auto provider = ItemDescriptorProvider();
    for (const ClothingEntity& entity : outfit.Clothing()) {
        std::shared_ptr<const ClothingDescriptor> descriptor;
        // A body-size effect is exempt from the ownership check. The exemption rests on the cached
        // descriptor, so a piece that is not cached is checked like the others. The order of the
        // tests matters: the id is dereferenced only once it is known to exist, and the descriptor
        // is read only after the lookup has filled it.
        const bool localBodySize =
            entity.DescriptorId() &&
            CachedDescriptorLookups::TryGetDescriptor(provider.get(), *entity.DescriptorId(), descriptor) &&
            descriptor->ClothingType() == fbs::clothing::ClothingType::Effect &&
            descriptor->Id().starts_with(ClothingDescriptor::LocalBodySizeIdPrefix);
        if (!localBodySize && !HasItemCount(entity, 1))
            return false;
    }
    // An outfit without a pet passes on its clothing alone.
    return !outfit.Pet() || HasItemCount(*outfit.Pet(), 1);
}

bool InventoryManager::HasItem(const GameItem& item) {
    return Settings::DisableClientValidation() || GetItemCount(item) > 0;
}

bool InventoryManager::HasItem(ItemType type, const std::string& id) {
    return Settings::DisableClientValidation() || GetItemCount(type, id) > 0;
}

bool InventoryManager::HasItem(const CurrencyCost& cost) {
    return HasItemCount(cost);
}

bool InventoryManager::HasItemCount(const GameItem& item, int32_t count) {
    return Settings::DisableClientValidation() || GetItemCount(item) >= count;
}

bool InventoryManager::HasItemCount(ItemType type, const std::string& id, int32_t count) {
    return Settings::DisableClientValidation() || GetItemCount(type, id) >= count;
}

bool InventoryManager::HasItemCount(const CurrencyCost& cost) {
    // A cost of 0 is met even by a currency that was never held, since an absent key counts 0 and
    // 0 >= 0.
    return Settings::DisableClientValidation() || CountOf(ItemKey(cost)) >= cost.Amount();
}

bool InventoryManager::HasAvailableItemCount(const GameItem& gameItem, int32_t count) {
    return Settings::DisableClientValidation() || GetAvailableItemCount(gameItem) >= count;
}

// Splits by type in the same way as CountOf, so an item and its count come from the same owner.
std::shared_ptr<Item> InventoryManager::FindItem(const ItemKey& key) const {
    if (key.Type() == ItemType::Collectible) {
        const auto backpack = BackpackManager::Instance();
        return backpack && key.Id() ? backpack->GetCollectibleItem(*key.Id()) : nullptr;
    }
    const auto it = _items.find(key);
    return it == _items.end() ? nullptr : it->second;
}

bool InventoryManager::TryGetItem(const ClothingEntity& entity, std::shared_ptr<ClothingItem>& result) const {
    const auto it = _items.find(entity.Key());
    // An absent key and an entry of another class both end as null and false, so the caller need
    // not tell them apart.
    result = it == _items.end() ? nullptr : std::dynamic_pointer_cast<ClothingItem>(it->second);
    return result != nullptr;
}

bool InventoryManager::TryGetNFTItem(const GameItem& gameItem, std::shared_ptr<NFTItem>& result) const {
    // Cleared first, so a failed search leaves null and not the pointer the caller passed in.
    result = nullptr;
    if (!gameItem.Metadata || !gameItem.Metadata->NFTData() || !gameItem.Metadata->NFTData()->TokenId)
        return false;
    const std::string& tokenId = *gameItem.Metadata->NFTData()->TokenId;
    // A token is found by walking the held items, not by key: the token id from the metadata is
    // compared with each NFT item's descriptor id. The cost grows with the inventory, so this is
    // no lookup for a tight loop.
    for (const auto& [key, item] : _items) {
        auto nft = std::dynamic_pointer_cast<NFTItem>(item);
        if (nft && nft->DescriptorId() == tokenId) {
            result = std::move(nft);
            return true;
        }
    }
    return false;
}

std::shared_ptr<PetEntity> InventoryManager::GetPetEntity(const fbs::character::CharacterEntity* entity) const {
    if (!entity || !entity->character_info())
        return nullptr;
    // The entity read from the table supplies the id to search by. When a held pet has that id,
    // the answer is built from the held item instead, so it reflects the inventory's own state; a
    // pet the user does not hold keeps the table's data.
    auto pet = std::make_shared<PetEntity>(*entity, ItemDescriptorProvider().get());
    for (const auto& [key, item] : _items)
        if (const auto* held = dynamic_cast<const PetItem*>(item.get()); held && held->Id() == pet->Id())
            return std::make_shared<PetEntity>(*held);
    return pet;
}

bool InventoryManager::IsItemStarred(const GameItem& gameItem) const {
    std::shared_ptr<Item> item;
    return TryGetItem(gameItem, item) && item->IsStarred();
}

bool InventoryManager::IsItemStarred(const Item& item) const {
    // Looks up the map's entry by key because the passed object may be a detached copy whose star
    // is out of date.
    const auto it = _items.find(ItemKey::Of(item));
    return it != _items.end() && it->second->IsStarred();
}

// --- Changing -------------------------------------------------------------

void InventoryManager::RaiseInventoryUpdated() {
    Signal<>::Dispatch(InventoryUpdated{});
}

void InventoryManager::StoreItem(const std::shared_ptr<Item>& item) {
    // An equal key merges: with 3 held, adding 2 sets the held object to 5, and the passed object
    // stays outside the map. Code that must change the stored stack has to look it up instead of
    // keeping the object it added.
    auto [it, added] = _items.try_emplace(ItemKey::Of(*item), item);
    if (!added)
        it->second->SetCount(SaturatingAdd(it->second->Count(), item->Count()));
    item->SetUpdatedAt(std::chrono::system_clock::now());
}

namespace {

// The linked items of a clothing item's chain are stored and tied to it.
// The back of a hairstyle comes with its front, never the other way.
template <class Store>
void StoreLinkedClothing(Item& item, const DescriptorWithLinked<IItemDescriptor>& chain, Store&& store) {
    auto* clothing = dynamic_cast<ClothingItem*>(&item);
    if (!clothing)
        return;
    const auto* descriptor = dynamic_cast<const ClothingDescriptor*>(chain.Descriptor.get());
    if (!descriptor || ClothingTypeExtensions::IsLinked(descriptor->ClothingType()))
        return;
    for (const auto& linked : chain.Linked) {
        auto linkedDescriptor = std::dynamic_pointer_cast<const ClothingDescriptor>(linked);
        if (!linkedDescriptor)
            continue;
        // The linked piece takes over the binding and the metadata of the piece that brings it.
        auto linkedItem = std::make_shared<ClothingItem>(linkedDescriptor, clothing->IsAccountBound(),
                                                         clothing->SharedMetadata(), false);
        // When the key is held already, the store merges the count and the object tied below is
        // not the map's entry. The tie still serves, because RemoveByKey goes by the linked item's
        // key and not by its address.
        store(linkedItem);
        clothing->SetLinkedItem(std::move(linkedItem));
    }
}

}  // namespace

// The session's route for owned clothing: the caller has found the descriptor already, so a piece
// without a link is stored with no further cache read. Linked pieces end as they do in
// AddInventoryItem.
void InventoryManager::AddCachedClothing(std::shared_ptr<ClothingItem> item,
                                         const ICachedDescriptorProvider& provider,
                                         const std::shared_ptr<const ClothingDescriptor>& descriptor) {
    // Most pieces link to nothing: no chain to read.
    if (const std::string* link = descriptor->LinkedId(); !link || link->empty()) {
        StoreItem(item);
        return;
    }
    // The whole chain must be cached, or nothing is stored.
    const auto chain = CachedDescriptorLookups::GetLinked(&provider, item->DescriptorId(), descriptor,
                                                          &IsDescriptorOf<IItemDescriptor>);
    StoreLinkedClothing(*item, chain, [this](const std::shared_ptr<Item>& linked) { StoreItem(linked); });
    StoreItem(item);
}

// Hands back the object it was given, which is not the map's entry when the key was held before.
// It raises no signal, so a caller that wants screens to refresh must do so itself.
std::shared_ptr<Item> InventoryManager::AddInventoryItem(std::shared_ptr<Item> item) {
    // The whole chain must be cached, or nothing is stored.
    const auto chain = CachedDescriptorLookups::GetDescriptorWithLinked(
        ItemDescriptorProvider().get(), item->DescriptorId(), &IsDescriptorOf<IItemDescriptor>);
    StoreLinkedClothing(*item, chain, [this](const std::shared_ptr<Item>& linked) { StoreItem(linked); });
    StoreItem(item);
    return item;
}

// Collectibles go to the backpack and do not reach StoreItem from here. Nothing is announced:
// AddItem, AddItems, AddAndRemoveOptional and OnInventoryChanged raise the signal once their work
// is done.
std::shared_ptr<Item> InventoryManager::AddGameItem(const GameItem& gameItem) {
    if (gameItem.Type == GameItemType::Collectible)
        return BackpackManager::Get<BackpackManager>()->AddCollectibleGameItem(gameItem);
    std::shared_ptr<Item> item = gameItem.ToItem(true);
    if (item->Type() != ItemType::Currency)
        item->SetIsNew(true);
    return AddInventoryItem(std::move(item));
}

std::shared_ptr<Item> InventoryManager::AddItem(const GameItem& gameItem) {
    auto item = AddGameItem(gameItem);
    RaiseInventoryUpdated();
    return item;
}

void InventoryManager::AddItems(std::span<const GameItem> items) {
    // There is no rollback. If the third of five items throws, the first two stay stored, applied
    // is 2, the signal goes out and the exception travels on; if the first one throws, nothing is
    // announced.
    std::size_t applied = 0;
    try {
        for (const GameItem& item : items) {
            AddGameItem(item);
            ++applied;
        }
    } catch (...) {
        // Screens must see what was applied before the failure.
        if (applied > 0)
            RaiseInventoryUpdated();
        throw;
    }
    RaiseInventoryUpdated();
}

void InventoryManager::AddItem(const CurrencyCost& cost) {
    auto item = GetItem(cost.Type(), cost.CustomCurrencyId());
    item->SetCount(SaturatingAdd(item->Count(), cost.Amount()));
    RaiseInventoryUpdated();
}

// Lowers a stack and drops it when it runs out: 5 less 2 leaves 3, while 1 less 3 gives -2, which
// is set to 0 and erased. The entry is returned in both cases, and null for an unknown key. The
// subtraction runs in 64 bits and the callers raise the signal.
std::shared_ptr<Item> InventoryManager::RemoveByKey(const ItemKey& key, int32_t count) {
    const auto it = _items.find(key);
    if (it == _items.end())
        return nullptr;
    // A reference of its own: the erase below drops the map's, and the entry is still read and
    // returned afterwards.
    std::shared_ptr<Item> entry = it->second;
    entry->SetUpdatedAt(std::chrono::system_clock::now());
    entry->SetCount(Clamped(static_cast<int64_t>(entry->Count()) - count));
    if (entry->Count() <= 0) {
        entry->SetCount(0);
        _items.erase(key);
        if (const auto* clothing = dynamic_cast<const ClothingItem*>(entry.get());
            clothing && clothing->LinkedItem() && clothing->LinkedItem() != entry)
            RemoveByKey(ItemKey::Of(*clothing->LinkedItem()), count);
    }
    return entry;
}

std::shared_ptr<Item> InventoryManager::RemoveItem(const GameItem& gameItem) {
    auto entry = RemoveByKey(KeyOf(gameItem), gameItem.Amount);
    RaiseInventoryUpdated();
    return entry;
}

// Keys that are not held are passed over in silence, and the one signal goes out at the end even
// if nothing matched.
void InventoryManager::RemoveItems(std::span<const GameItem> gameItems) {
    for (const GameItem& item : gameItems)
        RemoveByKey(KeyOf(item), item.Amount);
    RaiseInventoryUpdated();
}

std::shared_ptr<Item> InventoryManager::RemoveItem(ItemType type, const std::string& id, int32_t amount) {
    if (type != ItemType::Collectible)
        throw base::ArgumentException(KindName(type) + " item cannot be removed by type and id");
    // The backpack keeps the collectible stacks, so it does the consuming; RemoveByKey looks in
    // the item map alone.
    return BackpackManager::Get<BackpackManager>()->ConsumeCollectibleAmount(id, amount);
}

// Removes before it adds, so when both name the same key with a stack of 1, the old entry is gone
// and the new item takes its place instead of merging into it. The single signal at the end keeps
// screens from showing the state in between. Either pointer may be null.
void InventoryManager::AddAndRemoveOptional(const GameItem* gameItemToAdd, const GameItem* gameItemToRemove) {
    if (gameItemToRemove)
        RemoveByKey(KeyOf(*gameItemToRemove), gameItemToRemove->Amount);
    if (gameItemToAdd)
        AddGameItem(*gameItemToAdd);
    RaiseInventoryUpdated();
}

void InventoryManager::UpdateWallet(const fbs::user::Wallet* wallet) {
    if (!wallet)
        return;
    ApplyWallet(*wallet);
    RaiseInventoryUpdated();
}

// Balances are absolute: each count is overwritten, so applying the same wallet twice changes
// nothing. A custom currency missing from the list keeps the count it had. UpdateWallet and
// OnSessionMetadata raise the signal.
void InventoryManager::ApplyWallet(const fbs::user::Wallet& wallet) {
    const std::pair<CurrencyType, uint32_t> balances[] = {
        {CurrencyType::Bubbles, wallet.bubbles()},
        {CurrencyType::Gold, wallet.gold()},
        {CurrencyType::Grab, wallet.grab_tokens()},
        {CurrencyType::PromoTokens, wallet.promo_tokens()},
        {CurrencyType::RoomBoostTokens, wallet.room_boost_tokens()},
        {CurrencyType::RoomVoiceTokens, wallet.room_voice_tokens()},
        {CurrencyType::TesselCoins, wallet.tessel_coins()},
        {CurrencyType::Cash, wallet.cash()},
    };
    for (const auto& [type, value] : balances)
        GetItem(type, std::nullopt)->SetCount(BalanceOf(value));
    if (const auto* customs = wallet.custom_currencies()) {
        for (const auto* custom : *customs) {
            if (!custom)
                continue;
            const std::string id = IdOf(custom->id());
            // The catch sits inside the loop so that one custom currency without a descriptor does
            // not keep the later ones from getting their amounts.
            try {
                GetItem(CurrencyType::CustomCurrency, id)->SetCount(custom->amount());
            } catch (const MissingDescriptorException&) {
                Log::Warning("Missing descriptor for custom currency: " + id);
            }
        }
    }
}

void InventoryManager::RemoveAllItemsOfType(ItemType type) {
    // The kept entries move to the new map as the same shared objects, so pointers to them held
    // elsewhere still reach the stored stacks.
    ItemMap kept;
    kept.reserve(_items.size());
    for (const auto& [key, item] : _items)
        if (key.Type() != type)
            kept.emplace(key, item);
    _items = std::move(kept);
}

// Changes the in-use count, which GetAvailableItemCount subtracts, and leaves the owned count
// alone. A pet that is not in the map is ignored.
void InventoryManager::EquipPet(const PetEntity& pet, bool equip) {
    if (const auto it = _items.find(pet.Key()); it != _items.end())
        it->second->SetInUseCount(it->second->InUseCount() + (equip ? 1 : -1));
}

// Pairs with TakeOff: a wear without its take-off keeps one copy unavailable for as long as the
// entry lives. Neither raises a signal.
void InventoryManager::WearItem(const ClothingEntity& clothingEntity) {
    if (const auto it = _items.find(clothingEntity.Key()); it != _items.end())
        it->second->SetInUseCount(it->second->InUseCount() + 1);
}

void InventoryManager::TakeOff(const ClothingEntity& clothingEntity) {
    std::shared_ptr<ClothingItem> item;
    if (TryGetItem(clothingEntity, item))
        item->SetInUseCount(item->InUseCount() - 1);
}

// --- Failure log ----------------------------------------------------------

void InventoryManager::LogInventoryAddFailures(std::vector<std::string>& descriptorIds, const std::string& context) {
    if (!descriptorIds.empty()) {
        std::string joined;
        // Joining stops at the first id that passes the limit, so a long list builds little more
        // text than is logged. The number in the message comes from the list's size and still
        // counts the ids that were cut.
        for (std::size_t i = 0; i < descriptorIds.size(); ++i) {
            if (i > 0)
                joined += ", ";
            joined += descriptorIds[i];
            if (joined.size() > MaxLoggedFailureText)
                break;
        }
        if (joined.size() > MaxLoggedFailureText) {
            joined.resize(MaxLoggedFailureText);
            joined += "...";
        }
        Log::Warning("Failed to add " + std::to_string(descriptorIds.size()) + " " + context +
                     " item(s) to the inventory: " + joined);
    }
    // One list serves phase after phase of OnSessionMetadata; ids left in it would be reported
    // again under the next phase's name.
    descriptorIds.clear();
}

// --- Signals --------------------------------------------------------------

void InventoryManager::OnSessionMetadata(const SessionMetadata& signal) {
    const auto provider = ItemDescriptorProvider();
    if (!provider)
        throw base::InvalidOperationException("The inventory needs the descriptor provider");

    // 1. Everything the session hands over goes into the cache first, so
    // every record below can find its descriptor.
    DescriptorList gathered;
    // The registration's creator descriptors start the list, so free clothing and emotes among
    // them reach steps 4 and 5 together with those the session brings.
    if (const auto registration = RegistrationDescriptorManager::Instance())
        gathered = registration->GetCreatorDescriptors();
    if (signal.Inventory)
        GatherNested(*provider, signal.Inventory->descriptors(), gathered);
    if (signal.User)
        GatherTables(signal.User->descriptors(), gathered);
    provider->Prepopulate(gathered);

    // 2.
    _items.clear();
    // The session replaces the old inventory. StoreItem adds to what it finds, so without the
    // clearing a second session begin would turn a stack of 3 into 6.
    _currencyWallet->Clear();

    std::vector<std::string> failures;
    // One bad record must not cost the user the rest of the inventory: whatever add throws is
    // swallowed here, and the id alone is kept for the log line at the end of the phase.
    const auto attempt = [&](const std::string& id, const auto& add) {
        try {
            add();
        } catch (...) {
            failures.push_back(id);
        }
    };

    const auto* inventory = signal.Inventory;

    // The free clothing among the gathered descriptors, less what the user
    // owns: a short list, so the many owned records only probe it.
    std::vector<std::shared_ptr<const ClothingDescriptor>> freeClothing;
    // The views point into ids owned by the descriptors, which gathered and freeClothing keep
    // alive for the whole method. The set shrinks as owned records are read, while freeClothing
    // keeps its length and order.
    std::unordered_set<std::string_view> freeClothingIds;
    for (const auto& descriptor : gathered) {
        auto clothing = std::dynamic_pointer_cast<const ClothingDescriptor>(descriptor);
        // The insert also weeds out duplicates: a free piece named by both the registration and
        // the session is gathered twice but listed once, so step 4 adds a single copy.
        if (clothing && ItemDescriptorExtensions::IsFree(*clothing) && freeClothingIds.insert(clothing->Id()).second)
            freeClothing.push_back(std::move(clothing));
    }

    // 3. Owned clothing, both stocks of a record.
    if (inventory && inventory->clothing()) {
        for (const auto* record : *inventory->clothing()) {
            if (!record)
                continue;
            const std::string id = IdOf(record->descriptor_id());
            // Done before the record is examined, so an owned free piece is not added again in
            // step 4. A free shirt with an owned amount of 2 ends at 2 and not 3. The id leaves
            // the set even when the record then fails or both its amounts are 0.
            if (!freeClothingIds.empty())
                freeClothingIds.erase(id);
            // One read of the cache serves both stocks and their chains; a
            // record without a cached clothing descriptor fails whole, empty
            // or not.
            std::shared_ptr<const ClothingDescriptor> descriptor;
            if (!CachedDescriptorLookups::TryGetDescriptor(provider.get(), id, descriptor)) {
                failures.push_back(id);
                continue;
            }
            // A record with 2 owned and 1 account-bound builds two items, one for each binding,
            // and an amount of 0 builds none. The two share one attempt: if the second throws, the
            // first stays stored and the id is logged.
            attempt(id, [&] {
                if (record->owned_amount() != 0)
                    AddCachedClothing(std::make_shared<ClothingItem>(*record, descriptor, false, true), *provider,
                                      descriptor);
                if (record->account_bound_amount() != 0)
                    AddCachedClothing(std::make_shared<ClothingItem>(*record, descriptor, true, true), *provider,
                                      descriptor);
            });
        }
    }
    LogInventoryAddFailures(failures, "clothing");

    // 4. Free clothing the user has without owning it.
    for (const auto& clothing : freeClothing) {
        // An id still in the set was named by no owned record.
        if (!freeClothingIds.contains(clothing->Id()))
            continue;
        attempt(clothing->Id(),
                [&] { AddInventoryItem(std::make_shared<ClothingItem>(clothing, true, nullptr, false)); });
    }
    LogInventoryAddFailures(failures, "default clothing");

    // 5. Emotes every user has.
    for (const auto& descriptor : gathered) {
        auto emote = std::dynamic_pointer_cast<const EmoteDescriptor>(descriptor);
        if (!emote || !ItemDescriptorExtensions::IsFree(*emote))
            continue;
        attempt(emote->Id(), [&] { AddInventoryItem(std::make_shared<EmoteItem>(emote)); });
    }
    LogInventoryAddFailures(failures, "default emote");

    // 6. Owned emotes, the account-bound side first.
    if (inventory && inventory->emotes()) {
        for (const auto* record : *inventory->emotes()) {
            if (!record)
                continue;
            // The id is read outside the callback, so a failure while an item is being built can
            // still be logged by name.
            attempt(IdOf(record->descriptor_id()), [&] {
                if (record->account_bound_amount() != 0)
                    AddInventoryItem(std::make_shared<EmoteItem>(*record, true, true));
                if (record->owned_amount() != 0)
                    AddInventoryItem(std::make_shared<EmoteItem>(*record, false, true));
            });
        }
    }
    LogInventoryAddFailures(failures, "emote");

    // 7. Owned furniture; copies placed in rooms are in use.
    if (inventory && inventory->furniture()) {
        for (const auto* record : *inventory->furniture()) {
            if (!record)
                continue;
            attempt(IdOf(record->descriptor_id()), [&] {
                if (record->owned_amount() != 0)
                    AddInventoryItem(std::make_shared<FurnitureItem>(*record, false, true));
                if (record->account_bound_amount() != 0)
                    AddInventoryItem(std::make_shared<FurnitureItem>(*record, true, true));
            });
        }
    }
    LogInventoryAddFailures(failures, "furniture");

    // 8. Token-backed outfits.
    if (signal.User && signal.User->owned_nft_outfits()) {
        for (const auto* record : *signal.User->owned_nft_outfits()) {
            if (!record)
                continue;
            const std::string id = IdOf(record->id());
            attempt(id, [&] {
                // The outfit is assembled in full before it is stored. One piece that cannot be
                // read or has no cached descriptor throws with the outfit's id, and attempt then
                // drops the whole outfit rather than keeping it with a piece missing.
                std::vector<ClothingEntity> clothing;
                if (const auto* clothes = record->clothes()) {
                    clothing.reserve(clothes->size());
                    for (const auto* table : *clothes) {
                        std::optional<ClothingEntity> entity;
                        std::shared_ptr<const ClothingDescriptor> descriptor;
                        // TryRead must come first: the lookup dereferences the entity that it
                        // fills.
                        if (!ClothingEntity::TryRead(table, entity) ||
                            !CachedDescriptorLookups::TryGetDescriptor(provider.get(), *entity->DescriptorId(),
                                                                       descriptor))
                            throw MissingDescriptorException(id);
                        // The body carries the token; the outfit owns it, so
                        // the piece itself is plain and may be worn apart.
                        if (descriptor->ClothingType() == fbs::clothing::ClothingType::Body)
                            clothing.push_back(entity->WithMetadata(StripNFTMetaData(entity->Metadata()), false));
                        else
                            clothing.push_back(entity->WithMetadata(entity->Metadata(), true));
                    }
                }
                AddInventoryItem(std::make_shared<NFTItem>(*record, std::make_shared<Outfit>(std::move(clothing), true)));
            });
        }
    }
    LogInventoryAddFailures(failures, "NFT");

    // 9. Announced with the rest below, so screens refresh once.
    if (signal.User && signal.User->wallet())
        ApplyWallet(*signal.User->wallet());

    // 10. The active event's collectibles and lucky tokens. A collectible
    // that cannot be added ends the session begin here; it is logged rather
    // than thrown, since the session could not begin past a failing listener.
    if (signal.Event && signal.Event->event()) {
        const auto* event = signal.Event->event();
        try {
            if (const auto* collectibles = event->collectibles())
                for (const auto* record : *collectibles)
                    if (record)
                        AddInventoryItem(std::make_shared<CollectibleItem>(*record));
        } catch (...) {
            Log::Exception(std::current_exception());
            // The early return also skips the lucky tokens, so the items stored by the steps above
            // have to be announced here.
            RaiseInventoryUpdated();
            return;
        }
        const auto* wallet = event->event_wallet();
        // An event without a wallet sets the tokens to 0, which gives the currency a definite
        // entry while an event is active.
        GetItem(CurrencyType::LuckyTokens, std::nullopt)->SetCount(wallet ? BalanceOf(wallet->lucky_tokens()) : 0);
    }

    // 12.
    RaiseInventoryUpdated();
}

void InventoryManager::OnSessionEnd(const SessionEnd& signal) {
    // A session that ends without a logout keeps its items, so they can still be read until the
    // next session's metadata replaces them.
    if (!signal.Logout())
        return;
    _items.clear();
    _currencyWallet->Clear();
}

void InventoryManager::OnInventoryChanged(const ServerMessage<notification::InventoryChangeEventV2>& message) {
    if (!message.Content)
        return;
    const auto& event = *message.Content;
    // Decoded whether or not the inventory is to change, since the ad tracking and the
    // RewardReceived signal below use the list too.
    std::vector<GameItem> items;
    if (const auto* rewards = event.rewards()) {
        items.reserve(rewards->size());
        for (const auto* record : *rewards)
            if (record)
                items.emplace_back(*record, false);
    }

    if (event.should_update_inventory()) {
        // Follows the rule of AddItems: what was applied before a failure is announced and stays.
        // The rethrow also leaves out the tracking and the RewardReceived signal further down.
        std::size_t applied = 0;
        try {
            for (const GameItem& item : items) {
                if (item.Amount == std::numeric_limits<int32_t>::min()) {
                    // Its removal cannot be expressed as a count.
                    Log::Warning("Refused an inventory change of " + std::to_string(item.Amount) + " " +
                                 GameItemTypeExtensions::Name(item.Type) + " " + item.Id);
                    continue;
                }
                // The sign picks the direction: -3 removes 3 and 3 adds 3, while 0 takes the
                // adding path. The negation cannot overflow, because -2147483648, the one value
                // with no positive counterpart, was refused above.
                if (item.Amount < 0)
                    RemoveByKey(KeyOf(item), -item.Amount);
                else
                    AddGameItem(item);
                ++applied;
            }
        } catch (...) {
            if (applied > 0)
                RaiseInventoryUpdated();
            throw;
        }
        RaiseInventoryUpdated();
    }

    const auto source = event.source();
    if (source == notification::InventoryChangeSource::RewardVideo ||
        source == notification::InventoryChangeSource::Offerwall)
        ShopTracker::TrackAdReward(items, source);

    // Sent after the inventory's own update, so listeners find the rewards already stored. It also
    // goes out when the list is empty or the event asked for no inventory change; in the latter
    // case it is the sole signal.
    Signal<>::Dispatch(RewardReceived{items, source});
}

// The pet is found by its stack id, with a walk over the map because the key is not known here.
// The first match ends the search.
void InventoryManager::OnPetRenamed(const PetRenamed& signal) {
    for (const auto& [key, item] : _items) {
        const auto* pet = dynamic_cast<const PetItem*>(item.get());
        const std::string* stackId = pet ? pet->StackId() : nullptr;
        if (!stackId || *stackId != signal.StackId)
            continue;
        // A match without info has no name to change, so nothing is announced either.
        if (!pet->Info())
            return;
        pet->Info()->UpdateName(signal.NewName);
        RaiseInventoryUpdated();
        return;
    }
}

void InventoryManager::OnEventWalletUpdated(const EventWalletUpdated& signal) {
    // No wallet reads as 0 tokens. The balance is kept in 64 bits up to the clamp, so 5000000000
    // becomes 2147483647 instead of wrapping.
    const int64_t tokens = signal.Wallet ? signal.Wallet->LuckyTokens : 0;
    GetItem(CurrencyType::LuckyTokens, std::nullopt)
        ->SetCount(Clamped(tokens));
}

// --- Server requests ------------------------------------------------------

namespace {

std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("the inventory cannot ask the server");
}

// Shared by the fetches of backgrounds, pets and containers: each passes its own type and then
// reads the matching list of the answer.
base::Task<TableView<user::GetInventoryResponse>> GetInventoryAsync(std::shared_ptr<AsyncContext> ctx,
                                                                    user::InventoryRequestType type) {
    const auto session = RequireSession();
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto request = user::CreateGetInventoryRequest(*fbb, type);
    co_return co_await session->SendAsync<user::GetInventoryRequest, user::GetInventoryResponse>(
        std::move(ctx), std::move(fbb), request);
}

template <class T>
flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<fbs::character::CharacterInventoryItem>>> Serialized(
    flatbuffers::FlatBufferBuilder& builder, const std::vector<std::shared_ptr<T>>& items) {
    // FlatBuffers does not allow a table to be written while a vector of offsets is being built,
    // so the items are serialized first and the vector is made from their finished offsets.
    std::vector<flatbuffers::Offset<fbs::character::CharacterInventoryItem>> offsets;
    offsets.reserve(items.size());
    for (const auto& item : items)
        offsets.push_back(item->Serialize(builder));
    return builder.CreateVector(offsets);
}

}  // namespace

void InventoryManager::SetMonotonicClock(MonotonicClock clock) {
    _clock = std::move(clock);
}

base::Task<> InventoryManager::SetItemStarredAsync(std::shared_ptr<AsyncContext> ctx, std::shared_ptr<Item> item,
                                                   bool starred) {
    if (!item)
        throw base::ArgumentNullException(base::Parameter{"item"});
    const auto session = RequireSession();
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto descriptorId = fbb->CreateString(item->DescriptorId());
    const auto request = shop::CreateStarItemRequest(*fbb, descriptorId, starred, item->IsAccountBound());
    co_await session->SendAsync<shop::StarItemRequest, shop::StarItemResponse>(std::move(ctx), std::move(fbb),
                                                                              request);
    // Reached only after the server has answered; a failed request throws out of the await and
    // leaves the star as it was. The map is searched after the wait, since it may have changed
    // meanwhile. Both objects are set because the caller's item can be a detached copy, while
    // IsItemStarred reads the stored entry.
    item->SetIsStarred(starred);
    if (const auto it = _items.find(ItemKey::Of(*item)); it != _items.end())
        it->second->SetIsStarred(starred);
    RaiseInventoryUpdated();
}

base::Task<> InventoryManager::UpdateProfileBackgroundsInventoryAsync(std::shared_ptr<AsyncContext> ctx) {
    const auto answer = co_await GetInventoryAsync(ctx, user::InventoryRequestType::ProfileBackgrounds);
    const auto* records = answer->profile_backgrounds();
    std::vector<std::string> ids;
    if (records)
        for (const auto* record : *records)
            if (record)
                ids.push_back(IdOf(record->id()));

    std::vector<std::shared_ptr<const ProfileBackground>> loaded;
    if (!ids.empty()) {
        std::shared_ptr<IDescriptorProvider> loader;
        if (!Module<>::TryGet(loader))
            throw base::InvalidOperationException("The inventory needs the descriptor provider");
        loaded = co_await ToTask(DescriptorLoads::LoadDescriptors<ProfileBackground>(*loader, ids));
        // AddInventoryItem reads each item's descriptor chain from this cache, so the loaded
        // backgrounds must be in it before the adds at the end.
        if (const auto cache = ItemDescriptorProvider())
            cache->Prepopulate(DescriptorList(loaded.begin(), loaded.end()));
    }

    // The stored backgrounds stay until the whole new set is built: a
    // background whose descriptor did not load fails the update with the
    // old set in place.
    std::vector<std::shared_ptr<Item>> built;
    if (records) {
        for (const auto* record : *records) {
            if (!record)
                continue;
            const std::string id = IdOf(record->id());
            // Matched by id and not by position, so the order of the loaded list does not matter;
            // null entries are stepped over.
            const auto found = std::find_if(loaded.begin(), loaded.end(),
                                            [&](const auto& descriptor) { return descriptor && descriptor->Id() == id; });
            if (found == loaded.end())
                throw MissingDescriptorException(id);
            if (record->owned_amount() != 0)
                built.push_back(std::make_shared<ProfileBackgroundItem>(*record, *found, false));
            if (record->account_bound_amount() != 0)
                built.push_back(std::make_shared<ProfileBackgroundItem>(*record, *found, true));
        }
    }
    // No co_await lies between the removal and the adds, so another coroutine on this thread
    // cannot run in the gap and find the backgrounds missing.
    RemoveAllItemsOfType(ItemType::ProfileBackground);
    for (auto& item : built)
        AddInventoryItem(std::move(item));
}

base::Task<> InventoryManager::UpdatePetsInventoryAsync(std::shared_ptr<AsyncContext> ctx) {
    const auto answer = co_await GetInventoryAsync(ctx, user::InventoryRequestType::Pets);
    const auto provider = ItemDescriptorProvider();
    if (!provider)
        throw base::InvalidOperationException("The inventory needs the descriptor provider");
    DescriptorList gathered;
    GatherTables(answer->descriptors(), gathered);
    // The descriptors come with the answer itself. They go into the cache before the records are
    // read, since both the lookup in the loop and AddInventoryItem depend on them.
    provider->Prepopulate(gathered);

    // Unlike the backgrounds, the old pets go before the new ones are built: a pet that fails is
    // logged and left out, and the others are still stored.
    RemoveAllItemsOfType(ItemType::Pet);
    std::vector<std::string> failures;
    if (const auto* pets = answer->pets()) {
        for (const auto* record : *pets) {
            if (!record)
                continue;
            const std::string id = IdOf(record->descriptor_id());
            std::shared_ptr<const CharacterDescriptor> descriptor;
            if (!CachedDescriptorLookups::TryGetDescriptor(provider.get(), id, descriptor)) {
                failures.push_back(id);
                continue;
            }
            try {
                if (record->owned_amount() != 0)
                    AddInventoryItem(std::make_shared<PetItem>(*record, descriptor, false));
                if (record->account_bound_amount() != 0)
                    AddInventoryItem(std::make_shared<PetItem>(*record, descriptor, true));
            } catch (...) {
                failures.push_back(id);
            }
        }
    }
    LogInventoryAddFailures(failures, "pets");
}

base::Task<std::vector<std::shared_ptr<ContainerItem>>> InventoryManager::FetchContainerItemsAsync() {
    const auto answer = co_await GetInventoryAsync(AsyncContext::Current(), user::InventoryRequestType::Containers);
    // Runs after the answer has arrived, so a failed request leaves the held containers in place.
    RemoveAllItemsOfType(ItemType::Container);
    // Building an item caches its container's descriptor.
    std::vector<std::shared_ptr<ContainerItem>> containers;
    if (const auto* records = answer->containers()) {
        containers.reserve(records->size());
        for (const auto* record : *records)
            if (record)
                containers.push_back(std::make_shared<ContainerItem>(*record));
    }
    co_return containers;
}

base::Task<std::vector<std::string>> InventoryManager::GetActiveGrabItemsIdsAsync(std::shared_ptr<AsyncContext> ctx) {
    const auto session = RequireSession();
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto request = shop::CreateGetActiveGrabsItemsRequest(*fbb);
    const auto answer = co_await session->SendAsync<shop::GetActiveGrabsItemsRequest, shop::GetActiveGrabsItemsResponse>(
        std::move(ctx), std::move(fbb), request);
    std::vector<std::string> ids;
    if (const auto* itemIds = answer->item_ids()) {
        ids.reserve(itemIds->size());
        for (const auto* id : *itemIds)
            if (id)
                ids.push_back(id->str());
    }
    co_return ids;
}

base::Task<std::vector<std::string>> InventoryManager::FetchGrabItems(std::shared_ptr<AsyncContext> ctx) {
    // An empty set counts as not fetched, whatever its age. RefreshActiveGrabItems relies on this,
    // and it also means that an answer with no ids is not cached: the next call asks again. A
    // filled set is reused until its age reaches GrabItemIdsLifetime.
    if (_grabItemIds.empty() || _clock() - _grabItemsLastFetchTime >= GrabItemIdsLifetime) {
        const auto ids = co_await GetActiveGrabItemsIdsAsync(std::move(ctx));
        // Going through a set collapses repeated ids and gives up the server's order, so callers
        // must not read a ranking into the result.
        _grabItemIds = std::unordered_set<std::string>(ids.begin(), ids.end());
        // The clock is read anew after the wait, so the lifetime runs from the answer's arrival
        // and not from the sending of the request.
        _grabItemsLastFetchTime = _clock();
    }
    co_return std::vector<std::string>(_grabItemIds.begin(), _grabItemIds.end());
}

base::Task<std::shared_ptr<PetItem>> InventoryManager::SendPetInventoryUpdateRequest(
    std::shared_ptr<AsyncContext> ctx, std::shared_ptr<PetItem> pet,
    std::vector<std::shared_ptr<CharacterInventoryItem>> unequipList,
    std::vector<std::shared_ptr<CharacterInventoryItem>> equipList,
    std::vector<std::shared_ptr<ClothingItem>> bindList) {
    // The checks of the pet, its info and the session come before the passed entries are changed
    // below, so a call refused here leaves them as they were.
    if (!pet)
        throw base::ArgumentNullException(base::Parameter{"pet"});
    if (!pet->Info())
        throw base::InvalidOperationException("The pet " + pet->DescriptorId() + " has no pet info");
    const auto session = RequireSession();

    std::vector<std::shared_ptr<CharacterInventoryItem>> toBind;
    toBind.reserve(bindList.size());
    for (const auto& clothing : bindList)
        toBind.push_back(std::make_shared<CharacterInventoryItem>(*clothing, false, false));
    // The server reads each entry as its state before the change.
    for (const auto& item : unequipList)
        item->UpdateItem(true, true);
    // The first argument is the reverse of the list's aim: true for pieces coming off, false for
    // pieces going on. The entries are changed in place, and this must come before Serialized
    // writes them into the request.
    for (const auto& item : equipList)
        item->UpdateItem(false, true);

    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto archetype = fbb->CreateString(pet->DescriptorId());
    const auto characterId = fbb->CreateString(pet->Info()->StackId());
    const auto bind = Serialized(*fbb, toBind);
    const auto equip = Serialized(*fbb, equipList);
    const auto unequip = Serialized(*fbb, unequipList);
    const auto request =
        user::CreateUpdateCharacterInventoryRequest(*fbb, archetype, characterId, bind, equip, unequip);
    const auto answer =
        co_await session->SendAsync<user::UpdateCharacterInventoryRequest, user::UpdateCharacterInventoryResponse>(
            std::move(ctx), std::move(fbb), request);
    // Without a character in the answer the caller gets null, and neither the held pet nor the
    // clothing to bind is touched.
    if (!answer->character())
        co_return nullptr;

    // The pet is looked up again after the wait, because a new session or a pet fetch may have
    // rebuilt the map meanwhile and the passed object may no longer be the stored one. A pet that
    // has vanished is an error, raised before any clothing is removed.
    std::shared_ptr<PetItem> stored;
    if (!TryGetItem(GameItem(*pet), stored))
        throw base::InvalidOperationException("The inventory holds no pet " + pet->DescriptorId());
    stored->Info()->UpdateInfo(
        RequirePresent(answer->character()->character_info(), "CharacterEntity", "CharacterInfo"),
        ItemDescriptorProvider().get());
    // Bound clothing leaves the inventory one copy per list entry, and only once the server has
    // answered and the pet is updated. Each removal raises its own InventoryUpdated.
    for (const auto& clothing : bindList)
        RemoveItem(GameItem::WithMetadata(GameItem(*clothing, 1), nullptr));
    co_return stored;
}

void InventoryManager::FetchBackgrounds() {
    // The lambda holds a shared pointer, so the manager outlives the request even if the module is
    // unloaded while it runs. FetchPets and RefreshActiveGrabItems do the same.
    auto self = std::static_pointer_cast<InventoryManager>(shared_from_this());
    Async::Run([self](AsyncContext::Ptr ctx) -> base::Task<> {
        co_await self->UpdateProfileBackgroundsInventoryAsync(std::move(ctx));
    });
}

void InventoryManager::FetchPets() {
    auto self = std::static_pointer_cast<InventoryManager>(shared_from_this());
    Async::Run([self](AsyncContext::Ptr ctx) -> base::Task<> {
        co_await self->UpdatePetsInventoryAsync(std::move(ctx));
    });
}

void InventoryManager::RefreshActiveGrabItems() {
    // Emptying the set forces FetchGrabItems to ask the server however recent the last fetch was.
    // Until the answer arrives, another FetchGrabItems call finds the set empty too and sends a
    // request of its own.
    _grabItemIds.clear();
    auto self = std::static_pointer_cast<InventoryManager>(shared_from_this());
    Async::Run([self](AsyncContext::Ptr ctx) -> base::Task<> { co_await self->FetchGrabItems(std::move(ctx)); });
}

}  // namespace ql
