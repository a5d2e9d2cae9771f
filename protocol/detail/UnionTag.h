#pragma once

#include <cstdint>

namespace ql::detail {

// The tag of table T in a generated union, read from the union's traits
// (`AnyServerContentTraits`, `AnyClientContentTraits`), so that code listing
// members by type never restates a number; a table that is no member of the
// union does not compile.
template <template <class> class Traits, class T>
constexpr uint8_t UnionTagOf() {
    constexpr auto tag = Traits<T>::enum_value;
    static_assert(static_cast<uint8_t>(tag) != 0, "not a member of the union");
    return static_cast<uint8_t>(tag);
}

}  // namespace ql::detail
