/*
 * Keeps idle builders in one shared stack and lends them out by moving unique_ptrs. Get pops one
 * or makes a new one, the caller fills it, and Release or ReleaseSizedByteArray moves it back.
 */
#include "protocol/FlatBufferBuilderPool.h"

#include <flatbuffers/flatbuffers.h>

#include <mutex>

#include "base/Exceptions.h"

namespace ql {

namespace {

struct Pool {
    std::mutex mutex;
    std::vector<PooledBuilder> builders;
};

Pool& ThePool() {
    // Never destroyed: builders may be released by threads still running
    // while static destructors run at exit.
    static Pool* pool = new Pool();
    return *pool;
}

}  // namespace

PooledBuilder FlatBufferBuilderPool::Get() {
    auto& pool = ThePool();
    {
        // The inner block ends the lock before a new builder is allocated, so that allocation does
        // not hold up other threads.
        std::lock_guard lock(pool.mutex);
        if (!pool.builders.empty()) {
            PooledBuilder builder = std::move(pool.builders.back());
            pool.builders.pop_back();
            return builder;
        }
    }
    return std::make_unique<flatbuffers::FlatBufferBuilder>(InitialBufferSize);
}

void FlatBufferBuilderPool::Release(PooledBuilder builder) {
    if (!builder) {
        throw base::NullReferenceException();
    }
    auto& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    builder->Clear();
    pool.builders.push_back(std::move(builder));
}

std::vector<uint8_t> FlatBufferBuilderPool::ReleaseSizedByteArray(PooledBuilder builder) {
    if (!builder) {
        throw base::NullReferenceException();
    }
    const uint8_t* data = builder->GetBufferPointer();
    // Copied before Release, since afterwards another thread may take the builder and overwrite
    // the memory that data points into.
    std::vector<uint8_t> bytes(data, data + builder->GetSize());
    Release(std::move(builder));
    return bytes;
}

}  // namespace ql
