// A session begin whose inventory holds 5,000 owned clothing records, every
// descriptor already cached: each record becomes its inventory item(s),
// checked against the cache with its linked chain and stored under its key.
// The baseline walks the same verified buffer and fills an unordered_map of
// descriptor id to count, the least any store of the records must do.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/signals/SessionBegin.h"
#include "app/signals/SessionMetadata.h"
#include "base/Task.h"
#include "bench/support/MallocCounter.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/DescriptorManager.h"
#include "model/items/DescriptorPrepopulation.h"
#include "protocol/Models_generated.h"
#include "protocol/VerifiedBuffer.h"
#include "social/events/BackpackManager.h"

namespace {

// Shared by both buffer builders and both throughput figures, so each record has a matching
// descriptor and the two rates count the same work.
constexpr int kRecords = 5000;

// Both buffers take their ids from here, which is what makes every record find its descriptor.
// 7919 and 100003 share no factor, so the 5,000 ids are distinct, but they don't come in ascending
// order: 12 gives clothing-95028 and 13 wraps to clothing-2944.
std::string ClothingId(int i) {
    return "clothing-" + std::to_string(i * 7919 % 100003);
}

// The descriptors the cache is filled with before the session begins.
std::vector<uint8_t> DescriptorBytes() {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fbs::item::GameItemDescriptor>> pairs;
    for (int i = 0; i < kRecords; ++i) {
        const std::string id = ClothingId(i);
        const std::string name = "Piece " + std::to_string(i);
        const auto shop = fbs::item::CreateShopAttributes(builder, 0, 0, fbs::item::ItemRarity::Rare, 0, 0, false, true);
        const auto clothing = fbs::clothing::CreateClothingDescriptorDirect(
            builder, id.c_str(), name.c_str(), fbs::clothing::ClothingType::Shirt, 0, nullptr, nullptr, shop,
            nullptr, fbs::user::Gender::Unknown, nullptr, nullptr, "https://cdn.example/t.png",
            "https://cdn.example/i.png");
        // The union is stored as a type tag beside an untyped offset, so the tag must name the
        // table that was just built.
        pairs.push_back(fbs::item::CreateGameItemDescriptor(
            builder, fbs::item::GameItemDescriptorType::clothing_ClothingDescriptor, clothing.Union()));
    }
    // FlatBuffers can't build a vector while a table is open, so this has to be finished before
    // the metadata builder starts.
    const auto vector = builder.CreateVector(pairs);
    fbs::user::UserSessionMetadataBuilder metadata(builder);
    metadata.add_descriptors(vector);
    builder.Finish(metadata.Finish());
    // Copied out because the builder owns its memory and frees it on return.
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// The session's inventory: every record held tradable, every third also
// account-bound.
std::vector<uint8_t> InventoryBytes() {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fbs::clothing::ClothingItem>> records;
    for (int i = 0; i < kRecords; ++i) {
        const std::string id = ClothingId(i);
        // The amount cycles through 1 to 4 and the last argument is 1 for i = 0, 3, 6 and so on,
        // so record 3 carries 4 and 1.
        records.push_back(fbs::clothing::CreateClothingItemDirect(builder, id.c_str(), 1 + i % 4, 0, 0,
                                                                  1700000000 + i, false, i % 3 == 0 ? 1 : 0));
    }
    builder.Finish(fbs::user::CreateInventoryDirect(builder, &records));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// Members initialize in declaration order, and the order matters: the engine exists before the
// managers are created, and each byte vector is filled before the buffer opened from it. The
// constructor body runs after all of them.
struct Fixture {
    // The descriptor manager leaves the registration flow at the session's
    // beginning, which starts its load worker through the task layer.
    std::unique_ptr<ql::engine::Engine> engine = std::make_unique<ql::engine::Engine>();
    std::vector<uint8_t> descriptorBytes = DescriptorBytes();
    std::vector<uint8_t> inventoryBytes = InventoryBytes();
    ql::VerifiedBuffer<fbs::user::UserSessionMetadata> descriptors =
        ql::VerifiedBuffer<fbs::user::UserSessionMetadata>::Open(descriptorBytes, "benchmark descriptors");
    ql::VerifiedBuffer<fbs::user::Inventory> inventory =
        ql::VerifiedBuffer<fbs::user::Inventory>::Open(inventoryBytes, "benchmark inventory");
    std::shared_ptr<ql::DescriptorManager> manager =
        ql::engine::ScriptableObject::CreateInstance<ql::DescriptorManager>();
    std::shared_ptr<ql::BackpackManager> backpack = ql::engine::ScriptableObject::CreateInstance<ql::BackpackManager>();
    std::shared_ptr<ql::InventoryManager> store = ql::engine::ScriptableObject::CreateInstance<ql::InventoryManager>();

    Fixture() {
        ql::Async::Load();
        (void)manager->BindAsync(nullptr);
        // Dispatched once the descriptor manager is bound, as this signal is what takes it out of
        // the registration flow.
        ql::Signal<>::Dispatch(ql::SessionBegin{false});
        (void)backpack->BindAsync(nullptr);
        (void)store->BindAsync(nullptr);
        // The lambda below keeps this raw pointer into the descriptor buffer, which the fixture
        // holds for as long as it lives.
        const auto* pairs = descriptors->descriptors();
        ql::DescriptorPrepopulation::Prepopulate(
            *manager, pairs->size(), [pairs](std::size_t i) { return pairs->Get(static_cast<flatbuffers::uoffset_t>(i)); });
    }
};

Fixture& TheFixture() {
    // Built by whichever benchmark asks first, then shared. It is never deleted, so no manager or
    // engine is torn down at exit.
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_SessionBeginWithCachedDescriptors(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    ql::SessionMetadata signal;
    signal.Inventory = fixture.inventory.Root();
    // Opened after the fixture and the signal are ready, which leaves their allocations out of the
    // count.
    const ql::bench::AllocationScope allocations;
    // The store isn't emptied between iterations, so each dispatch after the first meets what the
    // previous one left.
    for (auto _ : state)
        ql::Signal<>::Dispatch(signal);
    allocations.Report(state);
    // Shows that the dispatches did fill the store. One record may become several items, so this
    // needn't equal kRecords.
    state.counters["entries"] = static_cast<double>(fixture.store->Items().size());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SessionBeginWithCachedDescriptors)->Unit(benchmark::kMicrosecond);

void BM_BaselineFillIdToCountMap(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    const auto& records = *fixture.inventory->clothing();
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        // Constructed and destroyed inside the loop, so each iteration pays for growing the map
        // and freeing it. With distinct ids it ends at 5,000 entries, record 3 adding 4 + 1 = 5.
        std::unordered_map<std::string, int32_t> counts;
        for (const auto* record : records)
            counts[record->descriptor_id()->str()] +=
                static_cast<int32_t>(record->owned_amount() + record->account_bound_amount());
        // Keeps the compiler from dropping a map that nothing else reads.
        benchmark::DoNotOptimize(counts);
    }
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BaselineFillIdToCountMap)->Unit(benchmark::kMicrosecond);

}  // namespace
