#pragma once

#include <functional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ql {

// Sequence helpers keyed by a selector. Pure functions.
class LinqExtensions {
public:
    // An equality of elements by key, usable as both the equality and the
    // hash of unordered containers.
    template <class Selector>
    struct KeyComparer {
        Selector selector;
        template <class T>
        bool operator()(const T& a, const T& b) const {
            return selector(a) == selector(b);
        }
        template <class T>
        size_t operator()(const T& a) const {
            using Key = std::remove_cvref_t<decltype(selector(a))>;
            return std::hash<Key>{}(selector(a));
        }
    };

    // The elements whose key has not been seen before, in source order.
    template <class Range, class Selector>
    static auto DistinctBy(const Range& source, Selector identitySelector) {
        using Element = std::remove_cvref_t<decltype(*std::begin(source))>;
        using Key = std::remove_cvref_t<decltype(identitySelector(*std::begin(source)))>;
        std::vector<Element> result;
        std::unordered_set<Key> seen;
        for (const auto& element : source) {
            if (seen.insert(identitySelector(element)).second)
                result.push_back(element);
        }
        return result;
    }

    template <class Selector>
    static KeyComparer<Selector> By(Selector identitySelector) {
        return KeyComparer<Selector>{std::move(identitySelector)};
    }
};

}  // namespace ql
