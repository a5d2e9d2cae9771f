#pragma once

#include "core/collections/UnsafeSpan.h"

namespace ql {

// A reference to one element of memory owned elsewhere, or to nothing.
// Passed by value; it does not own or check the memory.
template <class T>
class UnsafeRef {
public:
    UnsafeRef() = default;
    explicit UnsafeRef(T* ptr) : _ptr(ptr) {}
    UnsafeRef(const UnsafeSpan<T>& span, int index) : _ptr(span.GetUnsafePtr() + index) {}

    bool IsValid() const { return _ptr != nullptr; }
    bool IsNull() const { return _ptr == nullptr; }

    T& AsRef() const { return *_ptr; }
    T* AsUnsafePtr() const { return _ptr; }

private:
    T* _ptr = nullptr;
};

}  // namespace ql
