#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ql::test {

// A program started by a test, its output captured in files of a folder,
// with bounded waits: a hang fails the test instead of stalling CI.
class ClientProcess {
public:
    struct Options {
        std::vector<std::string> arguments;
        // Replaces the environment; PATH and the sanitizers' settings are kept.
        std::map<std::string, std::string> environment;
        // Runs the program as this user and group (needs root).
        std::optional<uid_t> user;
        // Standard output goes into a pipe whose reading end is closed.
        bool closedStdout = false;
    };

    ClientProcess(const std::filesystem::path& program, const std::filesystem::path& outputFolder,
                  Options options);
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // The exit code, or 128 + the signal's number; nullopt when the process
    // had not ended by the deadline (it is killed then).
    std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    void Signal(int signal) const;
    // Waits until standard output holds `text`; false at the deadline or
    // when the process ended without it.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60));

    std::string Stdout() const;
    std::string Stderr() const;
    pid_t Pid() const { return _pid; }

private:
    pid_t _pid = -1;
    bool _ended = false;
    int _status = 0;
    std::filesystem::path _stdout;
    std::filesystem::path _stderr;
};

}  // namespace ql::test
