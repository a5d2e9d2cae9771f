#include "core/content/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "base/Exceptions.h"
#include "base/Tasks.h"
#include "core/Log.h"
#include "core/async/AsyncContext.h"
#include "core/content/NativeZipArchive.h"
#include "engine/Application.h"

namespace fs = std::filesystem;

namespace ql {

namespace {

std::mutex g_rootsMutex;
std::string g_tempPath;
std::string g_persistentPath;

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The path with its control characters shown as '?', fit for a message.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

// Joins a key-derived remainder onto one of the client's roots, refusing a
// remainder that would name a file outside that root. The system cuts a
// name at its first NUL, so "..\0" would pass a check of the whole text and
// name the root's parent: control characters are refused outright, and the
// checks below then see exactly the name that will be opened.
std::string JoinUnderRoot(const std::string& root, const std::string& rest, const std::string& path) {
    if (root.empty())
        throw base::ArgumentNullException("The file roots are not set: the file manager is not loaded.");
    for (const char c : rest)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw base::ArgumentException("Path holds a control character: " + Printable(path));
    const fs::path relative(rest);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        throw base::ArgumentException("Path leaves its root: " + path);
    for (const auto& part : relative) {
        if (part == "..")
            throw base::ArgumentException("Path leaves its root: " + path);
    }
    return (fs::path(root) / relative).string();
}

void EnsureDirectoryOf(const std::string& diskPath) {
    const fs::path parent = fs::path(diskPath).parent_path();
    if (parent.empty())
        return;
    std::error_code ec;
    if (!fs::exists(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec)
            throw base::IOException("Could not create directory '" + parent.string() + "': " + ec.message());
    }
}

// Owns a file descriptor until it is handed on.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : _fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(_fd, other._fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (_fd >= 0)
            ::close(_fd);
    }
    int Get() const noexcept { return _fd; }
    int Release() noexcept { return std::exchange(_fd, -1); }

private:
    int _fd;
};

// A stream over a descriptor it owns.
class DescriptorStream final : public std::iostream {
public:
    DescriptorStream(Descriptor fd, std::ios::openmode mode)
        : std::iostream(nullptr), _buffer(fd.Release(), mode | std::ios::binary) {
        rdbuf(&_buffer);
    }

private:
    __gnu_cxx::stdio_filebuf<char> _buffer;
};

[[noreturn]] void ThrowOpenFailure(int error, const std::string& diskPath) {
    if (error == ENOENT || error == ENOTDIR)
        throw base::FileNotFoundException("Could not find file '" + diskPath + "'.");
    if (error == EACCES || error == EPERM)
        throw base::UnauthorizedAccessException("Access to the path '" + diskPath + "' is denied.");
    throw base::IOException("Could not open file '" + diskPath + "': " + std::strerror(error) + ".");
}

// A descriptor opened without blocking (a FIFO with no writer would wait
// forever) checked to be a regular file: a directory, FIFO, device or
// socket is refused. Blocking I/O is restored for the caller.
Descriptor RequireRegularFile(Descriptor fd, const std::string& diskPath, struct stat& info) {
    if (::fstat(fd.Get(), &info) != 0)
        ThrowOpenFailure(errno, diskPath);
    if (!S_ISREG(info.st_mode))
        throw base::IOException("'" + diskPath + "' is not a regular file.");
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

[[noreturn]] void ThrowCreateFailure(int error, const std::string& diskPath) {
    if (error == EACCES || error == EPERM)
        throw base::UnauthorizedAccessException("Access to the path '" + diskPath + "' is denied.");
    throw base::IOException("Could not create file '" + diskPath + "': " + std::strerror(error) + ".");
}

// Where a virtual path lies on disk. Cache and persistent paths also carry
// their root and the checked remainder beneath it, so that they can be
// opened from the root down without following a link.
struct Location {
    FileProtocol protocol = FileProtocol::None;
    std::string disk;
    std::string root;  // empty for a path that is not confined to a root
    fs::path beneath;
};

// A symbolic link beneath a root could point anywhere, and whatever it
// points at is swapped under the client's feet, so none is followed there.
void RefuseLink(int directory, const std::string& name, const Location& where) {
    struct stat info {};
    if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        throw base::UnauthorizedAccessException("Access to the path '" + where.disk +
                                                "' is denied: it passes through a symbolic link.");
}

using OpenFailure = void (*)(int, const std::string&);

// The folder of a location beneath a root, opened from the root down, one
// component relative to the one before it with O_NOFOLLOW; `last` is the
// name left to open in it ("." for the root itself).
Descriptor OpenParent(const Location& where, bool createDirectories, OpenFailure fail, std::string& last) {
    Descriptor directory(::open(where.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() < 0)
        fail(errno, where.disk);
    std::vector<std::string> parts;
    for (const auto& part : where.beneath) {
        std::string name = part.string();
        if (!name.empty() && name != ".")
            parts.push_back(std::move(name));
    }
    if (parts.empty())
        parts.emplace_back(".");
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(directory.Get(), name, kDirectoryFlags);
        if (next < 0 && errno == ENOENT && createDirectories) {
            if (::mkdirat(directory.Get(), name, 0777) != 0 && errno != EEXIST) {
                const std::string reason = std::strerror(errno);
                throw base::IOException("Could not create the directories of '" + where.disk +
                                        "': " + reason + ".");
            }
            next = ::openat(directory.Get(), name, kDirectoryFlags);
        }
        if (next < 0) {
            const int error = errno;
            RefuseLink(directory.Get(), parts[i], where);
            fail(error, where.disk);
        }
        directory = Descriptor(next);
    }
    last = std::move(parts.back());
    return directory;
}

// Opens what the location names with flags (O_CLOEXEC is added). Beneath a
// root the folders are opened by OpenParent and the file itself with
// O_NOFOLLOW, so the file opened is the one the checked name says, whatever
// else changes on disk meanwhile. Other paths open as the system resolves
// them.
Descriptor OpenLocation(const Location& where, int flags, bool createDirectories, OpenFailure fail) {
    if (where.root.empty()) {
        if (createDirectories)
            EnsureDirectoryOf(where.disk);
        Descriptor fd(::open(where.disk.c_str(), flags | O_CLOEXEC, 0666));
        if (fd.Get() < 0)
            fail(errno, where.disk);
        return fd;
    }
    std::string last;
    const Descriptor directory = OpenParent(where, createDirectories, fail, last);
    Descriptor fd(::openat(directory.Get(), last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        const int error = errno;
        RefuseLink(directory.Get(), last, where);
        fail(error, where.disk);
    }
    return fd;
}

Descriptor OpenForReading(const Location& where, struct stat& info) {
    return RequireRegularFile(OpenLocation(where, O_RDONLY | O_NONBLOCK, false, ThrowOpenFailure), where.disk,
                              info);
}

[[noreturn]] void ThrowTooLarge(const std::string& diskPath) {
    throw base::IOException("File '" + diskPath + "' is larger than " +
                            std::to_string(FileManager::MaxReadAllBytes) + " bytes.");
}

// The whole file, sized by fstat and never beyond the cap; a file that grows
// while it is read is read to its end, still within the cap.
std::vector<uint8_t> ReadWholeFile(const Location& where) {
    const std::string& diskPath = where.disk;
    struct stat info {};
    const Descriptor fd = OpenForReading(where, info);
    if (info.st_size > FileManager::MaxReadAllBytes)
        ThrowTooLarge(diskPath);
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > static_cast<size_t>(FileManager::MaxReadAllBytes))
                ThrowTooLarge(diskPath);
            bytes.resize(std::min(filled + 65536, static_cast<size_t>(FileManager::MaxReadAllBytes) + 1));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string reason = std::strerror(errno);
            throw base::IOException("Could not read file '" + diskPath + "': " + reason + ".");
        }
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

// "*" matches any run of characters; everything else matches itself.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

std::string FileManager::TempPath() {
    std::lock_guard lock(g_rootsMutex);
    return g_tempPath;
}

std::string FileManager::PersistentPath() {
    std::lock_guard lock(g_rootsMutex);
    return g_persistentPath;
}

namespace {

Location Confined(const std::string& root, const std::string& path, std::string_view prefix) {
    Location where;
    const std::string rest = path.substr(prefix.size());
    where.disk = JoinUnderRoot(root, rest, path);
    where.root = root;
    where.beneath = fs::path(rest);
    return where;
}

Location Locate(const std::string& path) {
    if (StartsWith(path, FileManager::CacheProtocol))
        return Confined(FileManager::TempPath(), path, FileManager::CacheProtocol);
    if (StartsWith(path, FileManager::BuiltinProtocol))
        return {FileProtocol::Builtin, path.substr(std::string_view(FileManager::BuiltinProtocol).size())};
    if (StartsWith(path, FileManager::DefaultProtocol))
        return {FileProtocol::None, path.substr(std::string_view(FileManager::DefaultProtocol).size())};
    if (StartsWith(path, FileManager::PersistentProtocol))
        return Confined(FileManager::PersistentPath(), path, FileManager::PersistentProtocol);
    return {FileProtocol::None, path};
}

}  // namespace

std::pair<FileProtocol, std::string> FileManager::ParsePath(const std::string& path) {
    Location where = Locate(path);
    return {where.protocol, std::move(where.disk)};
}

std::optional<std::string> FileManager::BuiltInPath() const {
    std::lock_guard lock(_mutex);
    return _builtInPath;
}

std::vector<uint8_t> FileManager::ReadBuiltinBytes(const std::string& entryName) {
    const auto archivePath = BuiltInPath();
    if (!archivePath)
        throw base::ArgumentNullException("The built-in archive is not available.");
    NativeZipArchive archive(*archivePath);
    auto bytes = archive.ReadAllBytes(entryName);
    if (!bytes)
        throw base::FileNotFoundException(entryName);
    return std::move(*bytes);
}

std::vector<uint8_t> FileManager::ReadAllBytes(const std::string& path) {
    const Location where = Locate(path);
    if (where.protocol == FileProtocol::Builtin)
        return ReadBuiltinBytes(where.disk);
    return ReadWholeFile(where);
}

std::vector<uint8_t> FileManager::ReadBytes(const std::string& path, int readOffset, int count) {
    if (count < 0)
        throw base::ArgumentOutOfRangeException("count");
    if (readOffset < 0)
        throw base::ArgumentOutOfRangeException("readOffset");
    auto stream = OpenRead(path);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    stream->seekg(readOffset);
    std::streamsize read = 0;
    if (*stream && count > 0) {
        stream->read(reinterpret_cast<char*>(bytes.data()), count);
        read = stream->gcount();
    }
    if (read < count)
        throw base::InvalidDataException("Could not read " + std::to_string(count) + " from file at " + path +
                                         ", read " + std::to_string(read) + " instead.");
    return bytes;
}

std::string FileManager::ReadAllText(const std::string& path) {
    const auto bytes = ReadAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<std::ostream> FileManager::Create(const std::string& path) {
    const Location where = Locate(path);
    if (where.protocol == FileProtocol::Builtin)
        throw base::NotSupportedException("Cannot create builtin files");
    // Without blocking: opening a FIFO with no reader would wait for one.
    Descriptor fd = OpenLocation(where, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, true, ThrowCreateFailure);
    struct stat info {};
    return std::make_unique<DescriptorStream>(RequireRegularFile(std::move(fd), where.disk, info),
                                              std::ios::out);
}

std::unique_ptr<std::istream> FileManager::OpenRead(const std::string& path) {
    const Location where = Locate(path);
    if (where.protocol == FileProtocol::Builtin) {
        const auto bytes = ReadBuiltinBytes(where.disk);
        return std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()),
                                                    std::ios::binary);
    }
    struct stat info {};
    return std::make_unique<DescriptorStream>(OpenForReading(where, info), std::ios::in);
}

bool FileManager::DoesExist(const std::string& path) {
    auto [protocol, resolved] = ParsePath(path);
    if (protocol == FileProtocol::Builtin)
        return true;
    std::error_code ec;
    return fs::is_regular_file(resolved, ec);
}

void FileManager::Delete(const std::string& path) {
    const Location where = Locate(path);
    if (where.protocol == FileProtocol::Builtin)
        throw base::NotSupportedException("Cannot delete builtin files");
    if (where.root.empty()) {
        std::error_code ec;
        if (fs::is_regular_file(where.disk, ec))
            fs::remove(where.disk, ec);
        return;
    }
    // Beneath a root the name is removed from its own folder, reached
    // without links; a link there is removed itself, never what it names.
    try {
        std::string last;
        const Descriptor directory = OpenParent(where, false, ThrowOpenFailure, last);
        struct stat info {};
        if (::fstatat(directory.Get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
            ::unlinkat(directory.Get(), last.c_str(), 0);
    } catch (const base::Exception&) {
        // Every failure of a deletion is ignored.
    }
}

namespace {

[[noreturn]] void ThrowCopyTargetFailure(int error, const std::string& diskPath) {
    if (error == EEXIST)
        throw base::IOException("The file '" + diskPath + "' already exists.");
    ThrowCreateFailure(error, diskPath);
}

void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& diskPath) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string reason = std::strerror(errno);
            throw base::IOException("Could not write file '" + diskPath + "': " + reason + ".");
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

void FileManager::Copy(const std::string& sourcePath, const std::string& destinationPath,
                       bool overrideDestination) {
    const Location source = Locate(sourcePath);
    const Location destination = Locate(destinationPath);
    if (destination.protocol == FileProtocol::Builtin)
        throw base::NotSupportedException("Cannot create builtin files");
    std::optional<std::vector<uint8_t>> bytes;
    Descriptor input;
    struct stat sourceInfo {};
    if (source.protocol == FileProtocol::Builtin) {
        // A built-in source is an archive entry, never a disk file that
        // happens to carry the entry's name.
        if (const auto archivePath = BuiltInPath())
            bytes = NativeZipArchive(*archivePath).ReadAllBytes(source.disk);
        if (!bytes)
            throw base::FileNotFoundException("File at the source path has to exist");
    } else {
        try {
            input = OpenForReading(source, sourceInfo);
        } catch (const base::UnauthorizedAccessException&) {
            throw;
        } catch (const base::IOException&) {
            throw base::FileNotFoundException("File at the source path has to exist");
        }
    }
    // Not truncated on opening: the destination may be the source itself.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | (overrideDestination ? 0 : O_EXCL);
    struct stat targetInfo {};
    const Descriptor output = RequireRegularFile(
        OpenLocation(destination, flags, true, ThrowCopyTargetFailure), destination.disk, targetInfo);
    if (!bytes && targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino)
        throw base::IOException("Could not copy '" + sourcePath + "' to '" + destination.disk +
                                "': they are the same file.");
    if (::ftruncate(output.Get(), 0) != 0) {
        const std::string reason = std::strerror(errno);
        throw base::IOException("Could not write file '" + destination.disk + "': " + reason + ".");
    }
    if (bytes) {
        WriteAll(output.Get(), bytes->data(), bytes->size(), destination.disk);
        return;
    }
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(input.Get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string reason = std::strerror(errno);
            throw base::IOException("Could not read file '" + source.disk + "': " + reason + ".");
        }
        if (n == 0)
            break;
        WriteAll(output.Get(), buffer.data(), static_cast<size_t>(n), destination.disk);
    }
}

int64_t FileManager::GetFileSize(const std::string& path) {
    if (path.empty())
        return 0;
    auto [protocol, resolved] = ParsePath(path);
    if (protocol == FileProtocol::Builtin)
        throw base::NotSupportedException();
    std::error_code ec;
    const auto size = fs::file_size(resolved, ec);
    if (ec) {
        // The throwing exists() would leave the exception tree for a name
        // the system refuses (too long, a loop of links).
        std::error_code missing;
        if (!fs::exists(resolved, missing) && !missing)
            throw base::FileNotFoundException("Could not find file '" + resolved + "'.");
        throw base::IOException("Could not read the size of '" + resolved + "': " + ec.message());
    }
    return static_cast<int64_t>(size);
}

void FileManager::ClearCache() {
    const std::string root = TempPath();
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec))
        return;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        std::error_code inner;
        if (entry.is_directory(inner))
            fs::remove_all(entry.path(), inner);
    }
}

std::string FileManager::GetFullPath(const std::string& path) {
    return ParsePath(path).second;
}

std::vector<std::string> FileManager::MatchFiles(const std::string& pattern) {
    const fs::path full(ParsePath(pattern).second);
    const fs::path directory = full.parent_path();
    const std::string name = full.filename().string();
    std::vector<std::string> matches;
    std::error_code ec;
    if (!fs::is_directory(directory, ec))
        return matches;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        std::error_code inner;
        if (entry.is_regular_file(inner) && WildcardMatch(name, entry.path().filename().string()))
            matches.push_back(entry.path().string());
    }
    return matches;
}

base::Task<std::string> FileManager::CopyBuiltInAsync(std::string sourcePath, std::string targetPath) {
    Log::Info("FileManager.CopyBuiltInAsync: " + sourcePath + " -> " + targetPath);
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string error;
        std::error_code ec;
        const std::string partial = targetPath + ".part";
        try {
            EnsureDirectoryOf(targetPath);
            fs::copy_file(sourcePath, partial, fs::copy_options::overwrite_existing, ec);
            if (!ec)
                fs::rename(partial, targetPath, ec);
            if (ec)
                error = ec.message();
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty())
            co_return targetPath;
        fs::remove(partial, ec);
        Log::Error("FileManager.CopyBuiltInAsync: " + error);
        if (auto ctx = AsyncContext::Current())
            co_await ctx->Delay(100);
        else
            co_await base::Delay(100);
    }
    throw base::FileNotFoundException("FileManager.CopyBuiltInAsync: Failed to copy built-in assets");
}

base::Task<> FileManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    {
        std::lock_guard lock(g_rootsMutex);
        g_tempPath = engine::Application::TemporaryCachePath();
        g_persistentPath = engine::Application::PersistentDataPath();
    }
    std::exception_ptr failure;
    try {
        std::string builtIn =
            (fs::path(engine::Application::StreamingAssetsPath()) / BuiltInArchiveName).string();
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(builtIn, ec))) {
            // Streaming assets are a plain folder here, not a package the
            // copy could read from: nothing there means no archive ships.
            Log::Warning("FileManager.BuiltIn: no built-in content archive at " + builtIn +
                         "; builtin:/// paths will not resolve");
            co_return;
        }
        if (!fs::is_regular_file(builtIn, ec))
            builtIn = co_await CopyBuiltInAsync(builtIn,
                                                (fs::path(PersistentPath()) / "cdn/cdn.qlassets").string());
        Log::Info("FileManager.BuiltIn: " + builtIn);
        std::lock_guard lock(_mutex);
        _builtInPath = builtIn;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::string type = base::ExceptionTypeName(failure);
        if (const auto colon = type.rfind("::"); colon != std::string::npos)
            type = type.substr(colon + 2);
        Log::Error("FileManager.BuiltIn: Failed to load built-in assets: " + type + ":\n" +
                   base::ExceptionMessage(failure));
        std::rethrow_exception(failure);
    }
}

}  // namespace ql
