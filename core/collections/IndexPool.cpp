/*
 * Serves the last released index first and otherwise counts upward: Get, Get, Release(0), Get
 * yields 0, 1 and 0.
 */
#include "core/collections/IndexPool.h"

namespace ql {

IndexPool::IndexPool(int capacity) {
    // A negative capacity would become a huge size_t in reserve.
    if (capacity > 0)
        _indices.reserve(static_cast<std::size_t>(capacity));
}

int IndexPool::Get() {
    if (_indices.empty())
        return _nextIndex++;
    int index = _indices.back();
    _indices.pop_back();
    return index;
}

void IndexPool::Release(int index) {
    _indices.push_back(index);
}

int IndexPool::Capacity() const {
    return static_cast<int>(_indices.capacity());
}

}  // namespace ql
