#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace flatbuffers {
class FlatBufferBuilder;
}  // namespace flatbuffers

namespace ql {

using PooledBuilder = std::unique_ptr<flatbuffers::FlatBufferBuilder>;

// The process-wide pool of FlatBuffers builders in which every outgoing
// message is written. Last in, first out; new builders start with a
// 1,024-byte buffer; a released builder is cleared but keeps the buffer it
// grew to, so after the first messages no builder buffer is allocated. No
// size limit: every released builder lives until the process ends.
//
// Thread-safe: Get and Release take the pool's lock for the whole pop or
// clear-and-push; nothing is locked while a builder is being built. A
// builder belongs to its caller from Get until it is handed back; handing it
// back moves it into the pool, so it cannot be released twice or used after
// release. A builder that is never handed back is freed with its handle.
class FlatBufferBuilderPool {
public:
    static constexpr size_t InitialBufferSize = 1024;

    static PooledBuilder Get();
    // Clears the builder and puts it back; a null builder throws
    // NullReferenceException and leaves the pool as it was.
    static void Release(PooledBuilder builder);
    // Copies the finished buffer out (from the builder's current position to
    // the end of its buffer), releases the builder, and returns the copy.
    static std::vector<uint8_t> ReleaseSizedByteArray(PooledBuilder builder);
};

}  // namespace ql
