#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

#include "core/collections/UnsafeSpan.h"

namespace ql {

// A growable-in-place list over a fixed number of slots of memory owned
// elsewhere. It never allocates and checks no capacity or index (debug
// builds assert); Dispose forgets the memory and frees nothing. Not
// thread-safe.
template <class T>
class UnsafeList {
    static_assert(std::is_trivially_copyable_v<T>, "UnsafeList holds plain values only");

public:
    UnsafeList() = default;

    explicit UnsafeList(std::span<T> array)
        : _ptr(array.empty() ? nullptr : array.data()), _capacity(static_cast<int>(array.size())) {}

    UnsafeList(std::span<T> array, int start, int capacity)
        : _ptr(array.data() + start), _capacity(capacity) {}

    UnsafeList(T* ptr, int capacity) : _ptr(ptr), _capacity(capacity) {}

    // Takes capacity slots at the cursor and moves the cursor past them.
    UnsafeList(std::byte*& cursor, int capacity) : _ptr(reinterpret_cast<T*>(cursor)), _capacity(capacity) {
        cursor += sizeof(T) * static_cast<std::size_t>(capacity);
    }

    int Length() const { return _length; }
    void SetLength(int length) { _length = length; }

    void Add(const T& item) {
        assert(_length < _capacity);
        _ptr[_length++] = item;
    }

    // Reserves the next slot; the caller fills it through operator[].
    void Add() {
        assert(_length < _capacity);
        ++_length;
    }

    // The copied items become part of the list, so a later Add does not
    // overwrite them.
    void AddRange(UnsafeSpan<T> items) {
        if (items.Length() <= 0)
            return;
        assert(_length + items.Length() <= _capacity);
        std::memcpy(_ptr + _length, items.GetUnsafePtr(),
                    sizeof(T) * static_cast<std::size_t>(items.Length()));
        _length += items.Length();
    }

    // Keeps the order of the remaining elements.
    void RemoveAt(int index) {
        assert(index >= 0 && index < _length);
        if (index < _length - 1)
            std::memmove(_ptr + index, _ptr + index + 1,
                         sizeof(T) * static_cast<std::size_t>(_length - 1 - index));
        --_length;
    }

    void Clear() { _length = 0; }

    T& operator[](int index) const {
        assert(index >= 0 && index < _capacity);
        return _ptr[index];
    }

    UnsafeSpan<T> AsSpan() const { return UnsafeSpan<T>(_ptr, _length); }

    T* GetUnsafePtr() const { return _ptr; }

    void Dispose() {
        _ptr = nullptr;
        _capacity = 0;
    }

private:
    T* _ptr = nullptr;
    int _capacity = 0;
    int _length = 0;
};

}  // namespace ql
