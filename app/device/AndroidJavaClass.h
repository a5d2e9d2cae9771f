#pragma once

#include <string>
#include <utility>

#include "app/device/AndroidJavaObject.h"

namespace ql::engine {

// The static side of a Java class, found by its fully qualified name in the
// bridge's registry. A name that is not registered fails with
// AndroidJavaException, as a class missing from the app does. The handle
// itself counts as a live bridge reference until disposed.
class AndroidJavaClass {
public:
    explicit AndroidJavaClass(const std::string& className);

    template <class R, class... Args>
    R CallStatic(const std::string& method, Args&&... args) const {
        return _class.Call<R>(method, std::forward<Args>(args)...);
    }
    template <class R>
    R GetStatic(const std::string& field) const {
        return _class.Get<R>(field);
    }

    void Dispose() noexcept { _class.Dispose(); }

private:
    AndroidJavaObject _class;
};

}  // namespace ql::engine
