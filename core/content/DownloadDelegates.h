#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/TaskFwd.h"

namespace ql {

// The MD5 digest (32 lower-case hexadecimal digits) of the copy a requester
// already holds; sent for revalidation.
using MD5HashProvider = std::function<std::string()>;

// Progress of a body: the announced length and the bytes received so far.
// Always called on the main thread.
using DownloadProgressDelegate = std::function<void(uint64_t totalSize, uint64_t bytesRead)>;

// Turns the downloaded file at sourcePath into the file at targetPath.
using DownloadTransformDelegate = std::function<base::Task<>(std::string sourcePath, std::string targetPath)>;

}  // namespace ql
