// The client's player: boots the headless engine and the client's services,
// steps frames until it is asked to quit (or for --frames N), then shuts
// everything down in reverse order.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/CoreModule.h"
#include "app/build/BuildManifest.h"
#include "app/constants/Constants.h"
#include "app/palettes/AppearanceManager.h"
#include "app/signals/AppFocusForwarder.h"
#include "app/Settings.h"
#include "base/Exceptions.h"
#include "base/Tasks.h"
#include "base/ThreadPool.h"
#include "core/CrashManager.h"
#include "core/Log.h"
#include "core/async/Async.h"
#include "core/async/AsyncStats.h"
#include "core/async/AsyncTaskManager.h"
#include "core/content/Asset.h"
#include "core/content/AssetManager.h"
#include "core/content/AssetStats.h"
#include "core/content/DownloadManager.h"
#include "core/content/DownloadStats.h"
#include "core/content/FileManager.h"
#include "core/modules/ModuleLoader.h"
#include "core/undo/UndoManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "engine/Time.h"
#include "engine/ui/VisualElement.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"

namespace {

std::atomic<bool> g_quit{false};

void OnSignal(int) { g_quit = true; }

struct Arguments {
    long frames = -1;          // until quit
    std::string environments;  // the shipped configuration when empty
    bool ok = true;
};

Arguments Parse(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            args.frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || args.frames < 0) args.ok = false;
        } else if (std::strcmp(argv[i], "--environments") == 0 && i + 1 < argc) {
            args.environments = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            args.ok = false;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            args.ok = false;
        }
    }
    return args;
}

// The remote environments shipped beside the executable.
std::filesystem::path ShippedEnvironments() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto folder = error ? std::filesystem::current_path() : executable.parent_path();
    return folder / "data" / "environments.json";
}

// Where the settings and credentials of this user persist between runs:
// $XDG_DATA_HOME/quillmar, else ~/.local/share/quillmar; empty (a folder of
// this run only) when neither is known.
std::filesystem::path PersistentFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / "quillmar";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".local" / "share" / "quillmar";
    return {};
}

// Picks the environment of this run before any module loads: the start-up
// stores "Production" as the environment name, then the configured
// environment of the stored name (ignoring case) becomes current, the first
// configured one when none has that name, and its item host becomes the
// asset layer's content base.
bool ChooseRemoteEnvironment(const std::string& configured) {
    const std::filesystem::path path =
        configured.empty() ? ShippedEnvironments() : std::filesystem::path(configured);
    std::vector<std::shared_ptr<ql::RemoteEnvironment>> environments;
    try {
        environments = ql::RemoteEnvironment::Load(path);
    } catch (const ql::base::Exception& e) {
        ql::Log::Error(std::string("Application: no remote environments: ") + e.what());
        return false;
    }
    ql::Settings::SetRemoteEnvironment("Production");
    auto current = ql::RemoteEnvironment::Select(environments, ql::Settings::RemoteEnvironment());
    if (!current) {
        ql::Log::Error("Application: " + path.string() + " configures no remote environment");
        return false;
    }
    ql::RemoteEnvironment::SetCurrent(current);
    ql::Asset::SetCdnUrl(current->ItemCdnUrl());
    ql::Log::Info("Application: remote environment " + current->Name());
    return true;
}

// The engine's log, printed as the player's console.
void PrintLog(ql::engine::LogType type, const std::string& message) {
    std::FILE* out = type == ql::engine::LogType::Log ? stdout : stderr;
    if (type == ql::engine::LogType::Log)
        std::fprintf(out, "%s\n", message.c_str());
    else
        std::fprintf(out, "%s: %s\n", ql::engine::LogTypeName(type), message.c_str());
    std::fflush(out);
}

// Start-up work that shows the task layer running: a context on the main
// thread hands a job to the bounded queue and one to a worker context.
ql::base::Task<> StartAsync(ql::AsyncContext::Ptr ctx) {
    ql::Log::Info("Application.StartAsync: main-thread context " + std::to_string(ctx->Id()) + " running at frame " +
                  std::to_string(ql::engine::Time::FrameCount()));
    co_await ctx->Yield();
    int queuedOnWorker = 0;
    co_await ql::Async::RunQueuedAsync([&queuedOnWorker]() -> ql::base::Task<> {
        queuedOnWorker = ql::Async::IsMainThread() ? 0 : 1;
        co_return;
    });
    ql::Log::Info(std::string("Application.StartAsync: queued work ran ") +
                  (queuedOnWorker ? "on a worker thread" : "on the main thread"));
    auto worker = ql::Async::RunInThread([](ql::AsyncContext::Ptr) -> ql::base::Task<> {
        co_await ql::base::Delay(10);
    });
    co_await ql::AsyncContext::Wait(worker);
    ql::Log::Info("Application.StartAsync: worker context " + std::to_string(worker->Id()) + " finished; start-up done at frame " +
                  std::to_string(ql::engine::Time::FrameCount()));
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = Parse(argc, argv);
    if (!args.ok) {
        std::fprintf(stderr, "usage: quillmar [--frames N] [--environments FILE]\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    const int sink = ql::engine::Debug::AddSink(PrintLog);
    int exitCode = 0;
    {
        ql::engine::Engine::Options roots;
        roots.persistentDataPath = PersistentFolder();
        ql::engine::Engine engine(roots);
        ql::Log::SetLevel(ql::LogLevel::Info);
        ql::CrashManager::Load();
        ql::CrashManager::DisableCloudDiagnosticsOnMobile();
        ql::Async::Load();
        ql::AsyncStats::Reset();
        ql::AssetStats::Reset();
        ql::DownloadStats::Reset();
        ql::Log::Info("Application: task layer loaded on the main thread (" +
                      std::to_string(ql::base::ThreadPool::ProcessorCount()) + " processors, queued-work concurrency " +
                      std::to_string(ql::Async::QueueConcurrency()) + ")");

        if (!ChooseRemoteEnvironment(args.environments)) {
            ql::Async::Unload();
            ql::CrashManager::Unload();
            ql::engine::Debug::RemoveSink(sink);
            return 1;
        }

        // The services of the client, loaded one after another once the
        // start-up work is done and unloaded in reverse before the task
        // layer goes.
        // The core module and the settings come before everything that reads
        // them. The file manager comes before the download manager, which is
        // injected with it, and the asset manager downloads through both.
        auto modules = ql::ModuleLoader::CreateInstance(
            {}, {ql::engine::ScriptableObject::CreateInstance<ql::CoreModule>(),
                 ql::engine::ScriptableObject::CreateInstance<ql::Settings>(),
                 ql::engine::ScriptableObject::CreateInstance<ql::FileManager>(),
                 ql::engine::ScriptableObject::CreateInstance<ql::DownloadManager>(),
                 ql::engine::ScriptableObject::CreateInstance<ql::AssetManager>(),
                 ql::engine::ScriptableObject::CreateInstance<ql::HttpManager>(),
                 ql::engine::ScriptableObject::CreateInstance<ql::UndoManager>()});
        ql::Constants::Initialize();
        ql::Log::Info("Application: build " + ql::BuildManifest::BuildId().value_or("unknown"));
        // The root of the UI, whose classes follow the light or dark appearance.
        auto root = std::make_shared<ql::engine::VisualElement>("root");
        root->AddToClassList("panel");
        ql::AppFocusForwarder::Install();
        ql::AppearanceManager::Load(root);
        ql::Log::Info("Application: appearance " + ql::AppearanceManager::RootUssClass());

        auto start = ql::Async::Run([modules](ql::AsyncContext::Ptr ctx) -> ql::base::Task<> {
            co_await StartAsync(ctx);
            ql::Log::Info("Application: loading modules");
            co_await modules->LoadModulesAsync(ctx);
            ql::Log::Info("Application: modules loaded");
        });

        // Frames are paced at 60 per second, as a display would pace them,
        // so work on other threads gets its real time between frames.
        constexpr auto kFrame = std::chrono::microseconds(16667);
        auto next = std::chrono::steady_clock::now();
        long frame = 0;
        while (!g_quit && !engine.IsQuitRequested() && (args.frames < 0 || frame < args.frames)) {
            engine.Step(1.0f / 60);
            ++frame;
            next += kFrame;
            std::this_thread::sleep_until(next);
        }
        ql::Log::Info("Application: stopping after " + std::to_string(ql::engine::Time::FrameCount()) + " frames" +
                      (start->IsCompleted() ? "" : " (start-up still running)"));
        ql::AsyncContext::Cancel(start);
        ql::Log::Info("Application.Dispose");
        modules->UnloadModules();
        ql::AppearanceManager::Unload();
        ql::AppFocusForwarder::Uninstall();
        ql::Async::Unload();
        ql::CrashManager::Unload();
    }
    ql::engine::Debug::RemoveSink(sink);
    return exitCode;
}
