#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

// Writes real zip archives with libzip, for fixtures: each entry deflated
// unless stored is asked for.
class ZipWriter {
public:
    struct Entry {
        std::string name;
        std::string contents;
        bool stored = false;
    };

    static void WriteFile(const std::string& path, const std::vector<Entry>& entries);
    static std::vector<uint8_t> WriteBytes(const std::vector<Entry>& entries);
};

}  // namespace ql::test
