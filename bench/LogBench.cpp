// The client's log against the least the same work can cost: a call the
// level filters out against an inline comparison of an integer level, and a
// line written to standard output against fprintf of the same line to the
// same stream. Standard output points at /dev/null while a line benchmark
// runs, so both pay the same stream and none of a terminal's cost.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#include "bench/support/MallocCounter.h"
#include "core/Log.h"

namespace {

using ql::Log;
using ql::LogLevel;

constexpr std::string_view kLine = "Session.OnMessage: room event for 5f3a9c2e queued (sequence 1234)";

// Points standard output at /dev/null for the scope's life.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        _saved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(_saved, STDOUT_FILENO);
        ::close(_saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int _saved;
};

void FilteredOutCall(benchmark::State& state) {
    Log::SetLevel(LogLevel::Info);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        Log::Verbose(kLine);
    }
    allocations.Report(state);
}
BENCHMARK(FilteredOutCall);

// The level as a plain integer that the loop reads afresh every time.
std::atomic<int> g_level{3};

void InlineLevelComparison(benchmark::State& state) {
    for (auto _ : state) {
        if (g_level.load(std::memory_order_relaxed) >= 4) {
            std::fwrite(kLine.data(), 1, kLine.size(), stdout);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(InlineLevelComparison);

void EmittedLine(benchmark::State& state) {
    Log::SetLevel(LogLevel::Info);
    Log::SetShouldWriteToConsole(true);
    {
        const QuietStdout quiet;
        for (auto _ : state) {
            Log::Info(kLine);
        }
    }
    Log::SetShouldWriteToConsole(false);
}
BENCHMARK(EmittedLine);

void FprintfLine(benchmark::State& state) {
    const QuietStdout quiet;
    for (auto _ : state) {
        std::fprintf(stdout, "%.*s\n", static_cast<int>(kLine.size()), kLine.data());
    }
}
BENCHMARK(FprintfLine);

}  // namespace
