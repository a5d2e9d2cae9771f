// Pre-populating the descriptor cache from a message that repeats 5,000
// descriptors the cache already holds, all fresh: each entry costs its id
// read and one lookup, and no descriptor is built. The baseline does the
// same walk over the same verified buffer, reading each id and probing an
// unordered_map of the ids. The cold fill (the same message into an empty
// cache, every descriptor built and stored) is measured against building
// the same descriptors into an unordered_map.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "engine/ScriptableObject.h"
#include "model/items/DescriptorManager.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/DescriptorUtils.h"
#include "protocol/Models_generated.h"
#include "protocol/User_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace {

namespace user = fbs::networking::socket::user;
// Sets both the size of the message and the item count each benchmark reports per iteration. The
// ids stay distinct only below 100003, because the id formula repeats from there.
constexpr int kDescriptors = 5000;

// A descriptor response of kDescriptors clothing pairs with names, shop
// attributes and an asset version each, as a server sends them.
std::vector<uint8_t> ResponseBytes() {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fbs::item::GameItemDescriptor>> pairs;
    for (int i = 0; i < kDescriptors; ++i) {
        // Stepping by 7919 modulo 100003 scatters the ids instead of counting up. The two numbers
        // share no factor, so no id repeats within the batch: i = 12 gives clothing-95028, and i =
        // 13 gives 102947 - 100003, so clothing-2944.
        const std::string id = "clothing-" + std::to_string(i * 7919 % 100003);
        const std::string name = "Piece " + std::to_string(i);
        const auto shop =
            fbs::item::CreateShopAttributes(builder, 0, 0, fbs::item::ItemRarity::Rare, 0, 0, false, true);
        // Versions cycle through 3 to 7. FlatBuffers can't nest tables under construction, so the
        // shop, the versions and the asset are finished before the descriptor that refers to them.
        const std::vector<flatbuffers::Offset<fbs::asset::AssetVersion>> versions{
            fbs::asset::CreateAssetVersion(builder, 3 + i % 5, 4)};
        const auto asset = fbs::asset::CreateAssetInfoDirect(builder, &versions);
        const auto clothing = fbs::clothing::CreateClothingDescriptorDirect(
            builder, id.c_str(), name.c_str(), fbs::clothing::ClothingType::Shirt, 0, nullptr, nullptr, shop,
            nullptr, fbs::user::Gender::Unknown, nullptr, nullptr, "https://cdn.example/t.png",
            "https://cdn.example/i.png", nullptr, asset);
        pairs.push_back(fbs::item::CreateGameItemDescriptor(
            builder, fbs::item::GameItemDescriptorType::clothing_ClothingDescriptor, clothing.Union()));
    }
    builder.Finish(user::CreateGetDescriptorsResponseDirect(builder, &pairs));
    // The builder owns its memory and dies on return, so the finished bytes are copied out.
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

struct Message {
    std::vector<uint8_t> bytes = ResponseBytes();
    // Members are initialised in declaration order, and this one reads bytes, so it has to stay
    // declared below it.
    ql::VerifiedBuffer<user::GetDescriptorsResponse> buffer =
        ql::VerifiedBuffer<user::GetDescriptorsResponse>::Open(bytes, "benchmark response");

    // The dereference relies on the vector being present: a FlatBuffers accessor returns null for
    // an absent field, but ResponseBytes writes this one.
    const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItemDescriptor>>& Entries() const {
        return *buffer->descriptors();
    }
    // The returned function holds a bare pointer to the entries, so it must not outlive this
    // message. The static in TheMessage meets that for the benchmarks.
    ql::DescriptorPrepopulation::Getter Getter() const {
        const auto* entries = buffer->descriptors();
        return [entries](std::size_t i) { return entries->Get(static_cast<flatbuffers::uoffset_t>(i)); };
    }
};

const Message& TheMessage() {
    // Built once, on the first call. Each benchmark calls this before its allocation scope and
    // loop, so encoding and verifying stay out of the figures.
    static const Message message;
    return message;
}

// Fills the manager through the same Prepopulate call that is measured later, so the timed passes
// meet entries stored by an earlier one.
std::shared_ptr<ql::DescriptorManager> FilledManager() {
    auto manager = ql::engine::ScriptableObject::CreateInstance<ql::DescriptorManager>();
    const Message& message = TheMessage();
    ql::DescriptorPrepopulation::Prepopulate(*manager, message.Entries().size(), message.Getter());
    return manager;
}

void BM_PrepopulateAllCachedAndFresh(benchmark::State& state) {
    const Message& message = TheMessage();
    const auto manager = FilledManager();
    const auto getter = message.Getter();
    // Opened after the manager is filled, so the allocations of that first fill aren't counted.
    const ql::bench::AllocationScope allocations;
    for (auto _ : state)
        ql::DescriptorPrepopulation::Prepopulate(*manager, message.Entries().size(), getter);
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(BM_PrepopulateAllCachedAndFresh)->Unit(benchmark::kMicrosecond);

// Together with std::equal_to<>, is_transparent lets find take a string_view directly, with no
// std::string built per probe. Stored keys convert to string_view, so equal text hashes alike.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

void BM_BaselineReadIdAndProbeMap(benchmark::State& state) {
    const Message& message = TheMessage();
    std::unordered_map<std::string, ql::DescriptorPtr, Hash, std::equal_to<>> held;
    // The mapped pointers stay empty because the loop only asks whether an id is present.
    for (const auto* entry : message.Entries())
        held.emplace(entry->descriptor_as_clothing_ClothingDescriptor()->id()->str(), ql::DescriptorPtr());
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto* entry : message.Entries()) {
            const auto* id = entry->descriptor_as_clothing_ClothingDescriptor()->id();
            // Each hit adds 1, so a pass ends at 5000. Handing the total to DoNotOptimize keeps
            // the lookups from being discarded.
            found += held.find(std::string_view(id->data(), id->size())) != held.end();
        }
        benchmark::DoNotOptimize(found);
    }
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(BM_BaselineReadIdAndProbeMap)->Unit(benchmark::kMicrosecond);

void BM_ColdFill(benchmark::State& state) {
    const Message& message = TheMessage();
    const auto getter = message.Getter();
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        // Created inside the loop so that each pass starts empty; the manager's own construction
        // is therefore part of the time.
        auto manager = ql::engine::ScriptableObject::CreateInstance<ql::DescriptorManager>();
        ql::DescriptorPrepopulation::Prepopulate(*manager, message.Entries().size(), getter);
        benchmark::DoNotOptimize(manager);
    }
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(BM_ColdFill)->Unit(benchmark::kMicrosecond);

void BM_BaselineColdFillBuildIntoMap(benchmark::State& state) {
    const Message& message = TheMessage();
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        // Starts empty each pass, so growing the table and destroying it are timed too.
        std::unordered_map<std::string, ql::DescriptorPtr, Hash, std::equal_to<>> held;
        for (const auto* entry : message.Entries()) {
            auto descriptor = ql::DescriptorUtils::Deserialize(entry);
            // The move is only a cast to a reference here, so Id() still reads a live descriptor
            // whichever argument is evaluated first.
            held.insert_or_assign(descriptor->Id(), std::move(descriptor));
        }
        benchmark::DoNotOptimize(held);
    }
    allocations.Report(state);
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(BM_BaselineColdFillBuildIntoMap)->Unit(benchmark::kMicrosecond);

}  // namespace
