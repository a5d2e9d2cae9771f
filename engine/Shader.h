#pragma once

#include <string>

namespace ql::engine {

// Shader property names and their process-wide numeric ids. Main thread
// only.
class Shader {
public:
    // The id of a property name: the same name always gives the same id, and
    // different names different ids (ids count up from 1 in order of first
    // use).
    static int PropertyToID(const std::string& name);
};

}  // namespace ql::engine
