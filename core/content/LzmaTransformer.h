#pragma once

#include <cstdint>
#include <string>

#include "base/TaskFwd.h"

namespace ql {

// Unpacks the LZMA "alone" layout (5 property bytes, an 8-byte size that is
// skipped unread, the stream to its end marker) from one virtual path into
// another through the file manager. The output goes to a temporary file that
// replaces the target only when the stream decoded completely, so a damaged
// or oversized stream never leaves a partial target. Runs on the calling
// thread (a download worker's).
class LzmaTransformer {
public:
    // The largest output accepted, 4 GiB: a damaged or hostile stream cannot
    // fill the disk.
    static constexpr uint64_t MaxUnpackedSize = 4ull * 1024 * 1024 * 1024;

    static base::Task<> TransformAsync(std::string sourcePath, std::string targetPath);
    // The same, with an explicit cap.
    static void Transform(const std::string& sourcePath, const std::string& targetPath,
                          uint64_t maxUnpackedSize = MaxUnpackedSize);
};

}  // namespace ql
