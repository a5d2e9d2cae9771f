#pragma once

#include <string>

namespace ql::test {

// The LZMA "alone" layout (5 property bytes, an 8-byte size, the stream with
// its end marker), made with liblzma's encoder for fixtures.
class LzmaAlone {
public:
    static std::string Encode(const std::string& data);
};

}  // namespace ql::test
