#pragma once

#include <cstddef>
#include <iterator>
#include <ranges>

namespace ql {

// Lookups in sequences. Pure, thread-safe as far as the sequences are.
class ListExtensions {
public:
    // The element at index, or nullptr when index is negative or not below
    // the count.
    template <class List>
    static auto GetOrNull(const List& list, std::ptrdiff_t index) -> decltype(&*std::begin(list)) {
        if (index < 0 || static_cast<size_t>(index) >= std::size(list))
            return nullptr;
        return &*std::next(std::begin(list), index);
    }

    // The position of the first element for which predicate holds, or -1;
    // enumeration stops at the first match.
    template <class Range, class Predicate>
    static int IndexOf(const Range& list, Predicate predicate) {
        int index = 0;
        for (const auto& element : list) {
            if (predicate(element))
                return index;
            ++index;
        }
        return -1;
    }

    // A lazy view of the positions of all elements for which predicate
    // holds, in increasing order; each pass walks the list again. The view
    // refers to the list, which must outlive it.
    template <class List, class Predicate>
    static auto IndexesOf(const List& list, Predicate predicate) {
        return std::views::iota(std::size_t{0}, std::size(list)) |
               std::views::filter([&list, predicate](std::size_t i) { return predicate(list[i]); });
    }
};

}  // namespace ql
