/*
 * Copies values to the stream as raw memory bytes and checks the stream state after each non-empty
 * write.
 */
#include "base/BinaryWriter.h"

#include "base/Exceptions.h"

namespace ql::base {

void BinaryWriter::WriteRaw(const void* data, size_t size) {
    if (size == 0)
        return;
    _output.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!_output)
        throw IOException("Could not write to the stream.");
}

}  // namespace ql::base
