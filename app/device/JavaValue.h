#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace ql::engine {

class JavaObjectScript;
class AndroidJavaProxy;

// A Java value as it crosses the bridge: Java null is the empty state, an
// object is the scripted object behind it, a proxy is a C++ implementation
// of a Java interface passed as an argument.
using JavaValue = std::variant<std::monostate, bool, int32_t, float, std::string,
                               std::shared_ptr<JavaObjectScript>, std::shared_ptr<AndroidJavaProxy>>;

}  // namespace ql::engine
