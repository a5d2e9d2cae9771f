#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace ql::test {

// The bytes flatc wrote for a fixture of tests/model/items/fixtures.
inline std::vector<uint8_t> ReadFurnitureFixture(const std::string& name) {
    std::ifstream in(std::string(QL_FURNITURE_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    if (!in)
        throw std::runtime_error("no fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ql::test
