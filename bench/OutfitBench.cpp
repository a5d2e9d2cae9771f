// Outfits are compared whenever a character may have changed its look (room
// characters, picture caches): by their cached content id. The baseline
// compares the same two outfits piece by piece, as a value type would.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "model/items/Outfit.h"

namespace {

using ql::ClothingEntity;
using ql::ColorId;
using ql::Outfit;

std::vector<ClothingEntity> Pieces(int count) {
    std::vector<ClothingEntity> pieces;
    for (int i = 0; i < count; ++i)
        pieces.emplace_back("clothing-piece-number-" + std::to_string(i), ColorId(i % 7), i % 3 == 0);
    return pieces;
}

void BM_OutfitEqualByCachedId(benchmark::State& state) {
    const Outfit a(Pieces(static_cast<int>(state.range(0))), true);
    const Outfit b(Pieces(static_cast<int>(state.range(0))), true);
    a.Id();
    b.Id();
    const ql::bench::AllocationScope allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    allocations.Report(state);
}
BENCHMARK(BM_OutfitEqualByCachedId)->Arg(12)->Arg(40);

void BM_BaselineEqualPieceByPiece(benchmark::State& state) {
    const std::vector<ClothingEntity> a = Pieces(static_cast<int>(state.range(0)));
    const std::vector<ClothingEntity> b = Pieces(static_cast<int>(state.range(0)));
    const ql::bench::AllocationScope allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    allocations.Report(state);
}
BENCHMARK(BM_BaselineEqualPieceByPiece)->Arg(12)->Arg(40);

// The first read of the id: one hashing pass over the pieces.
void BM_OutfitIdFirstRead(benchmark::State& state) {
    const std::vector<ClothingEntity> pieces = Pieces(static_cast<int>(state.range(0)));
    Outfit outfit(pieces, true);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        // Toggling the flag twice drops the cached id without copying pieces.
        outfit.SetIncludeFallbacks(false);
        outfit.SetIncludeFallbacks(true);
        benchmark::DoNotOptimize(outfit.Id());
    }
    allocations.Report(state);
}
BENCHMARK(BM_OutfitIdFirstRead)->Arg(12)->Arg(40);

// The same bytes folded by a plain FNV-1a loop over the UTF-8 text: what
// one pass over the pieces costs at least.
void BM_BaselineFnvOverTheSameBytes(benchmark::State& state) {
    const std::vector<ClothingEntity> pieces = Pieces(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        uint64_t hash = 0xcbf29ce484222325ull;
        const auto step = [&hash](uint32_t value) { hash = (hash ^ value) * 0x100000001b3ull; };
        step(1);
        for (const ClothingEntity& piece : pieces) {
            for (const char c : *piece.DescriptorId())
                step(static_cast<uint8_t>(c));
            for (int i = 0; i < 4; ++i)
                step((static_cast<uint32_t>(piece.GetColorId().Raw) >> (8 * i)) & 0xFF);
            step(piece.IsAccountBound() ? 1 : 0);
        }
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(BM_BaselineFnvOverTheSameBytes)->Arg(12)->Arg(40);

}  // namespace
