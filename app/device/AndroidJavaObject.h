#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/device/AndroidJavaException.h"
#include "app/device/AndroidJavaProxy.h"
#include "app/device/JavaObjectScript.h"

namespace ql::engine {

// A reference to a Java object held across the bridge. Each non-empty
// handle counts as one live bridge reference until Dispose or destruction;
// AndroidBridge::LiveReferences tells how many are held, so callers can be
// held to releasing what they obtain. Move-only.
//
// Call<R>(method, args...) and Get<R>(field) convert the answer to R: void,
// bool, int32_t, float, std::optional<std::string> (Java null gives nullopt)
// or AndroidJavaObject (a new reference; Java null gives an empty handle).
// Arguments may be bool, integers, float, text, a proxy or a handle. A
// result of another type fails with AndroidJavaException. Calls run on the
// calling thread.
class AndroidJavaObject {
public:
    AndroidJavaObject() = default;
    explicit AndroidJavaObject(std::shared_ptr<JavaObjectScript> target);
    AndroidJavaObject(AndroidJavaObject&& other) noexcept : _target(std::exchange(other._target, nullptr)) {}
    AndroidJavaObject& operator=(AndroidJavaObject&& other) noexcept;
    AndroidJavaObject(const AndroidJavaObject&) = delete;
    AndroidJavaObject& operator=(const AndroidJavaObject&) = delete;
    ~AndroidJavaObject() { Dispose(); }

    explicit operator bool() const noexcept { return static_cast<bool>(_target); }
    const std::shared_ptr<JavaObjectScript>& Target() const noexcept { return _target; }
    void Dispose() noexcept;

    template <class R, class... Args>
    R Call(const std::string& method, Args&&... args) const {
        std::vector<JavaValue> values;
        values.reserve(sizeof...(Args));
        (values.push_back(ToJava(std::forward<Args>(args))), ...);
        return Convert<R>(Require().Call(method, values), method);
    }

    template <class R>
    R Get(const std::string& field) const {
        return Convert<R>(Require().GetField(field), field);
    }

private:
    const JavaObjectScript& Require() const;

    static JavaValue ToJava(bool v) { return v; }
    static JavaValue ToJava(int v) { return static_cast<int32_t>(v); }
    static JavaValue ToJava(float v) { return v; }
    static JavaValue ToJava(const char* v) { return v ? JavaValue(std::string(v)) : JavaValue(); }
    static JavaValue ToJava(const std::string& v) { return v; }
    static JavaValue ToJava(const AndroidJavaObject& v) {
        return v._target ? JavaValue(v._target) : JavaValue();
    }
    template <class P>
    requires std::is_base_of_v<AndroidJavaProxy, P>
    static JavaValue ToJava(const std::shared_ptr<P>& proxy) {
        return std::static_pointer_cast<AndroidJavaProxy>(proxy);
    }

    [[noreturn]] static void WrongType(const std::string& member);

    template <class R>
    static R Convert(JavaValue value, const std::string& member) {
        if constexpr (std::is_void_v<R>) {
            return;
        } else if constexpr (std::is_same_v<R, std::optional<std::string>>) {
            if (std::holds_alternative<std::monostate>(value))
                return std::nullopt;
            if (auto* s = std::get_if<std::string>(&value))
                return std::move(*s);
            WrongType(member);
        } else if constexpr (std::is_same_v<R, AndroidJavaObject>) {
            if (std::holds_alternative<std::monostate>(value))
                return AndroidJavaObject();
            if (auto* o = std::get_if<std::shared_ptr<JavaObjectScript>>(&value))
                return AndroidJavaObject(*o);
            WrongType(member);
        } else {
            if (auto* v = std::get_if<R>(&value))
                return *v;
            WrongType(member);
        }
    }

    std::shared_ptr<JavaObjectScript> _target;
};

}  // namespace ql::engine
