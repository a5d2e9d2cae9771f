#pragma once

#include <string>

#include "engine/ui/UiImage.h"

namespace ql::test {

// Compares a drawn picture with tests/engine/ui/golden/<name>.png: every
// channel within `tolerance`, and at most `maxBad` pixels beyond it (font
// rasterisation may shift an edge). On a mismatch the actual picture and a
// difference image are written to the test output folder. With
// QL_UPDATE_GOLDEN set the golden is written first.
void ExpectMatchesGolden(const engine::UiImage& actual, const std::string& name, int tolerance = 8,
                         int maxBad = 40);

}  // namespace ql::test
