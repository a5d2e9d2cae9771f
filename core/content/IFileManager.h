#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ql {

// The client's file access by virtual path: "cache:///…", "persistent:///…",
// "builtin:///…" (an entry of the built-in archive, read-only), "file:///…"
// and plain disk paths. Every operation may be called from any thread.
class IFileManager {
public:
    virtual ~IFileManager() = default;

    virtual std::vector<uint8_t> ReadAllBytes(const std::string& path) = 0;
    virtual std::vector<uint8_t> ReadBytes(const std::string& path, int readOffset, int count) = 0;
    virtual std::string ReadAllText(const std::string& path) = 0;
    // The caller owns the stream; destroying it closes the file.
    virtual std::unique_ptr<std::ostream> Create(const std::string& path) = 0;
    virtual std::unique_ptr<std::istream> OpenRead(const std::string& path) = 0;
    virtual bool DoesExist(const std::string& path) = 0;
    virtual void Delete(const std::string& path) = 0;
    virtual void Copy(const std::string& sourcePath, const std::string& destinationPath,
                      bool overrideDestination) = 0;
    virtual int64_t GetFileSize(const std::string& path) = 0;
    virtual void ClearCache() = 0;
    virtual std::string GetFullPath(const std::string& path) = 0;
    virtual std::vector<std::string> MatchFiles(const std::string& pattern) = 0;
};

}  // namespace ql
