/*
 * Builds zip archives with libzip, either at a given path or as bytes in memory. The in-memory
 * form writes a temporary file through the path form, reads it back and deletes it. Failures of
 * libzip surface as std::runtime_error.
 */
#include "tests/support/ZipWriter.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ql::test {

void ZipWriter::WriteFile(const std::string& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open failed for " + path);
    for (const auto& entry : entries) {
        // The final 0 leaves the buffer with the caller, and libzip reads it only in zip_close, so
        // entries must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
        // The archive takes over the source only when the add succeeds, so here it is still ours
        // to free.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("zip_file_add failed for " + entry.name);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("zip_close failed for " + path);
    }
}

std::vector<uint8_t> ZipWriter::WriteBytes(const std::vector<Entry>& entries) {
    char pattern[] = "/tmp/ql-zip-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::close(fd);
    WriteFile(pattern, entries);
    std::ifstream in(pattern, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(pattern);
    return bytes;
}

}  // namespace ql::test
