// A zip archive in memory through NativeZipArchive, reading the entry names
// the seeds use (the dictionary carries them too). An entry read as text
// must be the same bytes as the entry read as bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "core/content/NativeZipArchive.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ql::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"a.txt", "dir/b.bin", "c.json", "", "../a.txt", "dir/"};
    ql::NativeZipArchive archive(std::vector<uint8_t>(data, data + size));
    for (const char* name : kNames) {
        const auto bytes = archive.ReadAllBytes(name);
        const auto text = archive.ReadAllText(name);
        if (text && (!bytes || std::string(bytes->begin(), bytes->end()) != *text))
            __builtin_trap();
    }
    archive.Dispose();
    if (archive.ReadAllBytes("a.txt"))
        __builtin_trap();
    return 0;
}
