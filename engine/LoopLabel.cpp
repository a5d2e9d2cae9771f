/*
 * Turns a runtime type into the short name a label carries, and gives absent labels one shared
 * empty string to return by reference.
 */
#include "engine/LoopLabel.h"

#include "base/Exceptions.h"

namespace ql::engine {

const std::string& LoopLabel::Name() const noexcept {
    static const std::string empty;
    return _info ? _info->name : empty;
}

std::string LoopLabel::ShortName(const std::type_info& type) {
    const std::string full = base::DemangledName(type);
    // The last "::" outside template brackets starts the short name.
    int depth = 0;
    std::size_t start = 0;
    // With "a::Box<b::C>" the "::" inside the brackets is at depth 1 and is skipped, so start
    // stays 3 and the result is "Box<b::C>".
    for (std::size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return full.substr(start);
}

}  // namespace ql::engine
