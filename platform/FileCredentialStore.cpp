#include "platform/FileCredentialStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "base/DurableFile.h"
#include "base/Exceptions.h"
#include "core/Log.h"

namespace ql {

namespace {

using base::DurableFile;

constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kFolderMode = S_IRWXU;
// A handful of tokens; anything near this size is not our file.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// An advisory lock held across one read-modify-write, so that processes
// sharing the file never drop each other's tokens. The lock lives in a file
// of its own because the credential file itself is replaced on every write.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path) {
        const auto lockPath = path.string() + ".lock";
        _fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (_fd < 0)
            throw base::IOException("Could not open " + lockPath + ": " + DurableFile::Reason(errno));
        while (::flock(_fd, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(_fd);
            throw base::IOException("Could not lock " + lockPath + ": " + DurableFile::Reason(error));
        }
    }
    ~FileLock() { ::close(_fd); }  // closing releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int _fd = -1;
};

void EnsureFolder(const std::filesystem::path& folder) {
    if (folder.empty())
        return;
    std::error_code ec;
    if (std::filesystem::exists(folder, ec))
        return;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw base::IOException("Could not create " + folder.string() + ": " +
                                DurableFile::Reason(ec.value()));
    ::chmod(folder.c_str(), kFolderMode);
}

// Narrows a credential file others may read to 0600, on the file itself:
// through a symbolic link it would change whatever the link points at.
void Restrict(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISLNK(info.st_mode)) {
        Log::Warning("FileCredentialStore: " + path.string() +
                     " is a symbolic link; its target's permissions are left as they are");
        return;
    }
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, kFileMode) != 0)
        Log::Warning("FileCredentialStore: could not restrict " + path.string() + ": " +
                     DurableFile::Reason(errno));
    if (fd >= 0)
        ::close(fd);
}

// The stored credentials. A file that is not a credential file is moved
// aside (its name logged, never its content) so that the next write cannot
// drop what it held; one that may not be read is left alone and reported.
nlohmann::json Load(const std::filesystem::path& path) {
    Restrict(path);
    const auto read = DurableFile::Read(path, kMaxFileBytes);
    using Status = DurableFile::ReadStatus;
    if (read.Status == Status::Missing)
        return nlohmann::json::object();
    if (read.Status == Status::Ok) {
        nlohmann::json document = nlohmann::json::parse(read.Data, nullptr, false);
        if (!document.is_discarded() && document.is_object())
            return document;
    } else if (read.Status != Status::TooLarge) {
        throw base::IOException("Could not read " + path.string() + ": " + read.Error);
    }
    const auto aside = DurableFile::MoveAside(path);
    Log::Error("FileCredentialStore: " + path.string() + " is not a credential file; it was kept as " +
               aside.string() + " and the store starts empty");
    return nlohmann::json::object();
}

void Store(const std::filesystem::path& path, const nlohmann::json& document) {
    EnsureFolder(path.parent_path());
    DurableFile::Write(path, document.dump(), kFileMode);
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path path) : _path(std::move(path)) {
    DurableFile::RemoveStaleTemporaries(_path);
}

std::optional<std::string> FileCredentialStore::Read(const std::string& key) {
    std::lock_guard lock(_mutex);
    if (!std::filesystem::exists(std::filesystem::symlink_status(_path)))
        return std::nullopt;
    const FileLock fileLock(_path);
    const nlohmann::json document = Load(_path);
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void FileCredentialStore::Write(const std::string& key, const std::string& value) {
    std::lock_guard lock(_mutex);
    EnsureFolder(_path.parent_path());
    const FileLock fileLock(_path);
    nlohmann::json document = Load(_path);
    document[key] = value;
    Store(_path, document);
}

void FileCredentialStore::Delete(const std::string& key) {
    std::lock_guard lock(_mutex);
    if (!std::filesystem::exists(std::filesystem::symlink_status(_path)))
        return;
    const FileLock fileLock(_path);
    nlohmann::json document = Load(_path);
    if (document.erase(key) == 0)
        return;
    Store(_path, document);
}

}  // namespace ql
