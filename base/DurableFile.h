#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ql::base {

// Reading and writing the small files a client keeps for its user (settings,
// credentials, configuration) so that none is ever lost or half-written:
// reads are capped and refuse anything that is not a regular file (a FIFO
// would block, /dev/zero never ends), writes go to a temporary name unique
// to the process and the call, are flushed, renamed over the old file and
// the folder is flushed too, and a file that cannot be understood is moved
// aside rather than overwritten.
//
// Threading: every function is safe to call from any thread; callers
// serialise writes to one path themselves (in-process lock, flock across
// processes) when they read, modify and write.
class DurableFile {
public:
    enum class ReadStatus {
        Ok,
        Missing,           // no such file
        PermissionDenied,  // exists but may not be opened
        NotRegular,        // a folder, FIFO, device or socket
        TooLarge,          // more than the cap
        Failed,            // any other error; Error() says which
    };

    struct ReadResult {
        ReadStatus Status = ReadStatus::Failed;
        std::string Data;
        // For a status other than Ok: a short reason in plain words, never
        // any of the file's content ("permission denied", "is a directory").
        std::string Error;
    };

    // Reads the whole file at `path` when it is a regular file of at most
    // `maxBytes` bytes. Follows a symbolic link to read its target.
    static ReadResult Read(const std::filesystem::path& path, std::size_t maxBytes);

    // Replaces the file at `path` with `data` (mode `mode`, applied to the new
    // file only, never through a link): a temporary file beside it, fsync,
    // rename, fsync of the folder. Throws IOException naming the path and
    // the reason; the old file is untouched then.
    static void Write(const std::filesystem::path& path, std::string_view data, mode_t mode);

    // Renames `path` to "<path>.corrupt-<UTC time>" (a counter is added when
    // that name is taken) and returns the new path. Throws IOException.
    static std::filesystem::path MoveAside(const std::filesystem::path& path);

    // Removes the temporary files that writes of `path` by processes no
    // longer running left behind (a write interrupted by a kill or a crash).
    static void RemoveStaleTemporaries(const std::filesystem::path& path);

    // Whether a leftover named "<pid>-…" (what follows its prefix) belongs to
    // a process other than this one that no longer runs.
    static bool LeftByAGoneProcess(std::string_view name);

    // "permission denied" style text for an errno value.
    static std::string Reason(int error);
};

}  // namespace ql::base
