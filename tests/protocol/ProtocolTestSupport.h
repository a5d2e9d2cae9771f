#pragma once

#include <flatbuffers/flatbuffers.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace ql::test {

// The bytes of a fixture converted at build time ("server_error.bin",
// "server_error.bin.gz").
std::vector<uint8_t> LoadFixture(const std::string& name);

// Gzip with zlib's own deflate, for inputs the fixtures cannot hold (large or
// hand-made payloads).
std::vector<uint8_t> GzipWithZlib(const std::vector<uint8_t>& bytes);

// Whether a field is present in a table (generated tables hide their base).
template <class T>
bool HasField(const T* table, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

template <class T>
const uint8_t* AddressOfField(const T* table, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(table)->GetAddressOf(field);
}

// Decodes a finished buffer with flatc from the schema (`schema`.fbs,
// `rootType` its full name), independently of our readers. Only the fields
// present on the wire appear, with enums by name.
nlohmann::json DecodeWithFlatc(std::span<const uint8_t> buffer, const std::string& schema,
                               const std::string& rootType);

// Every member of a generated union by tag, read through its name function:
// a tag without a member has an empty name. Tag 0 is NONE.
template <class Enum>
std::map<int, std::string> UnionMembers(const char* (*name)(Enum)) {
    std::map<int, std::string> members;
    for (int tag = 0; tag <= 255; ++tag) {
        const std::string n = name(static_cast<Enum>(tag));
        if (!n.empty())
            members[tag] = n;
    }
    return members;
}

}  // namespace ql::test
