#include "fuzz/FuzzSupport.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/Task.h"
#include "core/Log.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/content/FileManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"

namespace ql::fuzz {

namespace {

std::filesystem::path MakeFolder(const char* name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("ql-fuzz-") + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

ContentRoots* MakeContent() {
    QuietLog();
    auto* roots = new ContentRoots;
    // The cache and persistent roots sit inside one folder of their own, so
    // a path that escapes a root lands beside it, where the target looks.
    static const auto base = MakeFolder("roots");
    // libFuzzer ends a run with exit(); a crashed run leaves its folder for
    // the report.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    });
    roots->cache = base / "cache";
    roots->persistent = base / "persistent";
    roots->streaming = base / "streaming";
    for (const auto* folder : {&roots->cache, &roots->persistent, &roots->streaming})
        std::filesystem::create_directories(*folder);

    engine::Engine::Options options;
    options.temporaryCachePath = roots->cache;
    options.persistentDataPath = roots->persistent;
    options.streamingAssetsPath = roots->streaming;
    auto* engine = new engine::Engine(options);
    Async::Load();
    roots->files = engine::ScriptableObject::CreateInstance<FileManager>();
    base::Task<> bind;
    auto files = roots->files;
    auto ctx = Async::Run([files, &bind](AsyncContext::Ptr c) -> base::Task<> {
        bind = files->BindAsync(c);
        try {
            co_await bind;
        } catch (...) {
        }
    });
    engine->RunUntil([&] { return ctx->IsCompleted(); }, 100000, std::chrono::milliseconds(10000), 1.0f / 60,
                     std::chrono::milliseconds(1));
    if (!bind.IsCompletedSuccessfully()) {
        std::fprintf(stderr, "fuzz: the file manager did not load\n");
        std::abort();
    }
    return roots;
}

}  // namespace

ContentRoots& Content() {
    static ContentRoots* roots = MakeContent();
    return *roots;
}

void QuietLog() {
    static const bool quiet = [] {
        Log::SetLevel(LogLevel::None);
        Log::SetShouldWriteToConsole(false);
        // Exceptions go to the engine's log, which writes to standard error
        // until it has a sink.
        engine::Debug::AddSink([](engine::LogType, const std::string&) {});
        return true;
    }();
    (void)quiet;
}

}  // namespace ql::fuzz
