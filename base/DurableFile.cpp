/*
 * Reads a capped regular file, replaces a file through a temporary and a rename, and clears up
 * what interrupted writes leave. Read reports failures in its result, while Write and MoveAside
 * throw IOException; all three word them through Reason. Write and RemoveStaleTemporaries share
 * one naming scheme, the target's name, a mark, the process id, a dash and a counter, so a name
 * alone tells whose write it was.
 */
#include "base/DurableFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/Exceptions.h"

namespace ql::base {

namespace {

namespace fs = std::filesystem;

// Keeps two threads writing the same path from choosing the same temporary name; only uniqueness
// matters, so relaxed order is enough.
std::atomic<unsigned> g_counter{0};

constexpr const char* kTemporaryMark = ".tmp-";

class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return _fd; }
    // Closes now, reporting the error close gives (written data can fail there).
    int Close() {
        const int fd = _fd;
        // Cleared before the close, so the destructor can't close the number again after another
        // thread has been given it for a different file.
        _fd = -1;
        return ::close(fd);
    }

private:
    int _fd;
};

// Flushes the folder's entries so that a rename or link in it survives a power loss. Errors are
// dropped, since the callers have already made their change by then.
void SyncFolder(const fs::path& folder) {
    const Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

std::string UtcStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

}  // namespace

std::string DurableFile::Reason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOENT:
            return "no such file or folder";
        case EISDIR:
            return "is a directory";
        case ENOTDIR:
            return "a part of the path is not a directory";
        case ENOSPC:
            return "no space left on the device";
        case EROFS:
            return "the file system is read-only";
        case ELOOP:
            return "too many levels of symbolic links";
        default: {
            std::string text = std::strerror(error);
            if (!text.empty())
                text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
            return text;
        }
    }
}

DurableFile::ReadResult DurableFile::Read(const fs::path& path, std::size_t maxBytes) {
    ReadResult result;
    // Non-blocking, so a FIFO at the path cannot hold the caller; the mode
    // is checked before anything is read.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        result.Status = error == ENOENT                       ? ReadStatus::Missing
                        : (error == EACCES || error == EPERM) ? ReadStatus::PermissionDenied
                                                              : ReadStatus::Failed;
        result.Error = Reason(error);
        return result;
    }
    struct stat info {};
    // Examines the open descriptor, not the path, so the checks hold for the very file that is
    // read even if the path is replaced meanwhile. A failure here keeps the default status,
    // Failed.
    if (::fstat(fd.Get(), &info) != 0) {
        result.Error = Reason(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.Status = ReadStatus::NotRegular;
        result.Error = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
        return result;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        result.Status = ReadStatus::TooLarge;
        result.Error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return result;
    }
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // With maxBytes 10000 and a 100-byte file, the buffer grows from 100 to 4096, the first read
    // returns 100, the buffer grows to 8192 and the next read returns 0, ending the loop. The
    // buffer stops at maxBytes + 1, so filling it means the file is over the cap.
    for (;;) {
        // The file may have grown since fstat: read one byte past the cap to see it.
        if (data.size() - done < 4096)
            data.resize(std::min(maxBytes + 1, std::max(data.size() * 2, done + 4096)));
        if (done == data.size())
            break;
        const ssize_t n = ::read(fd.Get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.Error = Reason(errno);
            return result;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) {
        result.Status = ReadStatus::TooLarge;
        result.Error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return result;
    }
    data.resize(done);
    result.Status = ReadStatus::Ok;
    result.Data = std::move(data);
    return result;
}

void DurableFile::Write(const fs::path& path, std::string_view data, mode_t mode) {
    // Placed beside the target because rename can't cross file systems. For a.json, the first
    // write of process 1234 uses a.json.tmp-1234-0.
    const fs::path temporary = path.string() + kTemporaryMark + std::to_string(::getpid()) + "-" +
                               std::to_string(g_counter.fetch_add(1, std::memory_order_relaxed));
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.Get() < 0)
        throw IOException("Could not create " + temporary.string() + ": " + Reason(errno));
    // The error is passed by value, so errno is read before unlink can change it.
    auto fail = [&temporary](const std::string& what, int error) {
        ::unlink(temporary.c_str());
        throw IOException("Could not " + what + " " + temporary.string() + ": " + Reason(error));
    };
    // The umask may have narrowed the mode; a wider one is never wanted.
    if (::fchmod(fd.Get(), mode) != 0)
        fail("set the mode of", errno);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each pass goes on from done.
    while (done < data.size()) {
        const ssize_t n = ::write(fd.Get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Must come before the rename, or a crash could leave the final name on data that never
    // reached the disk.
    if (::fsync(fd.Get()) != 0)
        fail("flush", errno);
    if (fd.Close() != 0)
        fail("close", errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw IOException("Could not replace " + path.string() + ": " + Reason(error));
    }
    SyncFolder(path.parent_path());
}

fs::path DurableFile::MoveAside(const fs::path& path) {
    const std::string base = path.string() + ".corrupt-" + UtcStamp();
    // Tries the plain name, then the suffixes -2 to -100, going on only while the name is taken;
    // another error throws at once.
    for (int attempt = 1;; ++attempt) {
        const fs::path target =
            attempt == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(attempt));
        // link + unlink never replaces an existing copy, as rename would.
        if (::link(path.c_str(), target.c_str()) == 0) {
            // Both names now refer to one file. If the old name can't be removed, the new one is,
            // so the file stays where it was.
            if (::unlink(path.c_str()) != 0) {
                const int error = errno;
                ::unlink(target.c_str());
                throw IOException("Could not move " + path.string() + " aside: " + Reason(error));
            }
            SyncFolder(path.parent_path());
            return target;
        }
        if (errno != EEXIST || attempt >= 100)
            throw IOException("Could not move " + path.string() + " aside: " + Reason(errno));
    }
}

// For "1234-0" the dash is at 4 and the pid is 1234. At most nine digits are accepted, so the
// number fits a 32-bit pid_t; a malformed name gives false and its file is kept. Signal 0 only
// tests that the process exists.
bool DurableFile::LeftByAGoneProcess(std::string_view name) {
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9)
        return false;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        pid = pid * 10 + (name[i] - '0');
    }
    // EPERM: it runs, as another user.
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno != EPERM;
}

void DurableFile::RemoveStaleTemporaries(const fs::path& path) {
    const std::string prefix = path.filename().string() + kTemporaryMark;
    std::error_code ec;
    fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec);
    // A folder that can't be listed ends the loop quietly, and a file that can't be removed is
    // passed over.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!LeftByAGoneProcess(std::string_view(name).substr(prefix.size())))
            continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace ql::base
