// Virtual paths under cache:/// and persistent:///, which callers build from
// server-provided keys. A path the file manager accepts must name a place
// inside its root as the operating system sees it (the name cut at its first
// NUL, "." and ".." resolved), and a read through it must never reach the
// file beside the roots, not even through the link planted in each root.
// The first byte picks the scheme; 2 and above take the text as it is.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/Exceptions.h"
#include "core/content/FileManager.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

const char kSecret[] = "beside the roots";

bool Inside(const fs::path& root, const fs::path& path) {
    const auto r = root.lexically_normal();
    const auto p = path.lexically_normal();
    auto ri = r.begin();
    auto pi = p.begin();
    for (; ri != r.end(); ++ri, ++pi) {
        if (ri->empty())
            continue;  // the trailing separator of a folder's name
        if (pi == p.end() || *ri != *pi)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto& roots = ql::fuzz::Content();
    const fs::path beside = roots.cache.parent_path();
    std::ofstream(beside / "secret", std::ios::binary) << kSecret;
    std::ofstream(roots.cache / "inside", std::ios::binary) << "inside";
    std::error_code ignored;
    fs::create_directory_symlink(beside, roots.cache / "up", ignored);
    fs::create_directory_symlink(beside, roots.persistent / "up", ignored);
    fs::create_symlink(beside / "secret", roots.cache / "secret-link", ignored);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string path;
    switch (data[0]) {
        case 0:
            path = ql::FileManager::CacheProtocol + rest;
            break;
        case 1:
            path = ql::FileManager::PersistentProtocol + rest;
            break;
        default:
            path = rest;
            break;
    }
    const auto& roots = ql::fuzz::Content();
    const bool cache = path.rfind(ql::FileManager::CacheProtocol, 0) == 0;
    const bool persistent = path.rfind(ql::FileManager::PersistentProtocol, 0) == 0;
    if (!cache && !persistent)
        return 0;  // file:/// and plain paths are the caller's own choice
    std::string disk;
    try {
        disk = ql::FileManager::ParsePath(path).second;
    } catch (const ql::base::ArgumentException&) {
        return 0;
    }
    const fs::path seen(disk.c_str());  // what open(2) is given
    if (!Inside(cache ? roots.cache : roots.persistent, seen))
        __builtin_trap();
    try {
        const auto bytes = roots.files->ReadAllBytes(path);
        if (std::string(bytes.begin(), bytes.end()) == kSecret)
            __builtin_trap();
    } catch (const ql::base::Exception&) {
    }
    try {
        (void)roots.files->DoesExist(path);
        (void)roots.files->GetFileSize(path);
    } catch (const ql::base::Exception&) {
    }
    return 0;
}
