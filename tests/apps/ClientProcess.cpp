/*
 * Runs a program as a child process and lets a test wait for its end or for a text in its output.
 * The constructor prepares arguments, environment and output files, forks, and executes the
 * program in the child. After that, whichever method first sees the process end reaps it and
 * records that in _ended and _status, which the other methods rely on, because a process can be
 * reaped only once.
 */
#include "tests/apps/ClientProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ql::test {

namespace {

// Numbers the output files, so that processes started into the same folder do not truncate each
// other's output.
std::atomic<int> g_counter{0};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ClientProcess::ClientProcess(const std::filesystem::path& program, const std::filesystem::path& outputFolder,
                             Options options) {
    const int n = g_counter.fetch_add(1);
    _stdout = outputFolder / ("stdout-" + std::to_string(n) + ".txt");
    _stderr = outputFolder / ("stderr-" + std::to_string(n) + ".txt");

    std::vector<std::string> environment;
    // A variable the caller sets is left out here; otherwise it would appear twice in the
    // environment.
    for (const char* kept : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
        if (const char* value = std::getenv(kept); value && !options.environment.count(kept))
            environment.push_back(std::string(kept) + "=" + value);
    for (const auto& [name, value] : options.environment)
        environment.push_back(name + "=" + value);
    std::vector<std::string> arguments{program.string()};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (auto& text : texts)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    };
    // The arrays point into the strings of both vectors, which must not change before execve. They
    // are built before the fork because allocating memory in the child is not safe if the test has
    // other threads.
    auto argv = pointers(arguments);
    auto envp = pointers(environment);

    int closedPipe[2] = {-1, -1};
    if (options.closedStdout && ::pipe(closedPipe) != 0)
        throw std::runtime_error("pipe failed");
    const int out = ::open(_stdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    _pid = ::fork();
    // The child makes only plain system calls from here on. It exits with 125 if it can't change
    // user and 126 if the program can't be executed.
    if (_pid == 0) {
        ::dup2(options.closedStdout ? closedPipe[1] : out, 1);
        ::dup2(err, 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        if (options.closedStdout)
            ::close(closedPipe[0]);
        // Groups go first and the user last: once the user is changed, the process may no longer
        // change its groups.
        if (options.user) {
            ::setgroups(0, nullptr);
            if (::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)
                ::_exit(125);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    ::close(out);
    ::close(err);
    // The reading end must be closed here as well as in the child; while a reader remains, writing
    // to the pipe does not fail.
    if (options.closedStdout) {
        ::close(closedPipe[0]);
        ::close(closedPipe[1]);
    }
    if (_pid < 0)
        throw std::runtime_error("fork failed");
}

ClientProcess::~ClientProcess() {
    // Once reaped, the process number may belong to another process, so it must not be signalled
    // again.
    if (!_ended && _pid > 0) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
}

std::optional<int> ClientProcess::Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!_ended) {
        const pid_t done = ::waitpid(_pid, &_status, WNOHANG);
        if (done == _pid) {
            _ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, &_status, 0);
            // The kill is recorded too, so only this call returns nullopt; a later Wait reports
            // 128 + 9 = 137.
            _ended = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(_status))
        return WEXITSTATUS(_status);
    return 128 + WTERMSIG(_status);
}

void ClientProcess::Signal(int signal) const {
    ::kill(_pid, signal);
}

bool ClientProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Stdout().find(text) != std::string::npos)
            return true;
        if (!_ended && ::waitpid(_pid, &_status, WNOHANG) == _pid)
            _ended = true;
        // The text may have been written between the search above and the exit, so the file is
        // read once more.
        if (_ended)
            return Stdout().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ClientProcess::Stdout() const {
    return ReadAll(_stdout);
}
std::string ClientProcess::Stderr() const {
    return ReadAll(_stderr);
}

}  // namespace ql::test
