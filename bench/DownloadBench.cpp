// Streaming a 50 MB LZMA body from a loopback host into the cache, hashed
// and unpacked by the download worker, against the same work done by the
// command-line tools: curl | tee <file> | md5sum, then xz -d.
//
// Read the counters, not the CPU column (that is one thread of this
// process): wall time is the Time column; user_ms, sys_ms and cpu_ms are the
// CPU of the whole work per iteration, every thread of this process
// (getrusage) plus, for the tools, the children it waited for (wait4). The
// host serves from a process of its own, so neither side is charged for it.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/async/Async.h"
#include "core/async/AsyncQueue.h"
#include "core/content/DownloadStats.h"
#include "core/content/DownloadWorker.h"
#include "core/content/FileManager.h"
#include "core/extensions/ByteArrayUtility.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "tests/support/ContentHost.h"
#include "tests/support/LzmaAlone.h"
#include "tests/support/TempDirectory.h"

extern char** environ;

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

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// User and system CPU seconds.
struct CpuTime {
    double user = 0;
    double sys = 0;

    void Add(const rusage& usage) {
        user += Seconds(usage.ru_utime);
        sys += Seconds(usage.ru_stime);
    }
};

CpuTime ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    CpuTime time;
    time.Add(usage);
    return time;
}

// The CPU of this process between construction and Stop, to which the
// children it waited for are added.
class CpuMeter {
public:
    CpuMeter() : _start(ProcessCpu()) {}

    void AddChild(const rusage& usage) { _children.Add(usage); }

    CpuTime Stop() const {
        const CpuTime now = ProcessCpu();
        return {now.user - _start.user + _children.user, now.sys - _start.sys + _children.sys};
    }

private:
    CpuTime _start;
    CpuTime _children;
};

void ReportCpu(benchmark::State& state, const CpuTime& total) {
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["user_ms"] = benchmark::Counter(total.user * 1e3, perIteration);
    state.counters["sys_ms"] = benchmark::Counter(total.sys * 1e3, perIteration);
    state.counters["cpu_ms"] = benchmark::Counter((total.user + total.sys) * 1e3, perIteration);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Serves the body from a forked process, so that its CPU is in neither
// side's figures. It ends when this process does: its end of the pipe
// closes, and the parent-death signal covers a crash.
class HostProcess {
public:
    explicit HostProcess(const std::string& body) {
        int toHost[2];
        int fromHost[2];
        if (pipe2(toHost, O_CLOEXEC) != 0 || pipe2(fromHost, O_CLOEXEC) != 0)
            std::abort();
        const pid_t pid = fork();
        if (pid < 0)
            std::abort();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(toHost[1]);
            close(fromHost[0]);
            {
                ql::test::ContentHost host(std::chrono::seconds(3600));
                ql::test::ContentHost::Response response;
                response.body = body;
                response.writeSize = 1 << 20;
                host.Route("/cdn/body.xz", response);
                const uint16_t port = host.Port();
                if (write(fromHost[1], &port, sizeof port) != sizeof port)
                    _exit(1);
                char ignored;
                while (read(toHost[0], &ignored, 1) > 0) {
                }
            }
            _exit(0);
        }
        close(toHost[0]);
        close(fromHost[1]);
        _keepAlive = toHost[1];
        uint16_t port = 0;
        if (read(fromHost[0], &port, sizeof port) != sizeof port)
            std::abort();
        close(fromHost[0]);
        _origin = "http://127.0.0.1:" + std::to_string(port);
    }

    const std::string& Origin() const { return _origin; }

private:
    int _keepAlive = -1;
    std::string _origin;
};

// The fixture lives until the process ends (the engine's threads may still
// be running at exit); its folder is a static of its own so that it is
// removed at exit rather than left behind in the temporary folder.
ql::test::TempDirectory& Root() {
    static ql::test::TempDirectory root;
    return root;
}

struct Fixture {
    ql::test::TempDirectory& root = Root();
    std::string packedMd5;
    // Forked before the engine starts any thread.
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<ql::engine::Engine> engine;
    std::shared_ptr<ql::FileManager> files;
    std::shared_ptr<Queue> queue;
    std::string url;

    Fixture() {
        const std::string packed = ql::test::LzmaAlone::Encode(MakePlain());
        packedMd5 = ql::ByteArrayUtility::ToMD5(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()));
        host = std::make_unique<HostProcess>(packed);
        url = host->Origin() + "/cdn/body.xz";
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
    CpuTime total;
    for (auto _ : state) {
        const CpuMeter meter;
        ql::DownloadWork work;
        work.Url = f.url;
        work.Path = "cache:///bench/body";
        work.HashProvider = [] { return std::string("0"); };
        // Started on the pool, where the transfer runs anyway, so the main
        // thread can block until it ends instead of stepping frames.
        auto finished = std::make_shared<std::promise<bool>>();
        std::future<bool> ok = finished->get_future();
        ql::Async::RunInThread([&f, &work, finished](ql::AsyncContext::Ptr) -> ql::base::Task<> {
            bool succeeded = true;
            try {
                co_await f.queue->EnqueueAsync(work);
            } catch (...) {
                succeeded = false;
            }
            finished->set_value(succeeded);
        });
        const bool failed = ok.wait_for(std::chrono::seconds(120)) != std::future_status::ready || !ok.get();
        // One frame for whatever the download posted to the main thread.
        f.engine->Step();
        if (failed || fs::file_size(f.files->GetFullPath("cache:///bench/body")) != kBodySize) {
            state.SkipWithError("download failed");
            break;
        }
        const CpuTime used = meter.Stop();
        total.user += used.user;
        total.sys += used.sys;
    }
    if (!state.error_occurred() &&
        ReadFile(f.files->GetFullPath("cache:///bench/body.xz.md5")) != f.packedMd5)
        state.SkipWithError("the worker's digest is not the body's");
    ReportCpu(state, total);
}
BENCHMARK(BM_DownloadWorkerMd5AndLzma)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// One command of a pipeline: stdin and stdout from the given descriptors,
// or stdout into a file. Every other descriptor this process has is
// close-on-exec, so a pipe's ends stay open only where they are meant to.
pid_t Spawn(const std::vector<std::string>& args, int in, int out, const std::string& outPath = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits for the child, adds its CPU to the meter; true when it exited 0.
bool Reap(pid_t pid, CpuMeter& meter) {
    if (pid < 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    meter.AddChild(usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_CurlTeeMd5sumThenXz(benchmark::State& state) {
    Fixture& f = Shared();
    const fs::path dir = f.root.Path() / "tools";
    fs::create_directories(dir);
    const std::string packed = (dir / "body.xz").string();
    const std::string digest = (dir / "body.xz.md5").string();
    const std::string body = (dir / "body").string();
    CpuTime total;
    for (auto _ : state) {
        CpuMeter meter;
        int fetched[2];
        int teed[2];
        if (pipe2(fetched, O_CLOEXEC) != 0 || pipe2(teed, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t curl = Spawn({"curl", "-s", "--fail", f.url}, -1, fetched[1]);
        const pid_t tee = Spawn({"tee", packed}, fetched[0], teed[1]);
        const pid_t md5sum = Spawn({"md5sum"}, teed[0], -1, digest);
        for (int fd : {fetched[0], fetched[1], teed[0], teed[1]})
            close(fd);
        // Every child is reaped, whichever failed.
        const bool fetchedOk = Reap(curl, meter);
        const bool teedOk = Reap(tee, meter);
        const bool hashedOk = Reap(md5sum, meter);
        const bool unpacked = fetchedOk && teedOk && hashedOk &&
                              Reap(Spawn({"xz", "-d", "--format=lzma", "-c", packed}, -1, -1, body), meter);
        fs::remove(packed);
        if (!unpacked || fs::file_size(body) != kBodySize) {
            state.SkipWithError("tools failed");
            break;
        }
        const CpuTime used = meter.Stop();
        total.user += used.user;
        total.sys += used.sys;
    }
    if (!state.error_occurred() && ReadFile(digest).substr(0, 32) != f.packedMd5)
        state.SkipWithError("md5sum's digest is not the body's");
    ReportCpu(state, total);
}
BENCHMARK(BM_CurlTeeMd5sumThenXz)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
