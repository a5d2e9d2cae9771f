#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>

#include "app/device/JavaValue.h"

namespace ql::engine {

// The scripted stand-in of one Java object or of one class's static side:
// methods answered by functions and fields holding values. Calling a method
// or reading a field that is not scripted fails with AndroidJavaException,
// as a missing member does in Java. Scripts may be changed while other
// threads call them; a call runs its function with no lock held.
class JavaObjectScript {
public:
    using Method = std::function<JavaValue(std::span<const JavaValue>)>;

    explicit JavaObjectScript(std::string className) : _className(std::move(className)) {}

    const std::string& ClassName() const noexcept { return _className; }

    void SetMethod(const std::string& name, Method method);
    void SetField(const std::string& name, JavaValue value);

    JavaValue Call(const std::string& name, std::span<const JavaValue> args) const;
    JavaValue GetField(const std::string& name) const;
    // How often a method was called, for checks that a value is asked afresh.
    int CallCount(const std::string& name) const;

private:
    std::string _className;
    mutable std::mutex _mutex;
    std::map<std::string, Method> _methods;
    std::map<std::string, JavaValue> _fields;
    mutable std::map<std::string, int> _calls;
};

}  // namespace ql::engine
