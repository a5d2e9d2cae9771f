// The client's player: boots the headless engine and the client's services,
// steps frames until it is asked to quit (or for --frames N), then shuts
// everything down in reverse order.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <optional>
#include <stdexcept>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/build/BuildManifest.h"
#include "app/commands/AppCommandScheduler.h"
#include "app/constants/Constants.h"
#include "app/links/LinkIntakeChannel.h"
#include "app/links/UrlPreProcessor.h"
#include "app/palettes/AppearanceManager.h"
#include "app/signals/AppFocusForwarder.h"
#include "app/text/StringExtensions.h"
#include "base/DurableFile.h"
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
#include "core/modules/Module.h"
#include "core/modules/ModuleLoader.h"
#include "model/inventory/InventoryManager.h"
#include "model/indicators/UnseenIndicatorsManager.h"
#include "model/items/DescriptorManager.h"
#include "model/items/EmoteAsset.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "model/notifications/NotificationSettingsManager.h"
#include "model/notifications/PushNotificationManager.h"
#include "model/users/FeatureManager.h"
#include "model/users/PhoneNumbersManager.h"
#include "model/users/Pinning.h"
#include "model/users/Referrals.h"
#include "model/users/Translation.h"
#include "model/users/UserAccountStatus.h"
#include "model/users/UserManager.h"
#include "model/users/UserNameBadgeExtensions.h"
#include "model/worlds/WorldDirectoryManager.h"
#include "model/worlds/WorldReviewScheduler.h"
#include "core/undo/UndoManager.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "engine/Time.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"
#include "net/HttpManager.h"
#include "net/WebPages.h"
#include "platform/analytics/AnalyticsManager.h"
#include "social/events/BackpackManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "app/application/ApplicationIdentity.h"
#include "app/networking/LoginCredentials.h"
#include "app/signals/SessionBegin.h"
#include "core/Signal.h"
#include "app/signals/SessionConnectionLost.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"

namespace {

namespace fs = std::filesystem;

// Set by the stop signals; the frame loop ends at the next frame.
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) {
    // A second interrupt means the user will not wait for a clean stop.
    if (signal == SIGINT && g_stopSignal == SIGINT)
        ::_exit(128 + SIGINT);
    g_stopSignal = signal;
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns EINTR, so a stop request is
    // seen instead of being swallowed by an open or a read that never ends.
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // Output to a closed pipe (quillmar | head) fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
}

constexpr const char* kUsage =
    "usage: quillmar [--frames N] [--environments FILE] [--server URL] [--deep-link URL] [--screenshot FILE]\n";

void PrintHelp() {
    std::printf(
        "%s\n"
        "Runs the Quillmar client headless: boots the engine and the client's services and steps frames\n"
        "at 60 per second, printing what it does.\n"
        "\n"
        "Options:\n"
        "  --frames N            stop after N frames (--frames=N also works); without it the client runs\n"
        "                        until it is interrupted (Ctrl-C, SIGTERM or SIGHUP), saving on the way out\n"
        "  --environments FILE   read the server deployments from FILE instead of the shipped\n"
        "                        data/environments.json beside the executable\n"
        "  --server URL          sign in to the main server at URL (http://host:port or https://...)\n"
        "                        instead of a configured deployment: its HTTP endpoint is URL/api and its\n"
        "                        socket ws(s)://host:port/socket; the stored login of that server is used\n"
        "  --deep-link URL       open the app link URL once started (the first of several counts); when\n"
        "                        a client already runs, hand the link to it and exit\n"
        "  --screenshot FILE     when the run ends, draw the client's screen (a 390x844 phone screen at\n"
        "                        3 pixels per point, 1170x2532 pixels) and write it to FILE as a PNG\n"
        "  --help                show this text\n"
        "\n"
        "Folders:\n"
        "  settings and credentials   $XDG_DATA_HOME/quillmar, else ~/.local/share/quillmar\n"
        "  download cache             $XDG_CACHE_HOME/quillmar, else ~/.cache/quillmar\n"
        "  built-in content           StreamingAssets/ beside the executable\n"
        "  link hand-over channel     $XDG_RUNTIME_DIR/quillmar (none when XDG_RUNTIME_DIR is not set)\n"
        "Set XDG_DATA_HOME or XDG_CACHE_HOME to move them. One client runs on a data folder at a time.\n"
        "\n"
        "Exit status: 0 when done, 1 on an error, 2 on a wrong command line, 128 + the signal's number\n"
        "when stopped by a signal.\n",
        kUsage);
}

struct Arguments {
    long frames = -1;          // until stopped
    std::string environments;  // the shipped configuration when empty
    std::string screenshot;    // none when empty
    std::string server;        // a configured deployment when empty
    bool help = false;
    // The command line as given, for the link option's own reading.
    std::vector<std::string> all;
};

class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

long ParseFrames(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw UsageError("--frames: '" + text + "' is not a whole number of frames");
    errno = 0;
    const long frames = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        throw UsageError("--frames: '" + text + "' is too large");
    return frames;
}

Arguments Parse(int argc, char** argv) {
    Arguments args;
    args.all.assign(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == ql::UrlPreProcessor::DeepLinkOptionName) {
            // Its value is read by UrlPreProcessor; one in last place has none
            // and is ignored.
            if (i + 1 < argc) {
                if (std::strlen(argv[i + 1]) > ql::LinkIntakeChannel::MaxLinkBytes)
                    throw UsageError("--deep-link: the link is longer than 8 KiB");
                ++i;
            }
            continue;
        }
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        auto value = [&]() -> std::string {
            if (equals != std::string::npos)
                return argument.substr(equals + 1);
            if (i + 1 >= argc)
                throw UsageError(name + " needs a value");
            return argv[++i];
        };
        if (name == "--frames") {
            args.frames = ParseFrames(value());
        } else if (name == "--environments") {
            args.environments = value();
            if (args.environments.empty())
                throw UsageError("--environments needs a file name");
        } else if (name == "--server") {
            args.server = value();
            if (args.server.rfind("http://", 0) != 0 && args.server.rfind("https://", 0) != 0)
                throw UsageError("--server: '" + args.server + "' is not an http:// or https:// URL");
        } else if (name == "--screenshot") {
            args.screenshot = value();
            if (args.screenshot.empty())
                throw UsageError("--screenshot needs a file name");
        } else if (argument == "--help" || argument == "-h") {
            args.help = true;
        } else {
            throw UsageError("unknown option '" + argument + "'");
        }
    }
    return args;
}

// An error at start-up: one line naming the path and the reason, exit 1.
class StartupError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

fs::path ExecutableFolder() {
    std::error_code error;
    const auto executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : executable.parent_path();
}

// The remote environments shipped beside the executable.
fs::path ShippedEnvironments() {
    return ExecutableFolder() / "data" / "environments.json";
}

// The phone-number module with the country names shipped beside the
// executable; without them it still loads, and names are unknown.
std::shared_ptr<ql::PhoneNumbersManager> MakePhoneNumbersManager() {
    auto manager = ql::engine::ScriptableObject::CreateInstance<ql::PhoneNumbersManager>();
    const fs::path names = ExecutableFolder() / "data" / "LocaleData.json";
    try {
        manager->SetLocaleData(ql::LocaleData::Load(names.string()));
    } catch (const std::exception& e) {
        ql::Log::Error(std::string("Application: no country names: ") + e.what());
    }
    return manager;
}

// A folder of the XDG base directories: $VARIABLE/quillmar, else
// $HOME/fallback/quillmar; empty when neither is set to an absolute path
// (relative values are ignored, as the convention says).
fs::path UserFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/')
        return fs::path(value) / "quillmar";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / fallback / "quillmar";
    return {};
}

// Makes the folder (only the user may enter it) with its parents.
void MakePrivateFolder(const fs::path& folder, const char* what) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw StartupError(std::string("cannot create the ") + what + " " + folder.string() + ": " +
                           ql::base::DurableFile::Reason(errno));
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw StartupError(std::string("the ") + what + " " + folder.string() + " is not a folder");
    // Earlier versions made it readable by everyone; it is the user's alone.
    if ((info.st_mode & 077) != 0 && info.st_uid == ::getuid())
        ::chmod(folder.c_str(), 0700);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw StartupError(std::string("cannot write to the ") + what + " " + folder.string() + ": " +
                           ql::base::DurableFile::Reason(errno));
}

// One client per data folder: two would overwrite each other's settings.
// The lock is held by the open descriptor for the life of the process, so
// it goes with the process however it ends.
void LockDataFolder(const fs::path& folder) {
    const auto path = folder / "quillmar.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw StartupError("cannot open " + path.string() + ": " + ql::base::DurableFile::Reason(errno));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            throw StartupError("another client is running on " + folder.string());
        throw StartupError("cannot lock " + path.string() + ": " + ql::base::DurableFile::Reason(errno));
    }
}

// Picks the environment of this run before any module loads: a first start
// stores "Production" as the environment name, then the configured
// environment of the stored name (ignoring case) becomes current, the first
// configured one when none has that name, and its item host becomes the
// asset layer's content base. --server replaces the configured ones.
// The deployment of --server URL: its HTTP endpoint URL/api and its socket
// on the same host and port.
std::shared_ptr<ql::RemoteEnvironment> LoopbackEnvironment(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    const bool secure = url.rfind("https://", 0) == 0;
    const std::string authority = url.substr(secure ? 8 : 7);
    if (authority.empty() || authority.find('/') != std::string::npos)
        throw StartupError("--server: '" + url + "' must name only a host and port");
    ql::RemoteEnvironment::Fields fields;
    fields.HttpUrl = url + "/api";
    fields.WebSocketUrl = std::string(secure ? "wss://" : "ws://") + authority + "/socket?";
    return ql::RemoteEnvironment::Create("Loopback", std::move(fields));
}

void ChooseRemoteEnvironment(const std::string& configured, const std::string& server) {
    if (!server.empty()) {
        auto loopback = LoopbackEnvironment(server);
        ql::RemoteEnvironment::SetCurrent(loopback);
        ql::Log::Info("Application: remote environment " + loopback->Name());
        return;
    }
    const fs::path path = configured.empty() ? ShippedEnvironments() : fs::path(configured);
    std::vector<std::shared_ptr<ql::RemoteEnvironment>> environments;
    try {
        environments = ql::RemoteEnvironment::Load(path);
    } catch (const ql::base::Exception& e) {
        throw StartupError(e.what());
    }
    // Only a first start stores the default; a name stored since (the
    // developer menu's choice, the environment of the last session) stays.
    if (!ql::engine::PlayerPrefs::HasKey(ql::Settings::RemoteEnvironmentKey))
        ql::Settings::SetRemoteEnvironment("Production");
    auto current = ql::RemoteEnvironment::Select(environments, ql::Settings::RemoteEnvironment());
    if (!current)
        throw StartupError(path.string() + " configures no remote environment");
    ql::RemoteEnvironment::SetCurrent(current);
    ql::Asset::SetCdnUrl(current->ItemCdnUrl());
    ql::Log::Info("Application: remote environment " + current->Name());
}

// The engine's log, printed as the player's console: UTC time with
// milliseconds, the level, and one event per line (line breaks inside a
// message are escaped, so a message can never pose as another entry).
void PrintLog(ql::engine::LogType type, const std::string& message) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    std::string line;
    line.reserve(message.size() + 48);
    line += stamp;
    switch (type) {
        case ql::engine::LogType::Log:
            line += " INFO  ";
            break;
        case ql::engine::LogType::Warning:
            line += " WARN  ";
            break;
        default:
            line += " ERROR ";
            break;
    }
    for (char c : message) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    line += '\n';
    // Ordinary lines wait in standard output's buffer for the log's flush
    // at the end of the frame; the rest go to standard error, unbuffered,
    // after the log has flushed the lines before them.
    std::fputs(line.c_str(), type == ql::engine::LogType::Log ? stdout : stderr);
}

// Start-up work that shows the task layer running: a context on the main
// thread hands a job to the bounded queue and one to a worker context.
ql::base::Task<> StartAsync(ql::AsyncContext::Ptr ctx) {
    ql::Log::Info("Application.StartAsync: main-thread context " + std::to_string(ctx->Id()) +
                  " running at frame " + std::to_string(ql::engine::Time::FrameCount()));
    co_await ctx->Yield();
    int queuedOnWorker = 0;
    co_await ql::Async::RunQueuedAsync([&queuedOnWorker]() -> ql::base::Task<> {
        queuedOnWorker = ql::Async::IsMainThread() ? 0 : 1;
        co_return;
    });
    ql::Log::Info(std::string("Application.StartAsync: queued work ran ") +
                  (queuedOnWorker ? "on a worker thread" : "on the main thread"));
    auto worker = ql::Async::RunInThread(
        [](ql::AsyncContext::Ptr) -> ql::base::Task<> { co_await ql::base::Delay(10); });
    co_await ql::AsyncContext::Wait(worker);
    ql::Log::Info("Application.StartAsync: worker context " + std::to_string(worker->Id()) +
                  " finished; start-up done at frame " + std::to_string(ql::engine::Time::FrameCount()));
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
    }
    return "a signal";
}

// Links handed over by later starts of the client. They arrive on the
// channel's thread and are posted to the main thread, where they wait until
// the modules are loaded and the command-line link was processed; once the
// client stops, late ones are dropped.
struct LinkIntake {
    bool ready = false;
    bool closed = false;
    std::vector<std::string> waiting;

    void Deliver(std::string link) {
        if (closed)
            return;
        if (!ready) {
            waiting.push_back(std::move(link));
            return;
        }
        ql::UrlPreProcessor::OnDeepLinkActivated(link);
    }
    void Open() {
        ready = true;
        for (auto& link : std::exchange(waiting, {}))
            Deliver(std::move(link));
    }
};

// What the app shell asks of the session in this player: it signs in with
// the stored login of the current environment, or by device when there is
// none; when a session begins it writes the environment's name back (the
// per-environment keys follow it) and keeps the login, the token going to
// protected storage; after a loss it reconnects on the next frame.
class SessionShell {
public:
    void Start() {
        auto session = ql::Session::Instance();
        if (!session)
            return;
        ql::Signal<>::AddListener(_onBegin);
        ql::Signal<>::AddListener(_onLost);
        _listening = true;
        ql::LoginCredentials credentials;
        if (ql::Settings::HasValidLoginInfo()) {
            credentials = ql::LoginCredentials::Session(ql::Settings::LoginUserId().value_or(std::string()),
                                                        ql::Settings::LoginSessionToken().value_or(std::string()));
        } else {
            credentials.LoginType = ql::AnyLoginType::LoginDeviceId;
            credentials.AccessToken = ql::Settings::DeviceId().value_or(ql::ApplicationIdentity::VendorId());
        }
        session->Connect(std::move(credentials));
    }

    void Stop() {
        if (!_listening)
            return;
        ql::Signal<>::RemoveListener(_onBegin);
        ql::Signal<>::RemoveListener(_onLost);
        _listening = false;
    }

private:
    static void OnBegin(const ql::SessionBegin&) {
        auto session = ql::Session::Instance();
        if (!session)
            return;
        if (const auto environment = ql::RemoteEnvironment::Current())
            ql::Settings::SetRemoteEnvironment(environment->Name());
        ql::Settings::SetLoginUserId(session->UserId());
        ql::Settings::SetLoginSessionToken(session->SessionToken());
        ql::engine::PlayerPrefs::Save();
        LogSignedInUser();
    }

    // The user manager and the feature manager have read the metadata by
    // now. Only the handle goes to the log, never the account's e-mail
    // address or phone number.
    static void LogSignedInUser() {
        const auto users = ql::UserManager::Instance();
        if (!users || !users->HasLocalUser())
            return;
        const auto& status = users->GetRegistrationStatus();
        const char* account = !status                    ? "registration status unknown"
                              : status->HasRegistration() ? "registered account"
                                                          : "guest account";
        std::string line = "Application: signed in as " + users->LocalUser()->Handle() + " (" + account + ")";
        if (const auto features = ql::FeatureManager::Instance()) {
            std::string names;
            for (const auto feature : features->Features())
                names += (names.empty() ? "" : ", ") + std::string(fbs::user::EnumNameUserFeatureContent(feature));
            line += "; server features: " + (names.empty() ? std::string("none") : names);
        }
        ql::Log::Info(line);
    }

    static void OnLost(const ql::SessionConnectionLost&) {
        ql::Async::RunNextFrameOnMainThread([] {
            if (auto session = ql::Session::Instance())
                session->Reconnect();
        });
    }

    ql::SignalDelegate<ql::SessionBegin> _onBegin{&SessionShell::OnBegin};
    ql::SignalDelegate<ql::SessionConnectionLost> _onLost{&SessionShell::OnLost};
    bool _listening = false;
};

int Run(const Arguments& args) {
    // A later start with a link hands it to the client already running.
    const fs::path intakeFolder = ql::LinkIntakeChannel::DefaultFolder();
    if (const auto link = ql::UrlPreProcessor::CmdArgsDeepLink(args.all); link && !intakeFolder.empty()) {
        std::string reason;
        switch (ql::LinkIntakeChannel::HandOver(intakeFolder, *link, reason)) {
            case ql::LinkIntakeChannel::HandOverResult::Delivered:
                std::printf("quillmar: the link went to the client already running\n");
                return 0;
            case ql::LinkIntakeChannel::HandOverResult::Refused:
                throw StartupError("cannot hand the link over: " + reason);
            case ql::LinkIntakeChannel::HandOverResult::NoClient:
                break;
        }
    }

    const int sink = ql::engine::Debug::AddSink(PrintLog);
    struct SinkGuard {
        int sink;
        ~SinkGuard() { ql::engine::Debug::RemoveSink(sink); }
    } sinkGuard{sink};

    ql::engine::Engine::Options roots;
    roots.persistentDataPath = UserFolder("XDG_DATA_HOME", ".local/share");
    roots.temporaryCachePath = UserFolder("XDG_CACHE_HOME", ".cache");
    roots.streamingAssetsPath = ExecutableFolder() / "StreamingAssets";
    if (roots.persistentDataPath.empty()) {
        ql::Log::Warning(
            "Application: neither HOME nor XDG_DATA_HOME is set; settings, credentials and downloads will "
            "not "
            "persist after this run");
    } else {
        MakePrivateFolder(roots.persistentDataPath, "data folder");
        LockDataFolder(roots.persistentDataPath);
    }
    if (!roots.temporaryCachePath.empty())
        MakePrivateFolder(roots.temporaryCachePath, "cache folder");

    std::optional<ql::engine::Engine> engineHolder;
    try {
        engineHolder.emplace(roots);
    } catch (const std::exception& e) {
        throw StartupError(std::string("cannot start the engine: ") + e.what());
    }
    ql::Log::AttachToFrameLoop();
    struct LogFlushGuard {
        ~LogFlushGuard() { ql::Log::DetachFromFrameLoop(); }
    } logFlushGuard;
    ql::Log::SetLevel(ql::LogLevel::Info);
    auto& engine = *engineHolder;
    auto intake = std::make_shared<LinkIntake>();
    std::unique_ptr<ql::LinkIntakeChannel> channel;
    if (!intakeFolder.empty()) {
        std::string reason;
        std::weak_ptr<LinkIntake> weakIntake = intake;
        channel = ql::LinkIntakeChannel::Open(
            intakeFolder,
            [context = engine.MainContext(), weakIntake](std::string link) {
                context->Post([weakIntake, link = std::move(link)]() mutable {
                    if (const auto target = weakIntake.lock())
                        target->Deliver(std::move(link));
                });
            },
            reason);
        if (!channel)
            ql::Log::Warning("Application: links from later starts are not taken: " + reason);
    }
    ql::Log::Info("Application: data in " + ql::engine::Application::PersistentDataPath() + ", cache in " +
                  ql::engine::Application::TemporaryCachePath());
    ql::CrashManager::Load();
    ql::CrashManager::DisableCloudDiagnosticsOnMobile();
    ql::Async::Load();
    struct TaskLayerGuard {
        ~TaskLayerGuard() {
            ql::Async::Unload();
            ql::CrashManager::Unload();
        }
    } taskLayerGuard;
    ql::AsyncStats::Reset();
    ql::AssetStats::Reset();
    ql::DownloadStats::Reset();
    ql::Log::Info("Application: task layer loaded on the main thread (" +
                  std::to_string(ql::base::ThreadPool::ProcessorCount()) +
                  " processors, queued-work concurrency " + std::to_string(ql::Async::QueueConcurrency()) +
                  ")");

    ChooseRemoteEnvironment(args.environments, args.server);
    // Asset classes with loaders of their own, known to the asset manager
    // before anything asks for one.
    ql::EmoteAsset::Register();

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
             // The built-in tables before the descriptor manager, which
             // answers from them until a session begins, and both before the
             // session, whose beginning the manager must hear.
             ql::engine::ScriptableObject::CreateInstance<ql::RegistrationDescriptorManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::DescriptorManager>(),
             // The inventory makes its wallet over the descriptor cache and
             // counts collectibles through the backpack; it must be loaded
             // before the session's first metadata arrives.
             ql::engine::ScriptableObject::CreateInstance<ql::AnalyticsManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::BackpackManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::InventoryManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::HttpManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::Session>(),
             // The user services hear every session's metadata, which the
             // session raises only once they are listening.
             ql::engine::ScriptableObject::CreateInstance<ql::UserManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::FeatureManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::UserAccountStatusManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::TranslationManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::WebPageManager>(),
             MakePhoneNumbersManager(),
             // Each session begin resets the pinned lists and closes the
             // install's referral.
             ql::engine::ScriptableObject::CreateInstance<ql::PinningManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::ReferralsManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::UndoManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::AppCommandScheduler>(),
             // Queues its banner on the command scheduler.
             ql::engine::ScriptableObject::CreateInstance<ql::WorldReviewScheduler>(),
             ql::engine::ScriptableObject::CreateInstance<ql::WorldDirectoryManager>(),
             // The badges fetch at each session; the notification settings
             // load when asked; with no push provider configured, the push
             // manager schedules nothing.
             ql::engine::ScriptableObject::CreateInstance<ql::Indicators::UnseenIndicatorsManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::Notifications::NotificationSettingsManager>(),
             ql::engine::ScriptableObject::CreateInstance<ql::Notifications::PushNotificationManager>()});
    ql::Constants::Initialize();
    ql::Log::Info("Application: build " + ql::BuildManifest::BuildId().value_or("unknown"));
    // The root of the UI, whose classes follow the light or dark appearance,
    // on a panel the size of a phone's screen.
    ql::engine::PanelSettings panelSettings;
    panelSettings.scaleMode = ql::engine::PanelScaleMode::ConstantPixelSize;
    panelSettings.scale = 3;
    ql::engine::Panel panel(panelSettings);
    panel.SetScreenSize(1170, 2532);
    ql::engine::Screen::SetSize(1170, 2532);
    auto root = std::make_shared<ql::engine::VisualElement>("root");
    root->AddToClassList("panel");
    root->style().flexGrow = 1;
    panel.visualTree()->Add(root);
    ql::AppFocusForwarder::Install();
    ql::AppearanceManager::Load(root);
    ql::Log::Info("Application: appearance " + ql::AppearanceManager::RootUssClass());
    ql::StringExtensions::SetBadgeDecorations(ql::UserNameBadgeExtensions::Decorations());

    auto shell = std::make_shared<SessionShell>();
    auto start = ql::Async::Run(
        [modules, intake, shell, arguments = args.all](ql::AsyncContext::Ptr ctx) -> ql::base::Task<> {
            co_await StartAsync(ctx);
            ql::Log::Info("Application: loading modules");
            co_await modules->LoadModulesAsync(ctx);
            ql::Log::Info("Application: modules loaded");
            // Links come after the modules: the scheduler their commands wait in
            // is one of them.
            ql::UrlPreProcessor::ProcessStartupLinks(std::nullopt, arguments);
            intake->Open();
            shell->Start();
            if (const auto environment = ql::RemoteEnvironment::Current()) {
                std::shared_ptr<ql::IAssetManager> assets;
                std::shared_ptr<ql::IFileManager> files;
                if (ql::Module<>::TryGet(assets) && ql::Module<>::TryGet(files) &&
                    environment->ApplyContentFeatures(*assets, *files))
                    ql::Log::Info(
                        "Application: " + environment->Name() +
                        " is an art-tool environment; asset caching is off and the file cache was cleared");
            }
        });

    // Frames are paced at 60 per second, as a display would pace them,
    // so work on other threads gets its real time between frames.
    constexpr auto kFrame = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    long frame = 0;
    while (!g_stopSignal && !engine.IsQuitRequested() && (args.frames < 0 || frame < args.frames)) {
        engine.Step(1.0f / 60);
        ++frame;
        next += kFrame;
        std::this_thread::sleep_until(next);
    }
    const int stopSignal = g_stopSignal;
    ql::Log::Info("Application: stopping after " + std::to_string(ql::engine::Time::FrameCount()) +
                  " frames" + (stopSignal ? std::string(" on ") + SignalName(stopSignal) : std::string()) +
                  (start->IsCompleted() ? "" : " (start-up still running)"));
    ql::AsyncContext::Cancel(start);
    if (!args.screenshot.empty()) {
        panel.UpdateLayoutNow();
        if (panel.SaveAsPng(args.screenshot))
            ql::Log::Info("Application: screen written to " + args.screenshot);
        else
            ql::Log::Error("Application: the screen could not be written to " + args.screenshot);
    }
    ql::Log::Info("Application.Dispose");
    channel.reset();
    intake->closed = true;
    shell->Stop();
    modules->UnloadModules();
    ql::AppearanceManager::Unload();
    ql::AppFocusForwarder::Uninstall();
    return stopSignal ? 128 + stopSignal : 0;
}

// Whatever escapes, on any thread: one line and exit 1, never an abort.
[[noreturn]] void LastChance() {
    std::string what = "unknown error";
    if (auto error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    }
    // _exit skips the C library's flush: the log's buffered lines first.
    ql::Log::Flush();
    std::fprintf(stderr, "quillmar: fatal error: %s\n", what.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(LastChance);
    Arguments args;
    try {
        args = Parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "quillmar: %s\n%sTry 'quillmar --help' for more information.\n", e.what(),
                     kUsage);
        return 2;
    }
    if (args.help) {
        PrintHelp();
        return 0;
    }
    InstallSignalHandlers();
    try {
        return Run(args);
    } catch (const StartupError& e) {
        std::fprintf(stderr, "quillmar: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmar: unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quillmar: unexpected error\n");
    }
    return 1;
}
