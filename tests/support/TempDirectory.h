/*
 * Gives a test a folder that lives as long as the object, with static helpers that write and read
 * whole files at whatever path they are given.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ql::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. Unique across parallel test processes.
class TempDirectory {
public:
    TempDirectory() {
        // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the
        // real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "ql-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TempDirectory() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    // With two owners, the first to go would delete the other's folder.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const noexcept { return _path; }
    std::string operator/(const std::string& relative) const { return (_path / relative).string(); }

    // Makes missing parent folders and replaces old contents.
    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path _path;
};

}  // namespace ql::test
