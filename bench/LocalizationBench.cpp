// Formatting localized texts against formatting the same texts with
// snprintf: a text with two arguments, and a plural text with its count.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/Settings.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "app/localization/Strings.h"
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

void SnprintfPlural(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        char buffer[64];
        int length = std::snprintf(buffer, sizeof buffer, count == 1 ? "%d minute" : "%d minutes", count);
        std::string text(buffer, static_cast<size_t>(length));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(SnprintfPlural)->Arg(5)->Arg(1234);

}  // namespace
