#include "platform/FileCredentialStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"
#include "core/Log.h"

namespace ql {

namespace {

constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kFolderMode = S_IRWXU;

nlohmann::json Load(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return nlohmann::json::object();
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(path.c_str(), kFileMode) != 0)
        Log::Warning("FileCredentialStore: could not restrict " + path.string() + ": " +
                     std::strerror(errno));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        // The content is secret: only the fact is logged.
        Log::Error("FileCredentialStore: " + path.string() +
                   " is not a credential file; reading it as empty");
        return nlohmann::json::object();
    }
    return document;
}

void WriteAll(int fd, const std::string& data, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw base::IOException("Could not write " + path.string() + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

void Store(const std::filesystem::path& path, const nlohmann::json& document) {
    const auto folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), kFolderMode);
    }
    const auto temporary = std::filesystem::path(path.string() + ".tmp");
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0)
        throw base::IOException("Could not create " + temporary.string() + ": " + std::strerror(errno));
    try {
        // An older temporary file may have kept a wider mode.
        if (::fchmod(fd, kFileMode) != 0)
            throw base::IOException("Could not restrict " + temporary.string() + ": " + std::strerror(errno));
        WriteAll(fd, document.dump(), temporary);
        if (::fsync(fd) != 0)
            throw base::IOException("Could not flush " + temporary.string() + ": " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw base::IOException("Could not replace " + path.string() + ": " + std::strerror(error));
    }
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path path) : _path(std::move(path)) {}

std::optional<std::string> FileCredentialStore::Read(const std::string& key) {
    std::lock_guard lock(_mutex);
    const nlohmann::json document = Load(_path);
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void FileCredentialStore::Write(const std::string& key, const std::string& value) {
    std::lock_guard lock(_mutex);
    nlohmann::json document = Load(_path);
    document[key] = value;
    Store(_path, document);
}

void FileCredentialStore::Delete(const std::string& key) {
    std::lock_guard lock(_mutex);
    nlohmann::json document = Load(_path);
    if (document.erase(key) == 0)
        return;
    Store(_path, document);
}

}  // namespace ql
