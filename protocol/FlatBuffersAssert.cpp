#include "protocol/FlatBuffersAssert.h"

#include <string>
#include <string_view>

#include "protocol/FlatBufferCheckException.h"

namespace ql::detail {

void FlatBuffersCheckFailed(const char* expression, const char* file, int line) {
    const std::string_view path(file);
    const auto slash = path.find_last_of('/');
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // The builder's required-field check is the one failure callers meet in
    // normal use; name it plainly.
    if (std::string_view(expression) == "ok" && name == "flatbuffer_builder.h") {
        throw FlatBufferCheckException("A required field of the table is missing (" + name + ":" +
                                       std::to_string(line) + ").");
    }
    throw FlatBufferCheckException("FlatBuffers check failed: " + std::string(expression) + " (" + name +
                                   ":" + std::to_string(line) + ").");
}

}  // namespace ql::detail
