#pragma once

// Included by flatbuffers/base.h (through FLATBUFFERS_ASSERT_INCLUDE) in every
// translation unit that uses FlatBuffers: a failed FlatBuffers check, above
// all a required field missing when a table is ended, throws
// FlatBufferCheckException instead of aborting (debug) or passing silently
// (release), so a message missing a required field is never sent.

namespace ql::detail {
[[noreturn]] void FlatBuffersCheckFailed(const char* expression, const char* file, int line);
}  // namespace ql::detail

#define QL_FLATBUFFERS_ASSERT(expression) \
    ((expression) ? static_cast<void>(0)  \
                  : ::ql::detail::FlatBuffersCheckFailed(#expression, __FILE__, __LINE__))
