// An LZMA "alone" body through the file manager, as a download is unpacked:
// from cache:///in.lzma into cache:///out.bin under a small cap. A refused
// body must leave no target and no temporary behind; an accepted one must
// fit the cap.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/Exceptions.h"
#include "core/content/LzmaTransformer.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kCap = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& roots = ql::fuzz::Content();
    std::error_code ignored;
    fs::remove(roots.cache / "out.bin", ignored);
    {
        std::ofstream in(roots.cache / "in.lzma", std::ios::binary | std::ios::trunc);
        in.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool accepted = true;
    try {
        ql::LzmaTransformer::Transform("cache:///in.lzma", "cache:///out.bin", kCap);
    } catch (const ql::base::Exception&) {
        accepted = false;
    }
    const bool exists = fs::exists(roots.cache / "out.bin");
    if (accepted != exists || (exists && fs::file_size(roots.cache / "out.bin") > kCap))
        __builtin_trap();
    for (const auto& entry : fs::directory_iterator(roots.cache))
        if (entry.path().filename() != "in.lzma" && entry.path().filename() != "out.bin")
            __builtin_trap();
    return 0;
}
