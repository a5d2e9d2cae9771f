#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace ql::base::detail {

// A first-in first-out queue over one buffer that only grows, so a steady
// stream of items allocates nothing once it has reached its size (a deque
// frees and takes a block every few items). T must be default-constructible
// and movable; a taken slot keeps a moved-from T until it is reused.
template <class T>
class RingQueue {
public:
    bool empty() const noexcept { return _count == 0; }
    std::size_t size() const noexcept { return _count; }

    void push(T item) {
        if (_count == _ring.size()) Grow();
        _ring[(_head + _count) % _ring.size()] = std::move(item);
        ++_count;
    }

    // Only when not empty.
    T pop() {
        T item = std::move(_ring[_head]);
        _head = (_head + 1) % _ring.size();
        --_count;
        return item;
    }

    void swap(RingQueue& other) noexcept {
        _ring.swap(other._ring);
        std::swap(_head, other._head);
        std::swap(_count, other._count);
    }

private:
    void Grow() {
        std::vector<T> larger(_ring.empty() ? kInitialCapacity : _ring.size() * 2);
        for (std::size_t i = 0; i < _count; ++i) larger[i] = std::move(_ring[(_head + i) % _ring.size()]);
        _ring.swap(larger);
        _head = 0;
    }

    static constexpr std::size_t kInitialCapacity = 16;

    std::vector<T> _ring;
    std::size_t _head = 0;
    std::size_t _count = 0;
};

}  // namespace ql::base::detail
