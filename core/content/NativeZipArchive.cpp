/*
 * Copies zip entries out of native memory into C++ containers. A read loads the entry into the
 * single _entry slot, checks its length and contents, copies them and then releases the slot; a
 * missing or damaged entry ends as an empty optional. The source is either a path or a byte
 * buffer, and clearing both is what makes later reads return nothing.
 */
#include "core/content/NativeZipArchive.h"

#include <exception>

#include "engine/Debug.h"
#include "native/NativeZip.h"

namespace ql {

namespace {

// Decodes each sequence to check its value as well as its shape. The bytes C3 A9 give 0xE9 and
// pass; C0 80 gives 0, below the two-byte minimum of 0x80, and fails as overlong; ED A0 80 gives
// the surrogate 0xD800 and fails. Length 0 is valid and leaves data untouched, so it may be null.
bool IsValidUtf8(const uint8_t* data, size_t length) {
    size_t i = 0;
    while (i < length) {
        const uint8_t c = data[i];
        size_t extra;
        uint32_t min;
        uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra and must lie inside the buffer.
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const uint8_t next = data[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

NativeZipArchive::NativeZipArchive(std::string path) : _path(std::move(path)) {}

NativeZipArchive::NativeZipArchive(std::vector<uint8_t> contents) : _contents(std::move(contents)) {}

NativeZipArchive::~NativeZipArchive() {
    Dispose();
}

ZipArchiveEntry* NativeZipArchive::LoadEntry(const std::string& entryPath) {
    // Drops the pointer without freeing it, so an earlier entry must already have gone through
    // DisposeEntry.
    _entry = nullptr;
    try {
        if (_path) {
            _entry = ZipArchiveLoadEntry(_path->c_str(), entryPath.c_str());
        } else if (_contents) {
            const void* bytes = _contents->empty() ? nullptr : _contents->data();
            _entry = ZipArchiveLoadEntryBinary(bytes, _contents->size(), entryPath.c_str());
        }
    } catch (...) {
        // A failure in the native call looks to the readers like a missing entry.
        _entry = nullptr;
    }
    return _entry;
}

void NativeZipArchive::DisposeEntry() {
    if (_entry) {
        ZipArchiveFreeEntry(_entry);
        _entry = nullptr;
    }
}

std::optional<std::vector<uint8_t>> NativeZipArchive::ReadAllBytes(const std::string& entryPath) {
    ZipArchiveEntry* entry = LoadEntry(entryPath);
    if (!entry)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    try {
        // Thrown into the handler below, so a bad length and a failed allocation share one
        // warning. An entry of length 0 passes and gives an empty vector, not an absent result.
        if (entry->Length < 0 || (entry->Length > 0 && entry->Contents == nullptr))
            throw std::length_error("entry");
        const auto* begin = static_cast<const uint8_t*>(entry->Contents);
        result.emplace(begin, begin + entry->Length);
    } catch (...) {
        engine::Debug::LogWarning("Entry: " + entryPath + " in the archive " + _path.value_or("") +
                                  " is corrupted");
        result.reset();
    }
    DisposeEntry();
    return result;
}

std::optional<std::string> NativeZipArchive::ReadAllText(const std::string& entryPath) {
    ZipArchiveEntry* entry = LoadEntry(entryPath);
    if (!entry)
        return std::nullopt;
    std::optional<std::string> result;
    const auto* begin = static_cast<const uint8_t*>(entry->Contents);
    // The sign is tested before the casts, because a negative length would turn into a huge
    // size_t.
    if (entry->Length >= 0 && (entry->Length == 0 || begin) &&
        IsValidUtf8(begin, static_cast<size_t>(entry->Length))) {
        result.emplace(reinterpret_cast<const char*>(begin), static_cast<size_t>(entry->Length));
    } else {
        engine::Debug::LogWarning("Entry: " + entryPath + " in the archive " + _path.value_or("") +
                                  " is not a valid UTF text");
    }
    DisposeEntry();
    return result;
}

// May be called repeatedly: the destructor calls it again after an explicit Dispose and finds
// nothing left to release.
void NativeZipArchive::Dispose() {
    DisposeEntry();
    _contents.reset();
    _path.reset();
}

}  // namespace ql
