/*
 * Checks that a zip archive gives the same entries from a file and from bytes in memory, and that
 * whatever it cannot deliver comes back as an absent value instead of an exception. ZipWriter
 * builds the archives, mostly from one shared list of entries, and the damaged ones are made by
 * patching bytes. An absent entry and an empty one are kept apart throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/content/NativeZipArchive.h"
#include "engine/Debug.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ZipWriter.h"

namespace ql {
namespace {

using test::ZipWriter;

// The marker keeps an absent result distinct from an empty entry, which gives "".
std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

// The first entry is looked up by its index, so the order matters. In the last one, byte E9 would
// open a three-byte UTF-8 sequence, but the text ends there, which makes it invalid.
const std::vector<ZipWriter::Entry> kEntries = {
    {"cdn/avatar/5.zip", std::string(20000, 'x') + "end"},
    {"empty.txt", ""},
    {"stored.bin", "kept as is", true},
    {"latin1.txt", "caf\xE9"},
};

TEST(NativeZipArchiveTest, ReadsEntriesFromFileAndFromMemory) {
    test::TempDirectory dir;
    const std::string path = dir / "a.zip";
    ZipWriter::WriteFile(path, kEntries);
    NativeZipArchive onDisk(path);
    NativeZipArchive inMemory(ZipWriter::WriteBytes(kEntries));
    for (NativeZipArchive* archive : {&onDisk, &inMemory}) {
        EXPECT_EQ(Text(archive->ReadAllBytes("cdn/avatar/5.zip")), kEntries[0].contents);
        EXPECT_EQ(Text(archive->ReadAllBytes("stored.bin")), "kept as is");
        auto empty = archive->ReadAllBytes("empty.txt");
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->empty());
        EXPECT_EQ(archive->ReadAllText("empty.txt"), std::optional<std::string>(""));
        EXPECT_EQ(archive->ReadAllText("stored.bin"), std::optional<std::string>("kept as is"));
    }
}

TEST(NativeZipArchiveTest, MissingArchiveOrEntryIsAbsentWithoutLog) {
    test::TempDirectory dir;
    const std::string path = dir / "a.zip";
    ZipWriter::WriteFile(path, kEntries);
    // Created before the reads, so that anything they log is recorded.
    engine::LogRecorder log;
    EXPECT_FALSE(NativeZipArchive(path).ReadAllBytes("nope"));
    EXPECT_FALSE(NativeZipArchive(dir / "missing.zip").ReadAllBytes("empty.txt"));
    // No bytes, then three that form no archive: both construct without throwing and simply hold
    // no entry.
    EXPECT_FALSE(NativeZipArchive(std::vector<uint8_t>{}).ReadAllBytes("empty.txt"));
    EXPECT_FALSE(NativeZipArchive(std::vector<uint8_t>{1, 2, 3}).ReadAllBytes("empty.txt"));
    EXPECT_TRUE(log.Entries().empty());
}

TEST(NativeZipArchiveTest, InvalidUtf8TextIsRefusedWithAWarning) {
    test::TempDirectory dir;
    const std::string path = dir / "a.zip";
    ZipWriter::WriteFile(path, kEntries);
    engine::LogRecorder log;
    NativeZipArchive archive(path);
    EXPECT_FALSE(archive.ReadAllText("latin1.txt"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "Entry: latin1.txt in the archive " + path + " is not a valid UTF text"));
    // Only the decoding to text is refused; the same entry can still be read as bytes.
    EXPECT_TRUE(archive.ReadAllBytes("latin1.txt"));
}

TEST(NativeZipArchiveTest, DamagedEntryDataIsAbsent) {
    // The data starts at 30 + 7 = 37, so the bytes 40 to 49 patched below lie within it, and XOR
    // with a nonzero value changes each of them.
    std::vector<uint8_t> bytes = ZipWriter::WriteBytes({{"big.txt", std::string(5000, 'q')}});
    // Flip bytes inside the compressed data, behind the 30-byte local header
    // and the 7-byte name.
    for (size_t i = 40; i < 50; ++i)
        bytes[i] ^= 0x5A;
    EXPECT_FALSE(NativeZipArchive(bytes).ReadAllBytes("big.txt"));
}

TEST(NativeZipArchiveTest, EntryWhoseRecordedSizeIsHugeIsRefused) {
    std::vector<uint8_t> bytes = ZipWriter::WriteBytes({{"huge.bin", "tiny", true}});
    // Read once unpatched, so the later refusal can only come from the changed size.
    ASSERT_TRUE(NativeZipArchive(bytes).ReadAllBytes("huge.bin"));
    // The central directory's uncompressed size (offset 24 of its header)
    // now claims 2 GiB, above the cap and far beyond the data.
    const uint8_t signature[4] = {0x50, 0x4B, 0x01, 0x02};
    auto at = std::search(bytes.begin(), bytes.end(), signature, signature + 4);
    ASSERT_NE(at, bytes.end());
    const size_t size = static_cast<size_t>(at - bytes.begin()) + 24;
    // The field is little-endian: 0x80 in its last byte makes 0x80000000, or 2147483648.
    bytes[size] = 0x00, bytes[size + 1] = 0x00, bytes[size + 2] = 0x00, bytes[size + 3] = 0x80;
    EXPECT_FALSE(NativeZipArchive(bytes).ReadAllBytes("huge.bin"));
}

// Even an archive built from memory, with no file to close, gives nothing once disposed.
TEST(NativeZipArchiveTest, ReadsNothingAfterDispose) {
    NativeZipArchive archive(ZipWriter::WriteBytes(kEntries));
    archive.Dispose();
    EXPECT_FALSE(archive.ReadAllBytes("stored.bin"));
    EXPECT_FALSE(archive.ReadAllText("stored.bin"));
}

}  // namespace
}  // namespace ql
