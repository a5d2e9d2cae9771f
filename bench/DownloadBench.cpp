// Streaming a 50 MB LZMA body from a loopback host into the cache, hashed
// and unpacked by the download worker, against the same work done by the
// command-line tools one after another: curl -o, md5sum, xz -d.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "core/async/Async.h"
#include "core/async/AsyncQueue.h"
#include "core/content/DownloadStats.h"
#include "core/content/DownloadWorker.h"
#include "core/content/FileManager.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "tests/support/ContentHost.h"
#include "tests/support/LzmaAlone.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Queue = ql::AsyncQueue<ql::DownloadWorker, ql::DownloadWork>;

constexpr size_t kBodySize = 50u * 1024 * 1024;

// Words drawn at random: compresses about as well as text content does.
std::string MakePlain() {
    static const char* words[] = {"room",   "avatar", "quill", "marsh",  "shirt", "lamp",
                                  "garden", "sofa",   "hat",   "window", "tile",  "crew",
                                  "party",  "music",  "glow",  "stone",  "river", "cloud"};
    std::mt19937 random(42);
    std::string plain;
    plain.reserve(kBodySize + 16);
    while (plain.size() < kBodySize) {
        plain += words[random() % 18];
        plain += static_cast<char>(" \n,."[random() % 4]);
        plain += static_cast<char>('0' + random() % 10);
    }
    plain.resize(kBodySize);
    return plain;
}

struct Fixture {
    ql::test::TempDirectory root;
    std::unique_ptr<ql::engine::Engine> engine;
    std::shared_ptr<ql::FileManager> files;
    std::unique_ptr<ql::test::ContentHost> host;
    std::shared_ptr<Queue> queue;
    std::string url;

    Fixture() {
        const std::string packed = ql::test::LzmaAlone::Encode(MakePlain());
        ql::engine::Engine::Options options;
        options.temporaryCachePath = root.Path() / "cache";
        options.persistentDataPath = root.Path() / "persistent";
        options.streamingAssetsPath = root.Path() / "streaming";
        fs::create_directories(options.streamingAssetsPath);
        std::ofstream(options.streamingAssetsPath / "cdn.qlassets") << "";
        engine = std::make_unique<ql::engine::Engine>(options);
        ql::Async::Load();
        files = ql::engine::ScriptableObject::CreateInstance<ql::FileManager>();
        auto bind = ql::Async::Run(
            [this](ql::AsyncContext::Ptr ctx) -> ql::base::Task<> { co_await files->BindAsync(ctx); });
        engine->RunUntil([&] { return bind->IsCompleted(); }, 100000, std::chrono::seconds(10), 1.0f / 60,
                         std::chrono::milliseconds(1));
        host = std::make_unique<ql::test::ContentHost>(std::chrono::seconds(3600));
        ql::test::ContentHost::Response response;
        response.body = packed;
        response.writeSize = 1 << 20;
        host->Route("/cdn/body.xz", response);
        url = host->Origin() + "/cdn/body.xz";
        auto state = std::make_shared<ql::DownloadWorkerState>();
        state->MinRequestTime = 0;
        ql::DownloadWorker::StateScope scope(state);
        queue =
            std::make_shared<Queue>(1, &ql::DownloadStats::QueueWaitCount, &ql::DownloadStats::QueueRunCount);
    }
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_DownloadWorkerMd5AndLzma(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        ql::DownloadWork work;
        work.Url = f.url;
        work.Path = "cache:///bench/body";
        work.HashProvider = [] { return std::string("0"); };
        bool failed = false;
        auto ctx = ql::Async::Run([&](ql::AsyncContext::Ptr) -> ql::base::Task<> {
            try {
                co_await f.queue->EnqueueAsync(work);
            } catch (...) {
                failed = true;
            }
        });
        f.engine->RunUntil([&] { return ctx->IsCompleted(); }, 10000000, std::chrono::seconds(120),
                           1.0f / 60);
        if (failed || fs::file_size(f.files->GetFullPath("cache:///bench/body")) != kBodySize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_DownloadWorkerMd5AndLzma)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CurlMd5sumXz(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string dir = (f.root.Path() / "tools").string();
    fs::create_directories(dir);
    const std::string command = "curl -s -o " + dir + "/body.xz " + f.url + " && md5sum " + dir +
                                "/body.xz > " + dir + "/body.xz.md5 && xz -d --format=lzma -c " + dir +
                                "/body.xz > " + dir + "/body && rm " + dir + "/body.xz";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tools failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlMd5sumXz)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
