#pragma once

#include <memory>
#include <string>

#include "app/device/JavaObjectScript.h"

namespace ql::engine {

// The registry of the Java classes the app's plug-ins provide. On this
// platform there is no Java virtual machine: tests and the desktop build
// register scripted classes here, whose methods answer as the plug-ins
// would and may call proxies back from threads of their own.
// Thread-safe.
class AndroidBridge {
public:
    // The static side of the class, created on first registration; the
    // same script on later calls.
    static std::shared_ptr<JavaObjectScript> RegisterClass(const std::string& className);
    // The class's static side, or null when none is registered.
    static std::shared_ptr<JavaObjectScript> FindClass(const std::string& className);
    // Registers a class whose static field "INSTANCE" holds a new object
    // of that class, and returns that object's script.
    static std::shared_ptr<JavaObjectScript> RegisterSingleton(const std::string& className);
    static void Clear();

    // Bridge references that are held and not yet released.
    static int LiveReferences();

private:
    friend class AndroidJavaObject;
    static void AddReference();
    static void ReleaseReference();
};

}  // namespace ql::engine
