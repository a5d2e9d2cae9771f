/*
 * Checks how an outfit's id follows from its content, how edits change that content and what
 * survives the wire. Expected ids come from Fnv, fed in the order the outfit must use: the
 * fallback flag, the pieces as worn, then the outfit id of the pet. The wire tests serialise,
 * verify and read back, and the edit tests compare the descriptor ids that IdsOf lists. Tests that
 * need cached descriptors register a provider and load the outfit fixture into it before they
 * touch an outfit.
 */
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <string>
#include <vector>

#include "OutfitFixtures.h"
#include "TestDescriptorProvider.h"
#include "base/Exceptions.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/ItemMetaData.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/PetInfo.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

// FNV-1a written out again, so that the outfit's id is checked against the
// rule itself and not against the hash class it uses.
struct Fnv {
    uint64_t hash = 0xcbf29ce484222325ull;
    // XOR comes before the multiplication, which is what sets FNV-1a apart from FNV-1. The value
    // goes in whole, so a 16-bit unit takes one step and not two. The product is meant to wrap at
    // 64 bits.
    Fnv& Step(uint32_t value) {
        hash = (hash ^ value) * 0x100000001b3ull;
        return *this;
    }
    // Folds the four bytes, lowest first: 259 gives 3, 1, 0, 0 and -1 gives FF four times. The
    // cast to unsigned keeps the shift well defined for negative values.
    Fnv& Int(int32_t value) {
        for (int i = 0; i < 4; ++i)
            Step((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return *this;
    }
    // The first word is a constant 1, followed by the low and then the high 32 bits of the hash.
    ObjectId Id() const {
        return ObjectId(1, static_cast<int32_t>(static_cast<uint32_t>(hash)),
                        static_cast<int32_t>(static_cast<uint32_t>(hash >> 32)));
    }
};

using Pieces = std::vector<ClothingEntity>;

// By default a piece has colour 0, is not account-bound and has no metadata. The id may be null,
// which is not the same as empty.
ClothingEntity Piece(std::optional<std::string> id, int32_t colour = 0, bool bound = false,
                     std::shared_ptr<const ItemMetaData> metadata = nullptr) {
    return ClothingEntity(std::move(id), ColorId(colour), bound, std::move(metadata));
}

// Each call makes a new object. Pieces compare equal only when they share one, so a test of equal
// pieces has to reuse the result.
std::shared_ptr<const ItemMetaData> Numbered(std::string stack, int32_t number) {
    return std::make_shared<const ItemMetaData>(std::nullopt, std::nullopt,
                                                NFIItemMetadata{std::move(stack), number});
}

// The pet's own outfit includes fallbacks, so its hash starts with a step of 1.
std::shared_ptr<PetEntity> PetWearing(Pieces clothing, std::string stackId = "7") {
    auto info = std::make_shared<PetInfo>("Mittens", std::move(stackId),
                                          std::make_shared<Outfit>(std::move(clothing), true));
    return std::make_shared<PetEntity>("cat", info, nullptr);
}

// Keeps the wearing order and the null ids, so a comparison also catches moved pieces.
std::vector<std::optional<std::string>> IdsOf(const Outfit& outfit) {
    std::vector<std::optional<std::string>> ids;
    for (const ClothingEntity& entity : outfit.Clothing())
        ids.push_back(entity.DescriptorId());
    return ids;
}

using Ids = std::vector<std::optional<std::string>>;

TEST(OutfitId, AnEmptyOutfitHashesOnlyItsFallbackFlag) {
    const Outfit without(Pieces{}, false);
    const Outfit with(Pieces{}, true);
    // Even with nothing worn the flag takes a step, so the two empty outfits end with different
    // hashes.
    EXPECT_EQ(without.Id(), Fnv().Step(0).Id());
    EXPECT_EQ(with.Id(), Fnv().Step(1).Id());
    EXPECT_EQ(without.Id().A(), 1);
    EXPECT_NE(without.Id(), with.Id());
    // A default-built outfit is empty and leaves fallbacks out.
    EXPECT_EQ(Outfit().Id(), without.Id());
}

TEST(OutfitId, EachPieceFoldsItsIdUnitsColourBytesBindingAndMetadata) {
    struct Case {
        const char* name;
        ClothingEntity piece;
        Fnv expected;
    };
    // Each row starts with a step of 1 because the outfits below include fallbacks. A null id adds
    // a zero unit where an empty id adds nothing, which keeps the two apart. Metadata adds its
    // stack id and number after the binding, and without metadata nothing follows.
    const Case cases[] = {
        // One 16-bit unit for é, not its two UTF-8 bytes; 259 as 3, 1, 0, 0.
        {"accented id, colour 259, bound", Piece(std::string("\xC3\xA9"), 259, true),
         Fnv().Step(1).Step(0xE9).Int(259).Step(1)},
        // A character beyond the 16-bit plane is its two surrogate units.
        {"emoji id", Piece(std::string("\xF0\x9F\x98\x80"), 0),
         Fnv().Step(1).Step(0xD83D).Step(0xDE00).Int(0).Step(0)},
        {"null id, colour -1", Piece(std::nullopt, -1), Fnv().Step(1).Step(0).Int(-1).Step(0)},
        {"empty id", Piece(std::string(), 0), Fnv().Step(1).Int(0).Step(0)},
        {"numbered copy", Piece(std::string("a"), 0, false, Numbered("s", 5)),
         Fnv().Step(1).Step('a').Int(0).Step(0).Step('s').Int(5)},
    };
    for (const Case& c : cases) {
        const Outfit outfit(Pieces{c.piece}, true);
        EXPECT_EQ(outfit.Id(), c.expected.Id()) << c.name;
    }
}

TEST(OutfitId, APetAddsTheThreeWordsOfItsOutfitId) {
    const auto pet = PetWearing({Piece(std::string("t1"))});
    const ObjectId petOutfit = pet->GetOutfit()->Id();
    const Outfit outfit(Pieces{Piece(std::string("x"), 2)}, pet, false);
    // The flag 0, the unit 'x', colour 2 and an unbound piece come first, then the pet's outfit
    // id. The pet's name and stack id take no part, so pets dressed alike count the same here.
    const ObjectId expected =
        Fnv().Step(0).Step('x').Int(2).Step(0).Int(petOutfit.A()).Int(petOutfit.B()).Int(petOutfit.C()).Id();
    EXPECT_EQ(outfit.Id(), expected);
}

TEST(OutfitId, OutfitsThatLookDifferentHaveDifferentIds) {
    struct Case {
        const char* name;
        Outfit a;
        Outfit b;
    };
    const auto metadata = Numbered("s", 1);
    const Case cases[] = {
        {"two pieces swapped", Outfit(Pieces{Piece(std::string("a")), Piece(std::string("b"))}, true),
         Outfit(Pieces{Piece(std::string("b")), Piece(std::string("a"))}, true)},
        // Both colours write the same byte to the wire.
        {"colour 3 against 259", Outfit(Pieces{Piece(std::string("a"), 3)}, true),
         Outfit(Pieces{Piece(std::string("a"), 259)}, true)},
        {"null against empty id", Outfit(Pieces{Piece(std::nullopt)}, true),
         Outfit(Pieces{Piece(std::string())}, true)},
        {"bound against tradable", Outfit(Pieces{Piece(std::string("a"), 0, true)}, true),
         Outfit(Pieces{Piece(std::string("a"), 0, false)}, true)},
        {"numbered against plain", Outfit(Pieces{Piece(std::string("a"), 0, false, metadata)}, true),
         Outfit(Pieces{Piece(std::string("a"))}, true)},
        {"with and without a pet", Outfit(Pieces{}, PetWearing({}), true), Outfit(Pieces{}, true)},
        {"pets in other clothes", Outfit(Pieces{}, PetWearing({Piece(std::string("t1"))}), true),
         Outfit(Pieces{}, PetWearing({Piece(std::string("t2"))}), true)},
    };
    // The ids and the comparison are checked on the same pair, as both have to tell the outfits
    // apart.
    for (const Case& c : cases) {
        EXPECT_NE(c.a.Id(), c.b.Id()) << c.name;
        EXPECT_FALSE(Outfit::Equals(&c.a, &c.b)) << c.name;
    }

    flatbuffers::FlatBufferBuilder b3, b259;
    // Index 1 is the colour pair, so it must keep its place in the table above.
    b3.Finish(cases[1].a.Serialize(b3));
    b259.Finish(cases[1].b.Serialize(b259));
    const auto* l3 = test::VerifiedRoot<fbs::clothing::ClothingEntityList>(b3);
    const auto* l259 = test::VerifiedRoot<fbs::clothing::ClothingEntityList>(b259);
    ASSERT_TRUE(l3 && l259);
    // 259 is 256 + 3 and keeps only its low byte, so both lists carry 3 although the outfits' ids
    // differ. The id of an outfit in memory therefore has to come from the full colour, not from
    // its serialised form.
    EXPECT_EQ(l3->entities()->Get(0)->active_palette(), 3);
    EXPECT_EQ(l259->entities()->Get(0)->active_palette(), 3);
}

TEST(OutfitEquality, ComparesContentIdsAndTreatsNullApart) {
    const Outfit a(Pieces{Piece(std::string("a"), 4)}, true);
    // A separate object with the same content must be equal and must also give the same hash code.
    const Outfit same(Pieces{Piece(std::string("a"), 4)}, true);
    EXPECT_TRUE(Outfit::Equals(&a, &same));
    EXPECT_TRUE(a == same);
    EXPECT_EQ(a.GetHashCode(), same.GetHashCode());
    // Null equals only null, and either side may be null without being dereferenced.
    EXPECT_TRUE(Outfit::Equals(nullptr, nullptr));
    EXPECT_FALSE(Outfit::Equals(&a, nullptr));
    EXPECT_FALSE(Outfit::Equals(nullptr, &a));
}

TEST(OutfitId, ChangesOfTheOutfitAreSeenInItsId) {
    Outfit outfit(Pieces{Piece(std::string("shirt")), Piece(std::string("hat"))}, true);
    // Reading the id before the edits matters: an outfit that stored it and did not refresh it
    // would fail the comparisons below.
    const ObjectId before = outfit.Id();
    outfit.RemoveClothingFromSet({"hat"});
    EXPECT_EQ(IdsOf(outfit), (Ids{"shirt"}));
    EXPECT_EQ(outfit.Id(), Outfit(Pieces{Piece(std::string("shirt"))}, true).Id());
    EXPECT_NE(outfit.Id(), before);

    // The edits add up, and after each one the id must match that of an outfit newly built with
    // the same content.
    outfit.SetIncludeFallbacks(false);
    EXPECT_EQ(outfit.Id(), Outfit(Pieces{Piece(std::string("shirt"))}, false).Id());
    outfit.SetPet(PetWearing({}));
    EXPECT_EQ(outfit.Id(), Outfit(Pieces{Piece(std::string("shirt"))}, PetWearing({}), false).Id());
}

TEST(OutfitWire, TheColourTravelsAsOneSignedByte) {
    struct Case {
        int32_t written;
        int32_t read;
    };
    // The low eight bits survive and are read as signed. 259 leaves 3, 255 leaves -1, 200 becomes
    // 200 - 256 = -56, and -129 ends in the byte 7F, which is 127.
    const Case cases[] = {{0, 0}, {3, 3}, {259, 3}, {-1, -1}, {255, -1}, {200, -56}, {-129, 127}, {127, 127}};
    Pieces pieces;
    // The written colour also serves as the metadata number, which must come back in full while
    // the colour is cut to a byte. Negative colours are the bound ones, so both bindings make the
    // trip.
    for (const Case& c : cases)
        pieces.push_back(
            Piece("c" + std::to_string(c.written), c.written, c.written < 0, Numbered("n", c.written)));
    const Outfit outfit(pieces, false);

    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(outfit.Serialize(builder));
    const auto* list = test::VerifiedRoot<fbs::clothing::ClothingEntityList>(builder);
    ASSERT_NE(list, nullptr);
    // The list carries no fallback flag: outfits read from it include them.
    const auto read = Outfit::Read(list, nullptr);
    // The counts must agree before the pieces are compared by index.
    ASSERT_EQ(read->ClothingCount(), std::size(cases));
    EXPECT_TRUE(read->IncludeFallbacks());
    EXPECT_EQ(read->Pet(), nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ClothingEntity& piece = (*read)[i];
        EXPECT_EQ(piece.GetColorId().Raw, cases[i].read) << cases[i].written;
        EXPECT_EQ(piece.DescriptorId(), pieces[i].DescriptorId());
        EXPECT_EQ(piece.IsAccountBound(), pieces[i].IsAccountBound());
        ASSERT_NE(piece.Metadata(), nullptr);
        // Compared by content, because reading creates new metadata objects.
        EXPECT_EQ(*piece.Metadata(), *pieces[i].Metadata());
        EXPECT_EQ(list->entities()->Get(static_cast<flatbuffers::uoffset_t>(i))->descriptor_version(), 0);
    }
    // A missing list is an error and does not read as an empty outfit.
    EXPECT_THROW(Outfit::Read(nullptr, nullptr), base::ArgumentNullException);
}

TEST(OutfitRead, TheIdWorkedOutFromTheWireIsTheIdOfTheOutfitRead) {
    Pieces pieces;
    // 255 and -129 change on the wire, to -1 and 127, so an id worked out from the buffer has to
    // use the narrowed colour. One piece is bound and one carries metadata, to bring those steps
    // in as well.
    for (int palette : {0, 3, 255, -129})
        pieces.push_back(Piece("p" + std::to_string(palette), palette, palette < 0,
                               palette == 3 ? Numbered("n", 2) : nullptr));
    for (const Pieces& clothing : {pieces, Pieces{}}) {
        flatbuffers::FlatBufferBuilder builder;
        // Written without fallbacks, a fact the list does not carry. ReadId must therefore start
        // from the same assumption as Read, that they are included.
        builder.Finish(Outfit(clothing, false).Serialize(builder));
        const auto* list = test::VerifiedRoot<fbs::clothing::ClothingEntityList>(builder);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Outfit::ReadId(*list), Outfit::Read(list, nullptr)->Id()) << clothing.size() << " pieces";
    }
}

TEST(OutfitWire, APetBesideTheListIsReadWithTheOutfit) {
    test::RegisteredProvider provider;
    // The cache is filled before the pet is read from its fixture.
    test::CacheOutfitDescriptors(*provider.provider);
    const auto pet = test::ReadOutfitFixture("pet_entity");
    const auto* entity = test::VerifiedRoot<fbs::character::CharacterEntity>(pet);
    ASSERT_NE(entity, nullptr);
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(Outfit(Pieces{Piece(std::string("shirt"))}, true).Serialize(builder));
    const auto* list = test::VerifiedRoot<fbs::clothing::ClothingEntityList>(builder);

    // The last argument sets the fallback flag, which is otherwise true for an outfit read from a
    // list.
    const auto outfit = Outfit::Read(list, entity, false);
    EXPECT_FALSE(outfit->IncludeFallbacks());
    ASSERT_NE(outfit->Pet(), nullptr);
    EXPECT_EQ(outfit->Pet()->Id(), "cat_7");
    EXPECT_EQ(IdsOf(*outfit), (Ids{"shirt"}));
}

TEST(OutfitProvider, PiecesWhoseDescriptorsAreNotCachedAreLeftOut) {
    test::RegisteredProvider provider;
    test::CacheOutfitDescriptors(*provider.provider);
    const std::vector<std::string> ids{"shirt", "not-cached", "hat"};
    const Outfit outfit(ids, false, provider.provider.get());
    EXPECT_EQ(IdsOf(outfit), (Ids{"shirt", "hat"}));
    // With the uncached piece gone the hat has moved up to index 1. Pieces made from bare ids get
    // the default colour.
    EXPECT_EQ(outfit[1].GetColorId(), ColorId::Default());
    // Without a provider nothing is looked up, so every id is kept.
    EXPECT_EQ(IdsOf(Outfit(ids, false)), (Ids{"shirt", "not-cached", "hat"}));
}

TEST(OutfitEdits, RemovingAHairFrontTakesTheHairBackLinkedToIt) {
    test::RegisteredProvider provider;
    test::CacheOutfitDescriptors(*provider.provider);
    const auto pet = PetWearing({});
    // The account-bound hair back is another copy than the worn front's.
    const Outfit outfit(Pieces{Piece(std::string("shirt")), Piece(std::string("hair-front"), 2),
                               Piece(std::string("hair-back"), 7), Piece(std::string("hair-back"), 0, true),
                               Piece(std::string("hat"))},
                        pet, false);
    // The piece asked for has colour 0 and the worn front has colour 2, so the colour plays no
    // part in the match. The unbound hair back goes with it through the link, whatever its colour,
    // and the bound one stays.
    const auto removed = outfit.RemoveClothing(Piece(std::string("hair-front")), provider.provider.get());
    EXPECT_EQ(IdsOf(*removed), (Ids{"shirt", "hair-back", "hat"}));
    EXPECT_TRUE((*removed)[1].IsAccountBound());
    // The result includes fallbacks although the source did not, while the pet is carried over as
    // the same object.
    EXPECT_TRUE(removed->IncludeFallbacks());
    EXPECT_EQ(removed->Pet(), pet);
    // The edit returns a new outfit, so the original still has all five pieces.
    EXPECT_EQ(outfit.ClothingCount(), 5u);

    // Without the descriptors there is no link to follow.
    const auto alone = outfit.RemoveClothing(Piece(std::string("hair-front")), nullptr);
    EXPECT_EQ(IdsOf(*alone), (Ids{"shirt", "hair-back", "hair-back", "hat"}));
}

TEST(OutfitEdits, RequiredPiecesGoFirstInTheirOrderAndWornOnesStay) {
    const Pieces worn{Piece(std::string("a")), Piece(std::string("r2"))};
    const Pieces required{Piece(std::string("r1")), Piece(std::string("r2")), Piece(std::string("r3"))};
    // r2 is worn already, so it is neither added again nor moved. r1 and r3 go to the front in
    // their given order, which makes r1, r3, a, r2.
    const auto outfit = Outfit::PrependRequiredClothes(worn, required);
    EXPECT_EQ(IdsOf(*outfit), (Ids{"r1", "r3", "a", "r2"}));
    EXPECT_TRUE(outfit->IncludeFallbacks());
    EXPECT_EQ(outfit->Pet(), nullptr);
}

TEST(OutfitEdits, RemovingATypeKeepsOnlyDescribedPiecesOfOtherTypes) {
    test::RegisteredProvider provider;
    test::CacheOutfitDescriptors(*provider.provider);
    std::vector<std::shared_ptr<const ClothingDescriptor>> descriptors;
    for (const char* id : {"shirt", "hat"}) {
        std::shared_ptr<const ClothingDescriptor> descriptor;
        // The descriptor is handed back through the last argument and may be used only when the
        // call returns true.
        ASSERT_TRUE(CachedDescriptorLookups::TryGetDescriptor(provider.provider.get(), id, descriptor));
        descriptors.push_back(descriptor);
    }
    Outfit outfit(
        Pieces{Piece(std::string("hat")), Piece(std::string("shirt")), Piece(std::string("undescribed"))},
        true);
    // Edits the outfit in place and returns the same object, unlike RemoveClothing, which leaves
    // its source alone.
    EXPECT_EQ(&outfit.RemoveClothingOfType(ClothingType::Hat, descriptors), &outfit);
    // The hat goes because of its type. The undescribed piece goes too, since no descriptor in the
    // list tells its type.
    EXPECT_EQ(IdsOf(outfit), (Ids{"shirt"}));
}

TEST(Outfit, BodySizeDefaultAndIndex) {
    const Outfit outfit(Pieces{Piece(std::string("shirt")), Piece(std::string("humanoid-size-tall"), 1),
                               Piece(std::string("humanoid-size-small"))},
                        false);
    ASSERT_TRUE(outfit.BodySize().has_value());
    // Two pieces carry a size id, and the first one worn wins.
    EXPECT_EQ(outfit.BodySize()->DescriptorId(), "humanoid-size-tall");
    // A null id is passed over, and "humanoid" on its own is not a size.
    EXPECT_FALSE(Outfit(Pieces{Piece(std::nullopt), Piece(std::string("humanoid"))}, false).BodySize());
    // Three pieces have the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(outfit[3], base::IndexOutOfRangeException);

    const auto& standard = Outfit::Default();
    // Both calls must return the same shared default, not a new outfit each time.
    EXPECT_EQ(standard, Outfit::Default());
    EXPECT_EQ(IdsOf(*standard), (Ids{"body-flesh"}));
    EXPECT_EQ((*standard)[0].GetColorId(), ColorId::Default());
    EXPECT_TRUE(standard->IncludeFallbacks());
    EXPECT_EQ(standard->Pet(), nullptr);
}

TEST(ClothingEntityValue, EqualPiecesShareTheirMetadataObject) {
    // Pieces compare the metadata object itself and not its content, so equal metadata built anew
    // makes them differ. An outfit's id, by contrast, folds in the stack id and number.
    const auto metadata = Numbered("s", 1);
    const ClothingEntity piece = Piece(std::string("a"), 3, true, metadata);
    struct Case {
        const char* name;
        ClothingEntity other;
        bool equal;
    };
    const Case cases[] = {
        {"a copy", piece, true},
        {"the same fields and object", Piece(std::string("a"), 3, true, metadata), true},
        {"equal metadata in another object", Piece(std::string("a"), 3, true, Numbered("s", 1)), false},
        {"no metadata", Piece(std::string("a"), 3, true), false},
        {"another colour", piece.WithColor(ColorId(4)), false},
        {"another binding", piece.WithAccountBound(false), false},
        {"other metadata, bound again", piece.WithMetadata(nullptr, true), false},
        {"a null id", Piece(std::nullopt, 3, true, metadata), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(piece == c.other, c.equal) << c.name;
    // The key reads the numbered copy's stack id.
    EXPECT_EQ(piece.Key(), ItemKey(ItemType::Clothing, "a", true, "s"));
    // Without metadata the key has no stack id at all, which is not the same as an empty one.
    EXPECT_EQ(piece.WithMetadata(nullptr, true).Key(), ItemKey(ItemType::Clothing, "a", true, std::nullopt));
}

TEST(ColorIdValue, OnlyTheSmallestIntegerIsInvalid) {
    EXPECT_FALSE(ColorId::Invalid().IsValid());
    EXPECT_EQ(ColorId::Invalid().Raw, std::numeric_limits<int32_t>::min());
    // Negative values are ordinary colours, so -1 must not be taken as a marker for a missing one.
    EXPECT_TRUE(ColorId(-1).IsValid());
    EXPECT_TRUE(ColorId(std::numeric_limits<int32_t>::min() + 1).IsValid());
    EXPECT_EQ(ColorId(-7).ToString(), "-7");
    // A colour converts to its raw number without a cast.
    const int32_t raw = ColorId(9);
    EXPECT_EQ(raw, 9);
}

}  // namespace
}  // namespace ql
