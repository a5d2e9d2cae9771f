/*
 * Copies one entry out of a zip archive into heap memory, using libzip. The two loaders differ in
 * how they open the archive, by path or over a borrowed buffer; both then pass it to one shared
 * reader and discard it afterwards. The reader finds the entry, checks its recorded size, inflates
 * it and compares the result with that record. Failures come back as NULL, with whatever was
 * acquired by then released first.
 */
#include "native/NativeZip.h"

#include <stdlib.h>
#include <string.h>
#include <zip.h>

/* Leaves the archive open on all paths; the loader that opened it discards it whatever comes back. */
static ZipArchiveEntry* ReadEntry(zip_t* archive, const char* entryPath) {
    zip_stat_t stat;
    zip_int64_t index;
    zip_file_t* file;
    ZipArchiveEntry* entry;
    zip_uint64_t size;
    zip_uint64_t total = 0;
    char probe;

    if (entryPath == NULL)
        return NULL;
    index = zip_name_locate(archive, entryPath, 0);
    if (index < 0)
        return NULL;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, (zip_uint64_t)index, 0, &stat) != 0)
        return NULL;
    /* libzip marks in valid which fields it filled in, so without this bit stat.size means
       nothing. */
    if ((stat.valid & ZIP_STAT_SIZE) == 0)
        return NULL;
    /* The recorded size is checked before anything is allocated. */
    if (stat.size > (zip_uint64_t)ZIP_ARCHIVE_MAX_ENTRY_SIZE)
        return NULL;
    size = stat.size;

    file = zip_fopen_index(archive, (zip_uint64_t)index, 0);
    if (file == NULL)
        return NULL;

    entry = (ZipArchiveEntry*)calloc(1, sizeof(ZipArchiveEntry));
    if (entry == NULL) {
        zip_fclose(file);
        return NULL;
    }
    /* One spare byte so that an empty entry still has an address. */
    entry->Contents = malloc((size_t)size + 1);
    if (entry->Contents == NULL) {
        free(entry);
        zip_fclose(file);
        return NULL;
    }
    /* One zip_fread may deliver less than asked, so reading goes on until size bytes are in. End
       of data (0) and an error (-1) both leave the loop early, with total short of size. */
    while (total < size) {
        zip_int64_t n = zip_fread(file, (char*)entry->Contents + total, size - total);
        if (n <= 0)
            break;
        total += (zip_uint64_t)n;
    }
    /* Data longer than recorded, shorter than recorded, or a failed checksum
     * (reported by the read that reaches the end) is a damaged entry. */
    if (total != size || zip_fread(file, &probe, 1) != 0) {
        zip_fclose(file);
        ZipArchiveFreeEntry(entry);
        return NULL;
    }
    /* The handle is gone even when closing reports an error, so just the entry is left to free. */
    if (zip_fclose(file) != 0) {
        ZipArchiveFreeEntry(entry);
        return NULL;
    }
    entry->Length = (int64_t)size;
    return entry;
}

ZipArchiveEntry* ZipArchiveLoadEntry(const char* archivePath, const char* entryPath) {
    int error = 0;
    zip_t* archive;
    ZipArchiveEntry* entry;

    if (archivePath == NULL)
        return NULL;
    archive = zip_open(archivePath, ZIP_RDONLY, &error);
    if (archive == NULL)
        return NULL;
    entry = ReadEntry(archive, entryPath);
    /* The archive was opened read-only, so it is dropped without writing. The entry has its own
       copy of the data and outlives it. */
    zip_discard(archive);
    return entry;
}

ZipArchiveEntry* ZipArchiveLoadEntryBinary(const void* bytes, uint64_t size, const char* entryPath) {
    static const char empty = 0;
    zip_error_t error;
    zip_source_t* source;
    zip_t* archive;
    ZipArchiveEntry* entry;

    if (bytes == NULL) {
        if (size != 0)
            return NULL;
        bytes = &empty;
    }
    zip_error_init(&error);
    /* freep = 0: the caller's bytes are only borrowed for this call. */
    source = zip_source_buffer_create(bytes, size, 0, &error);
    if (source == NULL) {
        zip_error_fini(&error);
        return NULL;
    }
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == NULL) {
        /* libzip takes over the source only when the open succeeds. After a failure it must be
           freed here; after a success zip_discard releases it. */
        zip_source_free(source);
        zip_error_fini(&error);
        return NULL;
    }
    entry = ReadEntry(archive, entryPath);
    zip_discard(archive);
    zip_error_fini(&error);
    return entry;
}

void ZipArchiveFreeEntry(ZipArchiveEntry* entry) {
    if (entry == NULL)
        return;
    free(entry->Contents);
    free(entry);
}
