#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ql {

// The ordered list of every localization key; a key's position is its index
// throughout the localization layer. Immutable once created.
class StringIndex {
public:
    static std::shared_ptr<const StringIndex> Create(std::vector<std::string> keys) {
        return std::shared_ptr<const StringIndex>(new StringIndex(std::move(keys)));
    }

    int KeyCount() const { return static_cast<int>(_keys.size()); }
    const std::vector<std::string>& Keys() const { return _keys; }
    const std::string& operator[](int index) const { return _keys.at(static_cast<size_t>(index)); }

private:
    explicit StringIndex(std::vector<std::string> keys) : _keys(std::move(keys)) {}

    std::vector<std::string> _keys;
};

}  // namespace ql
