#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MD5.h"

namespace ql {

// Streams a response body into a cache file and, when asked, keeps the
// body's MD5 digest in an ".md5" sidecar beside it (32 lower-case hexadecimal
// characters, no line end). The body goes to a temporary file from the first
// block on and replaces the cache file only in CompleteContent, so an answer
// that never completes leaves the copy held, and its sidecar, untouched.
// When no block arrives at all (a 304 without body), nothing is written.
//
// Threading: one transfer feeds one handler; its calls come one at a time,
// from whichever thread reads the body.
class DownloadHandlerCache {
public:
    DownloadHandlerCache(std::string path, bool useMD5);
    ~DownloadHandlerCache();
    DownloadHandlerCache(const DownloadHandlerCache&) = delete;
    DownloadHandlerCache& operator=(const DownloadHandlerCache&) = delete;

    // Stores one received block; true: go on receiving. Throws IOException
    // when the file cannot be written.
    bool ReceiveData(const uint8_t* data, size_t dataLength);
    // The body is complete: the cache file is replaced and the sidecar
    // written after it (a new body beside an old digest is only fetched
    // again, never wrongly confirmed).
    void CompleteContent();
    // Absent: the body lives only in the file.
    std::optional<std::vector<uint8_t>> GetData() const { return std::nullopt; }
    // Drops a body that did not complete.
    void Dispose();

private:
    std::unique_ptr<std::ofstream> _stream;
    std::optional<base::MD5> _md5;
    std::string _path;
    std::string _partPath;
    bool _useMD5;
};

}  // namespace ql
