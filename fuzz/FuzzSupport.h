#pragma once

#include <filesystem>
#include <memory>

namespace ql {
class FileManager;
}

namespace ql::fuzz {

// A headless engine whose cache, persistent and streaming roots are fresh
// folders of this process, with the task layer loaded and a file manager
// bound. Made once, on first use, and kept to the end of the process (the
// fuzzer exits without unwinding).
struct ContentRoots {
    std::filesystem::path cache;
    std::filesystem::path persistent;
    std::filesystem::path streaming;
    std::shared_ptr<FileManager> files;
};
ContentRoots& Content();

// Silences the client's log: the fuzzer runs millions of inputs, and every
// refused one writes a line.
void QuietLog();

}  // namespace ql::fuzz
