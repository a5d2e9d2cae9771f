/*
 * Writes a response body to a temporary file and swaps it in for the cache file once complete. The
 * open stream doubles as the state: it is created by the first block, and while it is null
 * CompleteContent and Dispose have no file to handle.
 */
#include "core/content/DownloadHandlerCache.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "base/Exceptions.h"
#include "core/extensions/ByteArrayUtility.h"

namespace fs = std::filesystem;

namespace ql {

namespace {

// Shared by all handlers in the process, so two transfers to one path write different files, such
// as "a.bin.part0" and "a.bin.part1".
std::atomic<uint64_t> g_partCounter{0};

std::string PartName(const std::string& path) {
    return path + ".part" + std::to_string(g_partCounter.fetch_add(1));
}

bool WriteTextAtomically(const std::string& path, const std::string& text) {
    const std::string part = PartName(path);
    {
        // The stream lives in its own block so that it is closed before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec)
        fs::remove(part, ec);
    return !ec;
}

}  // namespace

DownloadHandlerCache::DownloadHandlerCache(std::string path, bool useMD5)
    : _path(std::move(path)), _useMD5(useMD5) {}

DownloadHandlerCache::~DownloadHandlerCache() {
    Dispose();
}

bool DownloadHandlerCache::ReceiveData(const uint8_t* data, size_t dataLength) {
    if (!_stream) {
        // The error is not checked here, since a missing directory makes the open below fail.
        std::error_code ec;
        fs::create_directories(fs::path(_path).parent_path(), ec);
        if (_useMD5)
            _md5.emplace();
        _partPath = PartName(_path);
        _stream = std::make_unique<std::ofstream>(_partPath, std::ios::binary | std::ios::trunc);
        if (!*_stream)
            throw base::IOException("Could not create '" + _partPath + "'.");
    }
    _stream->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(dataLength));
    if (!*_stream)
        throw base::IOException("Could not write '" + _partPath + "'.");
    if (_md5)
        _md5->Update(data, dataLength);
    return true;
}

void DownloadHandlerCache::CompleteContent() {
    if (!_stream)
        return;
    // Closing flushes the last buffered bytes, so a full disk may show only now; the result is
    // therefore read after the close and before the rename.
    _stream->close();
    const bool written = !_stream->fail();
    _stream.reset();
    std::error_code ec;
    if (written)
        fs::rename(_partPath, _path, ec);
    if (!written || ec) {
        fs::remove(_partPath, ec);
        _md5.reset();
        throw base::IOException("Could not store '" + _path + "'.");
    }
    if (_md5) {
        if (!WriteTextAtomically(_path + ".md5", ByteArrayUtility::ToHashString(_md5->Final())))
            fs::remove(_path + ".md5", ec);
        _md5.reset();
    }
}

void DownloadHandlerCache::Dispose() {
    _md5.reset();
    if (_stream) {
        // The file is closed before it is removed, because some platforms refuse to delete an open
        // file.
        _stream.reset();
        std::error_code ec;
        fs::remove(_partPath, ec);
    }
}

}  // namespace ql
