#pragma once

#include <string>

#include "protocol/ProtocolException.h"
#include "protocol/ServerFrame.h"

namespace ql {

// Opens a dispatched message's payload as its service's ServerContent and
// checks that the union tag names a member this client knows. A tag of NONE,
// or one without a member, throws ProtocolException naming the service and
// the tag, as does a malformed payload. Content is a generated ServerContent
// table; its namespace's EnumNameAnyServerContent is found by argument
// lookup.
template <class Content>
VerifiedBuffer<Content> OpenServerContent(const ServerFrame& frame, const char* service) {
    auto content = frame.OpenPayload<Content>(service);
    const auto tag = content->content_type();
    const std::string name = EnumNameAnyServerContent(tag);
    if (name.empty() || name == "NONE") {
        throw ProtocolException(std::string("Cannot handle ") + service + " content of type " +
                                std::to_string(static_cast<int>(tag)) + ".");
    }
    return content;
}

}  // namespace ql
