#pragma once

/* The zip entry points of the client's native utility library: each call
 * opens the archive, inflates one whole entry into memory owned by the
 * library and closes the archive again, so nothing stays open between calls.
 * Safe to call from several threads at once on separate entries. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One uncompressed entry: Length bytes at Contents. Released only with
 * ZipArchiveFreeEntry. */
typedef struct ZipArchiveEntry {
    void* Contents;
    int64_t Length;
} ZipArchiveEntry;

/* The largest entry the library inflates (256 MiB): a damaged or hostile
 * archive cannot make it take more memory than this. */
#define ZIP_ARCHIVE_MAX_ENTRY_SIZE ((int64_t)256 * 1024 * 1024)

/* The named entry of the archive at archivePath, or NULL when the archive
 * or the entry cannot be read, the entry is larger than the cap, or its data
 * does not match its recorded size and checksum. */
ZipArchiveEntry* ZipArchiveLoadEntry(const char* archivePath, const char* entryPath);

/* The same for an archive held in memory; the bytes are read only during
 * the call. NULL bytes stand for an empty archive. */
ZipArchiveEntry* ZipArchiveLoadEntryBinary(const void* bytes, uint64_t size, const char* entryPath);

/* Releases an entry and its data; NULL does nothing. */
void ZipArchiveFreeEntry(ZipArchiveEntry* entry);

#ifdef __cplusplus
}
#endif
