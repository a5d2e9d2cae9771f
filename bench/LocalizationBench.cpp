// Formatting localized texts against formatting the same texts with the C
// library: a text with two arguments and a plural text with its count
// against snprintf (grouping the count's digits as the culture does), a
// grouped number against snprintf and a grouping loop, and a date against
// localtime_r and strftime.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/Settings.h"
#include "app/globalization/CultureInfo.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "app/localization/Strings.h"
#include "base/Task.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"

namespace {

using namespace ql;

void LoadEnglish() {
    static engine::Engine* engine = [] {
        auto* running = new engine::Engine();
        LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
        Settings::SetLanguage("en");
        engine::ScriptableObject::CreateInstance<LocalizationManager>()->BindAsync(nullptr).Result();
        return running;
    }();
    benchmark::DoNotOptimize(engine);
}

void LocalizedFormatTwoArguments(benchmark::State& state) {
    LoadEnglish();
    for (auto _ : state) {
        std::string text = Strings::user_will_be_warned_for.Format("Ann", "spam");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(LocalizedFormatTwoArguments);

void SnprintfTwoArguments(benchmark::State& state) {
    for (auto _ : state) {
        char buffer[128];
        int length = std::snprintf(buffer, sizeof buffer, "%s will be warned for %s", "Ann", "spam");
        std::string text(buffer, static_cast<size_t>(length));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(SnprintfTwoArguments);

void LocalizedFormatPlural(benchmark::State& state) {
    LoadEnglish();
    double count = static_cast<double>(state.range(0));
    for (auto _ : state) {
        std::string text = Strings::num_minutes.FormatPlural(count);
        benchmark::DoNotOptimize(text);
    }
}
// 5 takes the short path for small whole counts; 1234 is grouped by the culture.
BENCHMARK(LocalizedFormatPlural)->Arg(5)->Arg(1234);

// Digits with a "," between groups of three, as en-US writes them: the
// least a grouped number can cost on top of printing its digits.
std::string GroupThousands(const char* digits, size_t length) {
    size_t start = digits[0] == '-' ? 1 : 0;
    size_t integer = start;
    while (integer < length && digits[integer] >= '0' && digits[integer] <= '9')
        ++integer;
    std::string out;
    out.reserve(length + (integer - start) / 3);
    out.append(digits, start);
    for (size_t i = start; i < integer; ++i) {
        if (i != start && (integer - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    out.append(digits + integer, length - integer);
    return out;
}

void SnprintfPlural(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        char digits[16];
        int length = std::snprintf(digits, sizeof digits, "%d", count);
        std::string text = GroupThousands(digits, static_cast<size_t>(length));
        text += count == 1 ? " minute" : " minutes";
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(SnprintfPlural)->Arg(5)->Arg(1234);

const std::shared_ptr<const CultureInfo>& EnglishUS() {
    static const auto culture = CultureInfo::GetCultureInfo("en-US");
    return culture;
}

// A whole count of 1,234 and an amount with two decimals.
void CultureFormatNumber(benchmark::State& state) {
    const auto& culture = EnglishUS();
    const bool decimals = state.range(0) != 0;
    for (auto _ : state) {
        std::string text = decimals ? culture->FormatNumber(-1234567.891, 2) : culture->FormatNumber(1234, 0);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(CultureFormatNumber)->Arg(0)->Arg(2);

void SnprintfGroupedNumber(benchmark::State& state) {
    const bool decimals = state.range(0) != 0;
    for (auto _ : state) {
        char digits[32];
        int length = decimals ? std::snprintf(digits, sizeof digits, "%.2f", -1234567.891)
                              : std::snprintf(digits, sizeof digits, "%d", 1234);
        std::string text = GroupThousands(digits, static_cast<size_t>(length));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(SnprintfGroupedNumber)->Arg(0)->Arg(2);

// A feed row's date: 2024-03-05 12:00 UTC in the device's zone, "dd MMM yyyy".
constexpr std::time_t kRowDate = 1709640000;

void CultureFormatDate(benchmark::State& state) {
    const auto& culture = EnglishUS();
    const auto time = std::chrono::system_clock::from_time_t(kRowDate);
    for (auto _ : state) {
        std::string text = culture->FormatDate(time, "dd MMM yyyy");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(CultureFormatDate);

std::string Strftime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, "%d %b %Y", &local);
    return std::string(buffer, length);
}

void StrftimeDate(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = Strftime(kRowDate);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(StrftimeDate);

// A step and its baseline alternated in every iteration so that both see
// the same load on a shared machine; the counter is the step's time over the
// baseline's.
template <class Step, class Baseline>
void Ratio(benchmark::State& state, const char* counter, Step step, Baseline baseline) {
    using Clock = std::chrono::steady_clock;
    Clock::duration measured{};
    Clock::duration base{};
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string a = baseline();
        const auto middle = Clock::now();
        std::string b = step();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        base += middle - start;
        measured += end - middle;
    }
    state.counters[counter] =
        std::chrono::duration<double>(measured).count() / std::chrono::duration<double>(base).count();
}

void DateOverStrftime(benchmark::State& state) {
    const auto& culture = EnglishUS();
    const auto time = std::chrono::system_clock::from_time_t(kRowDate);
    Ratio(
        state, "date_over_strftime", [&] { return culture->FormatDate(time, "dd MMM yyyy"); },
        [] { return Strftime(kRowDate); });
}
BENCHMARK(DateOverStrftime);

void NumberOverSnprintf(benchmark::State& state) {
    const auto& culture = EnglishUS();
    const bool decimals = state.range(0) != 0;
    Ratio(
        state, "number_over_snprintf",
        [&] { return decimals ? culture->FormatNumber(-1234567.891, 2) : culture->FormatNumber(1234, 0); },
        [&] {
            char digits[32];
            int length = decimals ? std::snprintf(digits, sizeof digits, "%.2f", -1234567.891)
                                  : std::snprintf(digits, sizeof digits, "%d", 1234);
            return GroupThousands(digits, static_cast<size_t>(length));
        });
}
BENCHMARK(NumberOverSnprintf)->Arg(0)->Arg(2);

}  // namespace
