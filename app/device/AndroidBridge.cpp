/*
 * Answers calls on Java classes from scripts registered by name, and counts the handles held on
 * them. Constructing an AndroidJavaClass looks its script up in the registry, so the class must be
 * registered first. Calls on a handle go through Require to the script, which runs the stored
 * function. The registry and each script lock separately, while all handles share one atomic
 * count.
 */
#include "app/device/AndroidBridge.h"

#include <atomic>
#include <map>
#include <mutex>

#include "app/device/AndroidJavaClass.h"
#include "app/device/AndroidJavaObject.h"

namespace ql::engine {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<JavaObjectScript>> classes;
};

// Never destroyed: proxies may still call back from plug-in threads at exit.
Registry& TheRegistry() {
    static auto* registry = new Registry();
    return *registry;
}

std::atomic<int> g_liveReferences{0};

}  // namespace

std::shared_ptr<JavaObjectScript> AndroidBridge::RegisterClass(const std::string& className) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // A new name gets a null entry here that is filled under the same lock, so threads registering
    // one class at once receive the same script.
    auto& slot = registry.classes[className];
    if (!slot)
        slot = std::make_shared<JavaObjectScript>(className);
    return slot;
}

std::shared_ptr<JavaObjectScript> AndroidBridge::FindClass(const std::string& className) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.classes.find(className);
    return it == registry.classes.end() ? nullptr : it->second;
}

std::shared_ptr<JavaObjectScript> AndroidBridge::RegisterSingleton(const std::string& className) {
    auto instance = std::make_shared<JavaObjectScript>(className);
    // Registering a class again replaces INSTANCE, while the earlier object lives on for whoever
    // still holds it.
    RegisterClass(className)->SetField("INSTANCE", instance);
    return instance;
}

void AndroidBridge::Clear() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Handles still held keep their scripts alive, and the live count is not reset.
    registry.classes.clear();
}

int AndroidBridge::LiveReferences() {
    return g_liveReferences.load();
}
void AndroidBridge::AddReference() {
    g_liveReferences.fetch_add(1);
}
void AndroidBridge::ReleaseReference() {
    g_liveReferences.fetch_sub(1);
}

void JavaObjectScript::SetMethod(const std::string& name, Method method) {
    std::lock_guard lock(_mutex);
    _methods[name] = std::move(method);
}

void JavaObjectScript::SetField(const std::string& name, JavaValue value) {
    std::lock_guard lock(_mutex);
    _fields[name] = std::move(value);
}

JavaValue JavaObjectScript::Call(const std::string& name, std::span<const JavaValue> args) const {
    Method method;
    {
        std::lock_guard lock(_mutex);
        auto it = _methods.find(name);
        if (it == _methods.end())
            throw AndroidJavaException("java.lang.NoSuchMethodError: no method \"" + name + "\" in class " +
                                       _className);
        // Copying the function lets it run after the lock is released, so it may call or change
        // this same script without deadlock. A call that then throws is still counted; one to an
        // unscripted name is not.
        method = it->second;
        ++_calls[name];
    }
    return method(args);
}

JavaValue JavaObjectScript::GetField(const std::string& name) const {
    std::lock_guard lock(_mutex);
    auto it = _fields.find(name);
    if (it == _fields.end())
        throw AndroidJavaException("java.lang.NoSuchFieldError: no field \"" + name + "\" in class " +
                                   _className);
    return it->second;
}

int JavaObjectScript::CallCount(const std::string& name) const {
    std::lock_guard lock(_mutex);
    auto it = _calls.find(name);
    return it == _calls.end() ? 0 : it->second;
}

AndroidJavaObject::AndroidJavaObject(std::shared_ptr<JavaObjectScript> target) : _target(std::move(target)) {
    if (_target)
        AndroidBridge::AddReference();
}

AndroidJavaObject& AndroidJavaObject::operator=(AndroidJavaObject&& other) noexcept {
    if (this != &other) {
        Dispose();
        // The count travels with the target: two handles with targets count 2 before the move and
        // 1 after, because only the old target was released.
        _target = std::exchange(other._target, nullptr);
    }
    return *this;
}

void AndroidJavaObject::Dispose() noexcept {
    if (_target) {
        // Emptying the target makes a later Dispose, or the destructor, do nothing, so a reference
        // is released once.
        _target.reset();
        AndroidBridge::ReleaseReference();
    }
}

const JavaObjectScript& AndroidJavaObject::Require() const {
    if (!_target)
        throw AndroidJavaException("java.lang.NullPointerException: the reference was released");
    return *_target;
}

void AndroidJavaObject::WrongType(const std::string& member) {
    throw AndroidJavaException("java.lang.ClassCastException: \"" + member + "\" answered another type");
}

AndroidJavaClass::AndroidJavaClass(const std::string& className) {
    auto script = AndroidBridge::FindClass(className);
    if (!script)
        throw AndroidJavaException("java.lang.ClassNotFoundException: " + className);
    // The temporary adds one reference and the move hands it to _class, leaving one in total.
    _class = AndroidJavaObject(std::move(script));
}

}  // namespace ql::engine
