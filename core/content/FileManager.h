#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/TaskFwd.h"
#include "core/content/FileProtocol.h"
#include "core/content/IFileManager.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace ql {

// The file module, registered under IFileManager. Virtual paths map as
// follows, the prefixes tested in this order:
//   cache:///x       the engine's temporary cache directory joined with x
//   builtin:///x     entry x of the built-in archive "cdn.qlassets"
//   file:///x        x unchanged (all three slashes belong to the prefix)
//   persistent:///x  the engine's persistent data directory joined with x
//   anything else    the text unchanged
// Callers build cache and persistent paths from server-provided keys, so a
// remainder there that is rooted or steps up with ".." is refused with
// ArgumentException; file:/// and plain paths stay as the caller chose them.
// Reads open regular files only: a directory, FIFO, device or socket fails
// with IOException. Beneath the cache and persistent roots no symbolic link
// is followed by reads, Create, Copy or Delete: a path through one fails with
// UnauthorizedAccessException (Delete ignores it, and removes a link that is
// the last component itself, never what it names).
//
// Threading: no lock and no per-call state; every operation may run on any
// thread. The two roots are set once by the load step (before that, cache and
// persistent paths fail). No file stays open between calls; each built-in
// read opens the archive afresh.
class FileManager final : public Module<FileManager>, public IModule, public IFileManager {
public:
    using Interfaces = ModuleInterfaces<IFileManager>;

    static constexpr const char* CacheProtocol = "cache:///";
    static constexpr const char* PersistentProtocol = "persistent:///";
    static constexpr const char* BuiltinProtocol = "builtin:///";
    static constexpr const char* DefaultProtocol = "file:///";
    static constexpr const char* BuiltInArchiveName = "cdn.qlassets";
    // The most ReadAllBytes (and ReadAllText) holds in memory; a larger file
    // is refused before anything is allocated.
    static constexpr int64_t MaxReadAllBytes = int64_t{1} << 30;

    std::vector<uint8_t> ReadAllBytes(const std::string& path) override;
    std::vector<uint8_t> ReadBytes(const std::string& path, int readOffset, int count) override;
    std::string ReadAllText(const std::string& path) override;
    std::unique_ptr<std::ostream> Create(const std::string& path) override;
    std::unique_ptr<std::istream> OpenRead(const std::string& path) override;
    bool DoesExist(const std::string& path) override;
    void Delete(const std::string& path) override;
    void Copy(const std::string& sourcePath, const std::string& destinationPath,
              bool overrideDestination) override;
    int64_t GetFileSize(const std::string& path) override;
    void ClearCache() override;
    std::string GetFullPath(const std::string& path) override;
    std::vector<std::string> MatchFiles(const std::string& pattern) override;

    static std::pair<FileProtocol, std::string> ParsePath(const std::string& path);

    // Copies the built-in archive to targetPath (three attempts, 100 ms
    // apart) through a temporary file, and returns targetPath. Runs inside
    // an asynchronous context.
    static base::Task<std::string> CopyBuiltInAsync(std::string sourcePath, std::string targetPath);

    std::vector<uint8_t> ReadBuiltinBytes(const std::string& entryName);

    // The disk path of the built-in archive in use, once the load step found it.
    std::optional<std::string> BuiltInPath() const;

    // The roots of cache:/// and persistent:///; empty until a load step ran.
    static std::string TempPath();
    static std::string PersistentPath();

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override {}

    mutable std::mutex _mutex;
    std::optional<std::string> _builtInPath;
};

}  // namespace ql
