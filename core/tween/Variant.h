#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/ui/StyleColor.h"
#include "engine/ui/StyleFloat.h"
#include "engine/ui/StyleLength.h"
#include "engine/ui/StyleRotate.h"
#include "engine/ui/StyleScale.h"
#include "engine/ui/StyleTranslate.h"

namespace ql::tweening {

template <class T>
concept VariantValue = std::is_same_v<T, char16_t> || std::is_same_v<T, std::uint8_t> ||
    std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, engine::Quaternion> ||
    std::is_same_v<T, engine::Vector2> || std::is_same_v<T, engine::Vector3> ||
    std::is_same_v<T, engine::Vector4> || std::is_same_v<T, engine::Color> ||
    std::is_same_v<T, engine::StyleFloat> || std::is_same_v<T, engine::StyleLength> ||
    std::is_same_v<T, engine::StyleColor> || std::is_same_v<T, engine::StyleScale> ||
    std::is_same_v<T, engine::StyleRotate> || std::is_same_v<T, engine::StyleTranslate>;

// A tween's start or end value, whatever its type: 32 bytes that hold one
// value written at the start, the rest zero. It records no type; the
// provider that wrote a variant is the one that reads it. Plain value.
struct Variant {
    alignas(8) unsigned char bytes[32] = {};

    constexpr Variant() = default;
    template <VariantValue T>
    Variant(const T& value) {
        static_assert(sizeof(T) <= sizeof(bytes) && std::is_trivially_copyable_v<T>);
        std::memcpy(bytes, &value, sizeof(T));
    }

    template <VariantValue T>
    T As() const {
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
};

}  // namespace ql::tweening
