#pragma once

#include <cassert>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace ql {

// Binary min-heap of (priority, value) pairs in one block of memory that
// only grows, by doubling; Clear keeps the block, so repeated searches over
// one grid allocate nothing after the first growth. A new element never
// rises above one of equal priority, but equal priorities leave in no
// guaranteed order. Not thread-safe; ExtractMin and PeekPriority require a
// non-empty heap (checked only in debug builds).
template <class T>
class MinHeap {
    static_assert(std::is_trivially_copyable_v<T>, "MinHeap holds plain values only");

public:
    struct Element {
        float Priority;
        T Value;
    };

    explicit MinHeap(int initialCapacity) : _capacity(initialCapacity) {
        assert(initialCapacity >= 1 && "growth doubles the capacity, so it must start at 1 or more");
        _heap = std::make_unique_for_overwrite<Element[]>(static_cast<std::size_t>(_capacity));
        _heapPtr = _heap.get();
    }

    MinHeap(const MinHeap&) = delete;
    MinHeap& operator=(const MinHeap&) = delete;
    ~MinHeap() { Dispose(); }

    int Count() const { return _count; }
    int Capacity() const { return _capacity; }

    void Insert(float priority, T value) {
        if (_count == _capacity)
            Grow();
        int i = _count++;
        while (i > 0) {
            int p = (i - 1) / 2;
            if (priority >= _heapPtr[p].Priority)
                break;
            _heapPtr[i] = _heapPtr[p];
            i = p;
        }
        _heapPtr[i] = Element{priority, value};
    }

    T ExtractMin() {
        assert(_count > 0);
        T min = _heapPtr[0].Value;
        --_count;
        _heapPtr[0] = _heapPtr[_count];
        int i = 0;
        for (;;) {
            int s = i;
            int left = 2 * i + 1;
            int right = left + 1;
            if (left < _count && _heapPtr[left].Priority < _heapPtr[s].Priority)
                s = left;
            if (right < _count && _heapPtr[right].Priority < _heapPtr[s].Priority)
                s = right;
            if (s == i)
                break;
            std::swap(_heapPtr[i], _heapPtr[s]);
            i = s;
        }
        return min;
    }

    float PeekPriority() const {
        assert(_count > 0);
        return _heapPtr[0].Priority;
    }

    void Clear() { _count = 0; }

    void Dispose() {
        _heap.reset();
        _heapPtr = nullptr;
        _count = 0;
        _capacity = 0;
    }

private:
    void Grow() {
        // A disposed heap has no capacity left to double.
        int capacity = _capacity > 0 ? _capacity * 2 : 1;
        auto heap = std::make_unique_for_overwrite<Element[]>(static_cast<std::size_t>(capacity));
        if (_count > 0)
            std::memcpy(heap.get(), _heapPtr, sizeof(Element) * static_cast<std::size_t>(_count));
        _heap = std::move(heap);
        _heapPtr = _heap.get();
        _capacity = capacity;
    }

    std::unique_ptr<Element[]> _heap;
    Element* _heapPtr = nullptr;
    int _count = 0;
    int _capacity = 0;
};

}  // namespace ql
