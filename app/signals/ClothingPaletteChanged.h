#pragma once

#include <cstdint>
#include <memory>

namespace ql {

class ClothingPaletteMap;
class ColorId;
enum class ClothingType : std::int32_t;

// Signal payload: a clothing colour palette changed.
struct ClothingPaletteChanged {
    std::shared_ptr<ClothingPaletteMap> Palette;
    ql::ClothingType ClothingType{};
    std::shared_ptr<ql::ColorId> ColorId;
};

}  // namespace ql
