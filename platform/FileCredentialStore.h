#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ICredentialStore.h"

namespace ql {

// Credentials in one JSON file that only the user may read or write (mode
// 0600, in a folder of mode 0700 when the store makes it). Every change
// writes a temporary file of mode 0600 unique to the write beside it,
// flushes it and renames it over the old one, so a crash leaves the old or
// the new file, never a torn one. Each call holds an advisory lock
// ("<file>.lock") across its read-modify-write, so processes sharing the
// file never drop each other's tokens. A file that others may read is
// tightened to 0600 (never through a symbolic link); a file that is not a
// credential file is moved aside as "<file>.corrupt-<UTC time>" (logged by
// name, never by content) and the store starts empty; a file that may not be
// read throws IOException and is left untouched.
//
// Threading: thread-safe; the file is read on every call, so two stores on
// one path see each other's writes.
class FileCredentialStore final : public ICredentialStore {
public:
    explicit FileCredentialStore(std::filesystem::path path);

    std::optional<std::string> Read(const std::string& key) override;
    void Write(const std::string& key, const std::string& value) override;
    void Delete(const std::string& key) override;

    const std::filesystem::path& Path() const noexcept { return _path; }

private:
    std::filesystem::path _path;
    std::mutex _mutex;
};

}  // namespace ql
