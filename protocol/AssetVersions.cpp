/*
 * Picks which stored version of an asset to load, by comparing the serialization format of each
 * entry with the one format the client reads. That format is obtained once through a FlatBuffers
 * round trip and cached in an atomic.
 */
#include "protocol/AssetVersions.h"

#include <atomic>

#include "protocol/Asset_generated.h"
#include "protocol/FlatBufferBuilderPool.h"

namespace ql {

namespace {

int ReadSerializationFormat() {
    auto builder = FlatBufferBuilderPool::Get();
    // FlatBuffers leaves out a field that equals its schema default, yet version() gives 4 either
    // way.
    builder->Finish(fbs::asset::CreateAssetSerializationFormat(*builder, 4));
    const int format = static_cast<int>(
        flatbuffers::GetRoot<fbs::asset::AssetSerializationFormat>(builder->GetBufferPointer())->version());
    // The root points into the builder's buffer, so the number is copied out before the builder
    // goes back to the pool.
    FlatBufferBuilderPool::Release(std::move(builder));
    return format;
}

}  // namespace

int AssetVersions::SerializationFormat() {
    // -1: not read yet. Two threads reading at once compute the same value.
    static std::atomic<int> cached{-1};
    int format = cached.load(std::memory_order_acquire);
    if (format < 0) {
        format = ReadSerializationFormat();
        cached.store(format, std::memory_order_release);
    }
    return format;
}

uint32_t AssetVersions::Choose(const fbs::asset::AssetInfo* info, int minimumFormat) {
    if (info == nullptr || info->versions() == nullptr || info->versions()->size() == 0) {
        return 0;
    }
    const int64_t clientFormat = SerializationFormat();
    int64_t bestFormat = -1;
    uint32_t bestVersion = 0;
    // With client format 4 and entries (format 2, version 10), (4, 11), (4, 12), (5, 13), the
    // result is 11: 5 is too new, and the second 4 is not greater than the first.
    for (const auto* entry : *info->versions()) {
        const int64_t format = entry->serialization_format();
        if (format > bestFormat && format <= clientFormat) {
            bestFormat = format;
            bestVersion = entry->version();
        }
    }
    // When every entry is too new, bestVersion is still 0, so the result is 0 whatever the
    // minimum.
    return bestFormat < minimumFormat ? 0 : bestVersion;
}

}  // namespace ql
