/*
 * Decides from a download's address and target whether the content must be unpacked, and unpacks
 * it with liblzma's raw decoder. Data flows from the source stream through two 256 KiB buffers
 * into a part file, which is renamed onto the target as the last step. The decoder and its filter
 * options are released by hand, on the success path and again in the catch block, so a new way out
 * of the function must release them too.
 */
#include "core/content/LzmaTransformer.h"

#include <lzma.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/content/DownloadTransformChoice.h"
#include "core/content/IFileManager.h"
#include "core/modules/Module.h"

namespace ql {

namespace {

// Gives each call its own part name, so two unpackings into the same target within this process do
// not write into one file.
std::atomic<uint64_t> g_partCounter{0};

// Five property bytes and the eight-byte uncompressed size.
constexpr std::streamoff kHeaderSize = 13;
// What the decoder may allocate, above all for its dictionary: a hostile
// header cannot make it reserve gigabytes.
constexpr uint64_t kMemoryLimit = 512ull * 1024 * 1024;

const char* LzmaMessage(lzma_ret ret) {
    switch (ret) {
        case LZMA_MEM_ERROR:
            return "LZMA decoder ran out of memory";
        case LZMA_MEMLIMIT_ERROR:
            return "LZMA dictionary is larger than the memory limit";
        case LZMA_FORMAT_ERROR:
            return "LZMA header is not valid";
        case LZMA_OPTIONS_ERROR:
            return "LZMA properties are not supported";
        case LZMA_DATA_ERROR:
            return "LZMA data is corrupt";
        case LZMA_BUF_ERROR:
            return "LZMA stream is truncated";
        default:
            return "LZMA decoding failed";
    }
}

}  // namespace

std::pair<std::optional<std::string>, DownloadTransformDelegate> DownloadTransformChoice::For(
    const std::string& url, const std::string& path) {
    auto endsWithXz = [](const std::string& s) {
        return s.size() >= 3 && s.compare(s.size() - 3, 3, ".xz") == 0;
    };
    if (endsWithXz(url) && !endsWithXz(path))
        return {std::string(".xz"), &LzmaTransformer::TransformAsync};
    return {std::nullopt, nullptr};
}

// Takes the strings by value so that the coroutine frame owns them. Nothing is awaited, so the
// whole unpacking runs in one go.
base::Task<> LzmaTransformer::TransformAsync(std::string sourcePath, std::string targetPath) {
    Transform(sourcePath, targetPath);
    co_return;
}

void LzmaTransformer::Transform(const std::string& sourcePath, const std::string& targetPath,
                                uint64_t maxUnpackedSize) {
    auto files = Module<>::Get<IFileManager>();
    const std::string part = targetPath + ".part" + std::to_string(g_partCounter.fetch_add(1));
    // This initial value keeps lzma_end valid in the catch block even when the decoder was never
    // started.
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    try {
        auto input = files->OpenRead(sourcePath);
        uint8_t properties[5];
        input->read(reinterpret_cast<char*>(properties), sizeof properties);
        if (input->gcount() != static_cast<std::streamsize>(sizeof properties))
            throw base::InvalidDataException(LzmaMessage(LZMA_BUF_ERROR));
        // Allocates the options with malloc because no allocator is passed, hence the std::free
        // calls below.
        if (lzma_properties_decode(&filters[0], nullptr, properties, sizeof properties) != LZMA_OK)
            throw base::InvalidDataException(LzmaMessage(LZMA_OPTIONS_ERROR));
        // The uncompressed size that follows is skipped unread: the raw
        // decoder runs to the end marker, so a size field that disagrees
        // with the data changes nothing.
        input->seekg(kHeaderSize);
        if (!*input)
            throw base::InvalidDataException(LzmaMessage(LZMA_BUF_ERROR));
        // Checked before the decoder allocates: a header naming a 1 GiB dictionary stops here.
        // liblzma reports UINT64_MAX for options it cannot handle, which stops here too.
        if (lzma_raw_decoder_memusage(filters) > kMemoryLimit)
            throw base::InvalidDataException(LzmaMessage(LZMA_MEMLIMIT_ERROR));
        const lzma_ret started = lzma_raw_decoder(&stream, filters);
        if (started != LZMA_OK)
            throw base::InvalidDataException(LzmaMessage(started));
        auto output = files->Create(part);
        std::vector<uint8_t> in(256 * 1024);
        std::vector<uint8_t> out(256 * 1024);
        uint64_t written = 0;
        lzma_ret ret = LZMA_OK;
        bool inputEnded = false;
        while (ret != LZMA_STREAM_END) {
            // Refill only once the decoder has used everything: it may return with input left over
            // because the output buffer was full, and next_in still points into this buffer.
            if (stream.avail_in == 0 && !inputEnded) {
                input->read(reinterpret_cast<char*>(in.data()), static_cast<std::streamsize>(in.size()));
                stream.next_in = in.data();
                stream.avail_in = static_cast<size_t>(input->gcount());
                if (stream.avail_in == 0)
                    inputEnded = true;
            }
            stream.next_out = out.data();
            stream.avail_out = out.size();
            // LZMA_FINISH must be repeated once it has been given, so inputEnded is never reset.
            ret = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
            if (ret != LZMA_OK && ret != LZMA_STREAM_END)
                throw base::InvalidDataException(LzmaMessage(ret));
            const size_t produced = out.size() - stream.avail_out;
            written += produced;
            // Tested before the write, so the part file stays within the cap. With a cap of
            // 300,000 and two full turns of 262,144 bytes, the second total of 524,288 throws and
            // only the first turn is on disk.
            if (written > maxUnpackedSize)
                throw base::InvalidDataException("LZMA content is larger than the limit of " +
                                                 std::to_string(maxUnpackedSize) + " bytes");
            output->write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(produced));
            if (!*output)
                throw base::IOException("Could not write '" + targetPath + "'.");
            // The input ran out before the end marker.
            if (inputEnded && ret == LZMA_OK && produced == 0)
                throw base::InvalidDataException(LzmaMessage(LZMA_BUF_ERROR));
        }
        // Buffered bytes may fail only when they are flushed; without this check a short file
        // could be renamed onto the target.
        output->flush();
        if (!*output)
            throw base::IOException("Could not write '" + targetPath + "'.");
        output.reset();
        lzma_end(&stream);
        std::free(filters[0].options);
        // A failed rename still reaches the catch block, and the null pointer keeps the options
        // from being freed twice.
        filters[0].options = nullptr;
        // std::rename knows only disk paths, so both virtual paths are resolved first.
        const std::string fullPart = files->GetFullPath(part);
        const std::string fullTarget = files->GetFullPath(targetPath);
        if (std::rename(fullPart.c_str(), fullTarget.c_str()) != 0)
            throw base::IOException("Could not move the unpacked file to '" + targetPath + "'.");
    } catch (...) {
        // Unwinding has already destroyed the output stream, so the part file is closed before it
        // is deleted.
        lzma_end(&stream);
        std::free(filters[0].options);
        files->Delete(part);
        throw;
    }
}

}  // namespace ql
