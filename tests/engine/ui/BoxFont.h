#pragma once

#include <filesystem>

namespace ql::test {

// Writes a TrueType font whose every printable ASCII glyph is a box of one
// em (1000 units) square: advance 1 em, ascender 0.8 em, descender 0.2 em,
// no line gap, the space empty. At size N every character is N wide and a
// line is N tall, so text layout can be checked to the exact pixel.
void WriteBoxFont(const std::filesystem::path& path);

}  // namespace ql::test
