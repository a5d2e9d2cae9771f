#include "model/inventory/InventoryManager.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <chrono>
#include <limits>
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
#include "model/inventory/ShopTracker.h"
#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/DescriptorUtils.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/EmoteItem.h"
#include "model/items/GameItem.h"
#include "model/items/GameItemDescriptor.h"
#include "model/items/Item.h"
#include "model/items/ItemDescriptorExtensions.h"
#include "model/items/ItemSignals.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "protocol/Models_generated.h"
#include "protocol/Notification_generated.h"
#include "protocol/ServerMessage.h"
#include "social/events/BackpackManager.h"
#include "social/events/EventWallet.h"

namespace ql {

namespace notification = fbs::networking::socket::notification;

namespace {

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

// A wallet balance is unsigned on the wire and a count is signed: a balance
// past the top of a count reads as the largest count, never as none.
int32_t BalanceOf(uint32_t value) {
    return value > static_cast<uint32_t>(kMaxCount) ? kMaxCount : static_cast<int32_t>(value);
}

int32_t Clamped(int64_t count) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(), kMaxCount));
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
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
        const auto* bytes = entry->content();
        flatbuffers::Verifier verifier(bytes->data(), bytes->size());
        if (!verifier.VerifyBuffer<fbs::item::GameItemDescriptor>(nullptr)) {
            Log::Warning("Skipped a damaged descriptor of the session's inventory");
            continue;
        }
        const auto* table = flatbuffers::GetRoot<fbs::item::GameItemDescriptor>(bytes->data());
        if (const auto id = DescriptorUtils::DescriptorId(table);
            id && !DescriptorPrepopulation::ShouldPrepopulate(provider, *id) && !table->dependencies()) {
            DescriptorPtr held;
            if (CachedDescriptorLookups::TryGetDescriptor(&provider, std::string(*id), &IsDescriptorOf<IItemDescriptor>,
                                                          held)) {
                gathered.push_back(std::move(held));
                continue;
            }
        }
        for (auto& descriptor : GameItemDescriptor(table).AllDescriptors())
            if (descriptor)
                gathered.push_back(std::move(descriptor));
    }
}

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

}  // namespace

InventoryManager::InventoryManager() = default;
InventoryManager::~InventoryManager() = default;

// --- Module steps ---------------------------------------------------------

base::Task<> InventoryManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    _items.clear();
    _currencyWallet = std::make_unique<CurrencyWallet>();
    Signal<>::AddListener<SessionMetadata>({this, &InventoryManager::OnSessionMetadata});
    Signal<>::AddListener<SessionEnd>({this, &InventoryManager::OnSessionEnd});
    Signal<>::AddListener<ServerMessage<notification::InventoryChangeEventV2>>(
        {this, &InventoryManager::OnInventoryChanged});
    Signal<>::AddListener<EventWalletUpdated>({this, &InventoryManager::OnEventWalletUpdated});
    co_return;
}

void InventoryManager::Unload() {
    Signal<>::RemoveListener<SessionMetadata>({this, &InventoryManager::OnSessionMetadata});
    Signal<>::RemoveListener<SessionEnd>({this, &InventoryManager::OnSessionEnd});
    Signal<>::RemoveListener<ServerMessage<notification::InventoryChangeEventV2>>(
        {this, &InventoryManager::OnInventoryChanged});
    Signal<>::RemoveListener<EventWalletUpdated>({this, &InventoryManager::OnEventWalletUpdated});
}

// --- Reading --------------------------------------------------------------

ItemKey InventoryManager::KeyOf(const GameItem& gameItem) {
    return gameItem.Key();
}

std::shared_ptr<CurrencyItem> InventoryManager::GetItem(CurrencyType currencyType,
                                                        const std::optional<std::string>& customCurrencyId) {
    std::shared_ptr<CurrencyItem> item = _currencyWallet->GetItem(currencyType, customCurrencyId);
    _items.insert_or_assign(ItemKey(currencyType, customCurrencyId), item);
    return item;
}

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
    if (type != ItemType::Collectible)
        throw base::ArgumentException(KindName(type) + " item cannot be accessed by type and id");
    return CountOf(ItemKey(ItemType::Collectible, id, false, std::nullopt));
}

int32_t InventoryManager::GetItemCount(const GameItem& item) {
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
        return it == _items.end() ? 0 : it->second->Count() - it->second->InUseCount();
    } catch (...) {
        Log::Warning("Error while getting available item count, item not fully supported: " +
                     GameItemTypeExtensions::Name(gameItem.Type) + "-" + gameItem.Id);
        return 0;
    }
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
    return Settings::DisableClientValidation() || CountOf(ItemKey(cost)) >= cost.Amount();
}

bool InventoryManager::HasAvailableItemCount(const GameItem& gameItem, int32_t count) {
    return Settings::DisableClientValidation() || GetAvailableItemCount(gameItem) >= count;
}

std::shared_ptr<Item> InventoryManager::FindItem(const ItemKey& key) const {
    if (key.Type() == ItemType::Collectible) {
        const auto backpack = BackpackManager::Instance();
        return backpack && key.Id() ? backpack->GetCollectibleItem(*key.Id()) : nullptr;
    }
    const auto it = _items.find(key);
    return it == _items.end() ? nullptr : it->second;
}

bool InventoryManager::IsItemStarred(const GameItem& gameItem) const {
    std::shared_ptr<Item> item;
    return TryGetItem(gameItem, item) && item->IsStarred();
}

bool InventoryManager::IsItemStarred(const Item& item) const {
    const auto it = _items.find(ItemKey::Of(item));
    return it != _items.end() && it->second->IsStarred();
}

// --- Changing -------------------------------------------------------------

void InventoryManager::RaiseInventoryUpdated() {
    Signal<>::Dispatch(InventoryUpdated{});
}

void InventoryManager::StoreItem(const std::shared_ptr<Item>& item) {
    auto [it, added] = _items.try_emplace(ItemKey::Of(*item), item);
    if (!added)
        it->second->SetCount(SaturatingAdd(it->second->Count(), item->Count()));
    item->SetUpdatedAt(std::chrono::system_clock::now());
}

std::shared_ptr<Item> InventoryManager::AddInventoryItem(std::shared_ptr<Item> item) {
    // The whole chain must be cached, or nothing is stored.
    CachedDescriptorLookups::GetDescriptorWithLinked(ItemDescriptorProvider().get(), item->DescriptorId(),
                                                     &IsDescriptorOf<IItemDescriptor>);
    StoreItem(item);
    return item;
}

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

std::shared_ptr<Item> InventoryManager::RemoveByKey(const ItemKey& key, int32_t count) {
    const auto it = _items.find(key);
    if (it == _items.end())
        return nullptr;
    std::shared_ptr<Item> entry = it->second;
    entry->SetUpdatedAt(std::chrono::system_clock::now());
    entry->SetCount(Clamped(static_cast<int64_t>(entry->Count()) - count));
    if (entry->Count() <= 0) {
        entry->SetCount(0);
        _items.erase(key);
    }
    return entry;
}

std::shared_ptr<Item> InventoryManager::RemoveItem(const GameItem& gameItem) {
    auto entry = RemoveByKey(KeyOf(gameItem), gameItem.Amount);
    RaiseInventoryUpdated();
    return entry;
}

void InventoryManager::RemoveItems(std::span<const GameItem> gameItems) {
    for (const GameItem& item : gameItems)
        RemoveByKey(KeyOf(item), item.Amount);
    RaiseInventoryUpdated();
}

std::shared_ptr<Item> InventoryManager::RemoveItem(ItemType type, const std::string& id, int32_t amount) {
    if (type != ItemType::Collectible)
        throw base::ArgumentException(KindName(type) + " item cannot be removed by type and id");
    return BackpackManager::Get<BackpackManager>()->ConsumeCollectibleAmount(id, amount);
}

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
            try {
                GetItem(CurrencyType::CustomCurrency, id)->SetCount(custom->amount());
            } catch (const MissingDescriptorException&) {
                Log::Warning("Missing descriptor for custom currency: " + id);
            }
        }
    }
}

void InventoryManager::RemoveAllItemsOfType(ItemType type) {
    ItemMap kept;
    kept.reserve(_items.size());
    for (const auto& [key, item] : _items)
        if (key.Type() != type)
            kept.emplace(key, item);
    _items = std::move(kept);
}

// --- Failure log ----------------------------------------------------------

void InventoryManager::LogInventoryAddFailures(std::vector<std::string>& descriptorIds, const std::string& context) {
    if (!descriptorIds.empty()) {
        std::string joined;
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
    if (const auto registration = RegistrationDescriptorManager::Instance())
        gathered = registration->GetCreatorDescriptors();
    if (signal.Inventory)
        GatherNested(*provider, signal.Inventory->descriptors(), gathered);
    if (signal.User)
        GatherTables(signal.User->descriptors(), gathered);
    provider->Prepopulate(gathered);

    // 2.
    _items.clear();
    _currencyWallet->Clear();

    std::vector<std::string> failures;
    const auto attempt = [&](const std::string& id, const auto& add) {
        try {
            add();
        } catch (...) {
            failures.push_back(id);
        }
    };

    const auto* inventory = signal.Inventory;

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
            attempt(IdOf(record->descriptor_id()), [&] {
                if (record->account_bound_amount() != 0)
                    AddInventoryItem(std::make_shared<EmoteItem>(*record, true, true));
                if (record->owned_amount() != 0)
                    AddInventoryItem(std::make_shared<EmoteItem>(*record, false, true));
            });
        }
    }
    LogInventoryAddFailures(failures, "emote");

    // 9. Announced with the rest below, so screens refresh once.
    if (signal.User && signal.User->wallet())
        ApplyWallet(*signal.User->wallet());

    // 10. The active event's lucky tokens.
    if (signal.Event && signal.Event->event()) {
        const auto* wallet = signal.Event->event()->event_wallet();
        GetItem(CurrencyType::LuckyTokens, std::nullopt)->SetCount(wallet ? BalanceOf(wallet->lucky_tokens()) : 0);
    }

    // 12.
    RaiseInventoryUpdated();
}

void InventoryManager::OnSessionEnd(const SessionEnd& signal) {
    if (!signal.Logout())
        return;
    _items.clear();
    _currencyWallet->Clear();
}

void InventoryManager::OnInventoryChanged(const ServerMessage<notification::InventoryChangeEventV2>& message) {
    if (!message.Content)
        return;
    const auto& event = *message.Content;
    std::vector<GameItem> items;
    if (const auto* rewards = event.rewards()) {
        items.reserve(rewards->size());
        for (const auto* record : *rewards)
            if (record)
                items.emplace_back(*record, false);
    }

    if (event.should_update_inventory()) {
        std::size_t applied = 0;
        try {
            for (const GameItem& item : items) {
                if (item.Amount == std::numeric_limits<int32_t>::min()) {
                    // Its removal cannot be expressed as a count.
                    Log::Warning("Refused an inventory change of " + std::to_string(item.Amount) + " " +
                                 GameItemTypeExtensions::Name(item.Type) + " " + item.Id);
                    continue;
                }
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

    Signal<>::Dispatch(RewardReceived{items, source});
}

void InventoryManager::OnEventWalletUpdated(const EventWalletUpdated& signal) {
    const int64_t tokens = signal.Wallet ? signal.Wallet->LuckyTokens : 0;
    GetItem(CurrencyType::LuckyTokens, std::nullopt)
        ->SetCount(Clamped(tokens));
}

}  // namespace ql
