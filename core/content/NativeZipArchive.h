#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipArchiveEntry;

namespace ql {

// Reads single entries of a zip archive on disk or in memory through the
// native library. Each read loads one entry, copies it out and frees it
// before returning, so no native entry outlives a call.
//
// Threading: one object is not safe for two threads at once (the loaded
// entry is shared state); separate objects are independent.
// Lifetime: after Dispose every read returns nothing.
class NativeZipArchive {
public:
    explicit NativeZipArchive(std::string path);
    explicit NativeZipArchive(std::vector<uint8_t> contents);
    ~NativeZipArchive();
    NativeZipArchive(const NativeZipArchive&) = delete;
    NativeZipArchive& operator=(const NativeZipArchive&) = delete;

    // The entry's bytes, or nothing when the archive or entry is missing or
    // damaged (a damaged copy is logged as a warning).
    std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& entryPath);
    // The entry as UTF-8 text, or nothing; invalid UTF-8 is logged and refused.
    std::optional<std::string> ReadAllText(const std::string& entryPath);

    void Dispose();

private:
    ZipArchiveEntry* LoadEntry(const std::string& entryPath);
    void DisposeEntry();

    std::optional<std::string> _path;
    std::optional<std::vector<uint8_t>> _contents;
    ZipArchiveEntry* _entry = nullptr;
};

}  // namespace ql
