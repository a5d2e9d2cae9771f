/*
 * Compares HashBuilder with known values, with a small reference FNV-1a and with equivalent chains
 * of simpler calls. A chain starts with Create, folds in values one after another and ends with
 * ToHash, so the order of the calls is part of the result. These tests fix the exact numbers, and
 * a change to the folding shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/HashBuilder.h"

namespace ql {
namespace {

// FNV-1a over UTF-16 code units written by the compiler, independent of the
// builder's own UTF-8 decoding.
uint64_t ReferenceHash(std::u16string_view units) {
    // Each step folds in a whole 16-bit unit, not its two bytes, and the multiplication wraps
    // modulo 2^64.
    uint64_t hash = HashBuilder::OffsetBasis;
    for (char16_t u : units) {
        hash = (hash ^ u) * HashBuilder::FnvPrime;
    }
    return hash;
}

TEST(HashBuilderTest, KnownVectors) {
    EXPECT_EQ(HashBuilder::Hash(""), 0xCBF29CE484222325ull);
    EXPECT_EQ(HashBuilder::Hash("abc"), 0xE71FA2190541574Bull);
    // The 32-bit hash is the two halves of the 64-bit one XORed: 0xE71FA219 ^ 0x0541574B =
    // 0xE25EF552.
    EXPECT_EQ(HashBuilder::Hash32("abc"), 0xE25EF552u);
}

TEST(HashBuilderTest, NoTextDiffersFromEmptyText) {
    const auto none = HashBuilder::Create().AddString(std::nullopt).ToHash();
    const auto empty = HashBuilder::Create().AddString("").ToHash();
    EXPECT_EQ(empty, HashBuilder::OffsetBasis);
    // A missing text folds in a single zero, which leaves only the multiplication. An empty text
    // folds in nothing.
    EXPECT_EQ(none, HashBuilder::OffsetBasis * HashBuilder::FnvPrime);
    EXPECT_NE(none, empty);
}

TEST(HashBuilderTest, TextIsHashedByUtf16CodeUnits) {
    struct Case {
        const char* utf8;
        std::u16string_view utf16;
    };
    const Case cases[] = {
        {"abc", u"abc"},
        {"caf\xC3\xA9", u"caf\u00E9"},  // Latin-1: one unit, same as FNV-1a of the byte
        {"\xE2\x82\xAC"
         "5",
         u"\u20AC"
         "5"},                                // a unit above 255 is XORed in whole
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the BMP: two surrogate units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HashBuilder::Hash(c.utf8), ReferenceHash(c.utf16)) << c.utf8;
    }
    // A Latin-1 text gives the standard FNV-1a of its Latin-1 bytes, not of UTF-8.
    uint64_t latin1 = HashBuilder::OffsetBasis;
    for (uint8_t b : {uint8_t('c'), uint8_t('a'), uint8_t('f'), uint8_t(0xE9)}) {
        latin1 = (latin1 ^ b) * HashBuilder::FnvPrime;
    }
    EXPECT_EQ(HashBuilder::Hash("caf\xC3\xA9"), latin1);
}

TEST(HashBuilderTest, MalformedUtf8HashesAsReplacementCharacter) {
    // The literal is split because a hex escape takes as many hex digits as follow, and b is one.
    EXPECT_EQ(HashBuilder::Hash("a\xFF"
                                "b"),
              ReferenceHash(u"a\uFFFDb"));
    // The two bytes of the cut sequence give one replacement character together, not one each.
    EXPECT_EQ(HashBuilder::Hash("a\xE2\x82"), ReferenceHash(u"a\uFFFD"));
}

TEST(HashBuilderTest, IntegersFoldLeastSignificantByteFirst) {
    EXPECT_EQ(HashBuilder::Create().AddInt(1).ToHash(),
              HashBuilder::Create().AddByte(1).AddByte(0).AddByte(0).AddByte(0).ToHash());
    EXPECT_EQ(HashBuilder::Create().AddUInt(0x01020304u).ToHash(),
              HashBuilder::Create().AddByte(4).AddByte(3).AddByte(2).AddByte(1).ToHash());
    // The low half goes first, in keeping with the byte order of the smaller integers.
    EXPECT_EQ(HashBuilder::Create().AddULong(0x0102030405060708ull).ToHash(),
              HashBuilder::Create().AddUInt(0x05060708u).AddUInt(0x01020304u).ToHash());
    EXPECT_EQ(HashBuilder::Create().AddBool(true).ToHash(), HashBuilder::Create().AddByte(1).ToHash());
    EXPECT_EQ(HashBuilder::Create().AddBool(false).ToHash(), HashBuilder::Create().AddByte(0).ToHash());
}

TEST(HashBuilderTest, ColourAndGuidFoldTheirBytesInOrder) {
    struct Color32 {
        uint8_t r, g, b, a;
    };
    // Red is folded first, so it matches the lowest byte of the integer: 1, 2, 3, 4 reads as
    // 0x04030201.
    EXPECT_EQ(HashBuilder::Create().AddColor(Color32{1, 2, 3, 4}).ToHash(),
              HashBuilder::Create().AddUInt(0x04030201u).ToHash());

    std::array<uint8_t, 16> bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const base::Guid guid{std::span<const uint8_t, 16>(bytes)};
    // FNV-1a from 0 over the bytes 0..15, computed outside this code.
    EXPECT_EQ(HashBuilder::Create(0).AddGuid(guid).ToHash(), 0xB9047072062519C0ull);
}

TEST(HashBuilderTest, ContinuesFromGivenHash) {
    // The hash so far is the builder's whole state for text, so hashing can stop after "ab" and
    // resume from the number.
    const auto split = HashBuilder::Create(HashBuilder::Hash("ab")).AddString("c").ToHash();
    EXPECT_EQ(split, HashBuilder::Hash("abc"));
}

}  // namespace
}  // namespace ql
