#pragma once

#include <span>
#include <string>

#include "app/device/JavaValue.h"

namespace ql::engine {

// A C++ implementation of a Java interface, handed to Java code as an
// argument. Java calls arrive through Invoke on whatever thread the Java
// side chooses, so implementations must be safe to call from any thread.
class AndroidJavaProxy {
public:
    explicit AndroidJavaProxy(std::string interfaceName) : _interfaceName(std::move(interfaceName)) {}
    virtual ~AndroidJavaProxy() = default;

    const std::string& InterfaceName() const noexcept { return _interfaceName; }
    virtual JavaValue Invoke(const std::string& methodName, std::span<const JavaValue> args) = 0;

private:
    std::string _interfaceName;
};

}  // namespace ql::engine
