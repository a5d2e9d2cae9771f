// Arabic shaping of one long right-to-left line through the native entry
// point, against the reversal that searched the rest of the line for the next
// tag from every cluster (kept in tests/support as the reference). Both shape
// the same letters with ICU and reverse the same tokens; only the search for
// tag boundaries differs. Sizes are UTF-16 bytes of the line.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/MallocCounter.h"
#include "native/QuillmarNative.h"
#include "tests/support/RescanningShaper.h"

namespace {

// Arabic words with a tag at each end only, so no cluster finds a tag near
// it: the old search read to the end of the line every time.
std::u16string Line(int64_t bytes) {
    const std::u16string word = u"مرحبا بالعالم ";
    std::u16string line = u"<b>";
    while ((line.size() + word.size() + 4) * sizeof(char16_t) <= static_cast<size_t>(bytes)) {
        line += word;
    }
    line += u"</b>";
    return line;
}

void ShapeLinear(benchmark::State& state) {
    const std::u16string line = Line(state.range(0));
    ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ShapeArabicLength(line.c_str()));
    }
    allocations.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ShapeLinear)->Arg(1 << 10)->Arg(8 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);

void ShapeRescanningBaseline(benchmark::State& state) {
    const std::u16string line = Line(state.range(0));
    ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        auto shaped = ql::test::ShapeByRescanning(line);
        benchmark::DoNotOptimize(shaped);
    }
    allocations.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ShapeRescanningBaseline)->Arg(1 << 10)->Arg(8 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);

}  // namespace
