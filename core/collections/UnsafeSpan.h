#pragma once

#include <cassert>
#include <cstddef>
#include <span>
#include <type_traits>

namespace ql {

// A view of Length elements of memory owned elsewhere (an unmanaged block
// passed as std::span, a raw pointer, or a cursor into a larger block). It
// never allocates, never copies the elements and checks no index: it is
// passed by value into the per-frame avatar jobs. Not thread-safe; the owner
// of the memory keeps it alive while views exist.
template <class T>
class UnsafeSpan {
    static_assert(std::is_trivially_copyable_v<T>, "UnsafeSpan views plain values only");

public:
    UnsafeSpan() = default;

    explicit UnsafeSpan(std::span<T> array)
        : _ptr(array.empty() ? nullptr : array.data()), _length(static_cast<int>(array.size())) {}

    UnsafeSpan(std::span<T> array, int start, int count)
        : _ptr(array.empty() ? nullptr : array.data() + start), _length(array.empty() ? 0 : count) {}

    UnsafeSpan(const UnsafeSpan& span, int start, int length) : _ptr(span._ptr + start), _length(length) {}

    UnsafeSpan(T* ptr, int length) : _ptr(ptr), _length(length) {}

    // Takes the elements at the cursor and moves the cursor past them, so
    // several typed arrays can be carved out of one block one after another.
    UnsafeSpan(std::byte*& cursor, int length) : _ptr(reinterpret_cast<T*>(cursor)), _length(length) {
        cursor += sizeof(T) * static_cast<std::size_t>(length);
    }

    int Length() const { return _length; }

    T& operator[](int index) const {
        assert(index >= 0 && index < _length);
        return _ptr[index];
    }

    UnsafeSpan Slice(int start, int length) const { return UnsafeSpan(_ptr + start, length); }

    T* GetUnsafePtr() const { return _ptr; }

private:
    T* _ptr = nullptr;
    int _length = 0;
};

}  // namespace ql
