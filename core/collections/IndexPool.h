#pragma once

#include <vector>

namespace ql {

// Hands out small integer slots and takes them back for reuse, most recently
// released first. Not thread-safe. Release does not check that the index was
// handed out or that it is not already released; a double release hands the
// same index out twice.
class IndexPool {
public:
    explicit IndexPool(int capacity);

    int Get();
    void Release(int index);

    // Room for released entries, not a bound on the indices handed out.
    int Capacity() const;

private:
    std::vector<int> _indices;
    int _nextIndex = 0;
};

}  // namespace ql
