/*
 * Checks three small helpers against literal results: the packing, text and hash of a
 * four-character code, the equality of a country code and region pair, and the comparison of
 * pointers by identity. The tests build their own locals and share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "base/Exceptions.h"
#include "core/FourCC.h"
#include "core/PhoneNumberCountry.h"
#include "core/ReferenceEqualityComparer.h"

namespace ql {
namespace {

TEST(FourCCTest, BytesAreReadMostSignificantFirst) {
    const uint8_t bytes[] = {0x00, 'R', 'I', 'F', 'F', 0x00};
    // Offset 1 skips the leading zero and reads indices 1 to 4. 'R' is 0x52 and lands in the top
    // byte, which gives 0x52494646.
    const auto code = FourCC::Create(bytes, 1);
    EXPECT_EQ(code, FourCC(uint8_t{'R'}, uint8_t{'I'}, uint8_t{'F'}, uint8_t{'F'}));
    EXPECT_EQ(code, FourCC('R', 'I', 'F', 'F'));
    EXPECT_EQ(code.Value(), 0x52494646u);
    EXPECT_EQ(code.ToString(), "RIFF");
    EXPECT_TRUE(code.Equals(bytes, 1));
    // Offset 2 still fits, since it covers indices 2 to 5, so the answer is false rather than an
    // exception.
    EXPECT_FALSE(code.Equals(bytes, 2));
    EXPECT_EQ(code.GetHashCode(), 0x52494646);
    try {
        // Four bytes from offset 3 would need index 6, but the array ends at index 5.
        FourCC::Create(bytes, 3);
        ADD_FAILURE() << "an offset past the end was taken";
    } catch (const base::ArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Offset and length were out of bounds for the array. (Parameter 'byteOffset')");
        EXPECT_EQ(e.ParamName(), "byteOffset");
    }
}

TEST(FourCCTest, CharactersAndHighBytes) {
    // A 16-bit character code overflows into the next byte, modulo 2^32.
    EXPECT_EQ(FourCC(u'\x0100', u'\0', u'\0', u'\0').Value(), 0u);
    // 0x0100 shifted left by 16 is 0x01000000, and adding it to 0x61000000 carries into the 'a'
    // byte. A bitwise OR would leave 0x61000000 instead.
    EXPECT_EQ(FourCC(u'a', u'\x0100', u'\0', u'\0').Value(), 0x62000000u);
    // Bytes of 0x80 and above are characters of those codes.
    EXPECT_EQ(FourCC(uint8_t{0xE9}, uint8_t{'a'}, uint8_t{'b'}, uint8_t{'c'}).ToString(),
              "\xC3\xA9"
              "abc");
}

TEST(PhoneNumberCountryTest, EqualityIsCaseSensitiveOnRegion) {
    const PhoneNumberCountry us{1, "US"};
    EXPECT_EQ(us, (PhoneNumberCountry{1, "US"}));
    EXPECT_NE(us, (PhoneNumberCountry{1, "us"}));
    EXPECT_NE(us, (PhoneNumberCountry{44, "US"}));
    EXPECT_EQ(PhoneNumberCountry::Invalid, (PhoneNumberCountry{0, std::nullopt}));
    // A missing region and an empty one are different values, so nullopt must not be folded into
    // "".
    EXPECT_NE(PhoneNumberCountry::Invalid, (PhoneNumberCountry{0, ""}));
    EXPECT_EQ(us.GetHashCode(), (PhoneNumberCountry{1, "US"}).GetHashCode());
}

TEST(ReferenceEqualityComparerTest, DistinctEqualObjectsAreDifferent) {
    const std::string a = "same";
    const std::string b = "same";
    const auto& comparer = ReferenceEqualityComparer<std::string>::Instance();
    EXPECT_FALSE(comparer.Equals(&a, &b));
    EXPECT_TRUE(comparer.Equals(&a, &a));
    EXPECT_TRUE(comparer.Equals(nullptr, nullptr));
    EXPECT_EQ(comparer.GetHashCode(nullptr), 0u);
    // The hash comes from the string's content while equality comes from the address. Equal
    // strings therefore collide, which is allowed because one pointer still gives one hash.
    EXPECT_EQ(comparer.GetHashCode(&a), std::hash<std::string>{}("same"));
    EXPECT_EQ(&comparer, &ReferenceEqualityComparer<std::string>::Instance());

    // The comparer type serves as both hasher and equality. The pointers to a and b share a hash
    // but stay separate entries, and the second insert of &a adds nothing.
    std::unordered_set<const std::string*, ReferenceEqualityComparer<std::string>,
                       ReferenceEqualityComparer<std::string>>
        set;
    set.insert(&a);
    set.insert(&b);
    set.insert(&a);
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace ql
