#pragma once

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Log.h"

namespace ql::test {

class TestDescriptorProvider;

// The bytes flatc wrote from tests/model/items/fixtures/outfits.
std::vector<uint8_t> ReadOutfitFixture(const std::string& name);

// The fixture's root table, verified first: a test fails rather than read a
// broken buffer.
template <class T>
const T* VerifiedRoot(const std::vector<uint8_t>& bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (!verifier.VerifyBuffer<T>(nullptr)) {
        ADD_FAILURE() << "fixture does not verify";
        return nullptr;
    }
    return flatbuffers::GetRoot<T>(bytes.data());
}

// The same for a buffer a test has just written.
template <class T>
const T* VerifiedRoot(const flatbuffers::FlatBufferBuilder& builder) {
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    if (!verifier.VerifyBuffer<T>(nullptr)) {
        ADD_FAILURE() << "written buffer does not verify";
        return nullptr;
    }
    return flatbuffers::GetRoot<T>(builder.GetBufferPointer());
}

// Caches the clothing and pet species of outfit_descriptors: hair-front
// linked to hair-back, shirt, hat, the cat's traits t1 and t2, its clothing
// e1, cat-cap (Mythical), cat-scarf and cat-apron (Common), feline-collar
// for the parent species, dog-collar for another, and the species cat
// (Rare, child of feline) and feline.
void CacheOutfitDescriptors(TestDescriptorProvider& provider);

// Collects the warnings logged while it lives.
class WarningLines {
public:
    WarningLines() { Log::LogAdded.Add(_handler); }
    ~WarningLines() { Log::LogAdded.Remove(_handler); }
    std::vector<std::string> lines;

private:
    Log::LogAddedHandler _handler{[this](LogLevel level, const std::string& text) {
        if (level == LogLevel::Warning)
            lines.push_back(text);
    }};
};

}  // namespace ql::test
