// The closet's vocabulary: the tabs with their names, clothing groups and
// types, the way back from a clothing type to its tab, the categories that
// filter, and the categories and subcategories the closet shop's server
// sends, with their names in English.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/localization/BuiltInLocalization.h"
#include "base/Exceptions.h"
#include "model/items/ClothingTypes.h"
#include "model/items/DescriptorProviders.h"
#include "model/items/closet/ClosetCategory.h"
#include "model/items/closet/MyClosetTab.h"
#include "model/users/User.h"
#include "protocol/Models_generated.h"
#include "tests/app/LocalizationFixture.h"
#include "tests/model/items/closet/ClosetFixture.h"

namespace ql {
namespace {

using Closet::ClosetCategoryType;
using Closet::MyClosetTab;
using Closet::NewClosetTabExtensions;
using G = ClothingGroupType;
using T = ClothingType;

// A cache that holds nothing.
class EmptyCache final : public ICachedDescriptorProvider {
public:
    void Prepopulate(const DescriptorList&) override {}
    // Clears the caller's list before reporting the miss, so entries left from an earlier lookup
    // are not taken for a result of this one.
    bool TryGetDescriptors(std::span<const std::string>, DescriptorMatch,
                           DescriptorList& found) const override {
        found.clear();
        return false;
    }
    bool IsInvalidated(std::string_view) const override { return false; }
};

// Loads the built-in English texts for the cases that compare display names. The cases under
// ClosetTabsOfClothing compare enumeration values alone and do without it.
class ClosetVocabulary : public test::LocalizationTest {
protected:
    void SetUp() override { LoadManager(BuiltInLocalization::CreateDatabase(), "en"); }
};

// An absent group marks a tab that does not stand for clothing. A type is present only where the
// group is too wide: Brows and FacialHair share the group Eyebrows, and the types Eyebrow and
// FaceHair tell them apart.
struct TabRow {
    MyClosetTab tab;
    const char* name;
    std::optional<G> group;
    std::optional<T> type;
};

TEST_F(ClosetVocabulary, EveryTabHasItsNameGroupAndType) {
    const std::vector<TabRow> rows{
        {MyClosetTab::NFT, "NFTs", std::nullopt, std::nullopt},
        {MyClosetTab::Looks, "Looks", std::nullopt, std::nullopt},
        {MyClosetTab::Pets, "Pets", std::nullopt, std::nullopt},
        {MyClosetTab::All, "All", G::All, std::nullopt},
        {MyClosetTab::Tops, "Tops", G::Top, std::nullopt},
        {MyClosetTab::Bottoms, "Bottoms", G::Bottom, std::nullopt},
        {MyClosetTab::OnePiece, "One-pieces", G::FullBody, std::nullopt},
        {MyClosetTab::Auras, "Auras", G::Aura, std::nullopt},
        {MyClosetTab::Accessories, "Accessories", G::Accessory, std::nullopt},
        {MyClosetTab::Shoes, "Shoes", G::Shoe, std::nullopt},
        {MyClosetTab::Skin, "Skin", G::Skin, std::nullopt},
        {MyClosetTab::HairFront, "Hair", G::Hair, std::nullopt},
        {MyClosetTab::HairBack, "Back hair", G::HairBack, std::nullopt},
        {MyClosetTab::Eyes, "Eyes", G::Eyes, std::nullopt},
        {MyClosetTab::Brows, "Brows", G::Eyebrows, T::Eyebrow},
        {MyClosetTab::Nose, "Nose", G::Nose, std::nullopt},
        {MyClosetTab::Mouth, "Mouth", G::Mouth, std::nullopt},
        {MyClosetTab::Freckles, "Freckles", G::Extras, std::nullopt},
        {MyClosetTab::FacialHair, "Facial hair", G::Eyebrows, T::FaceHair},
    };
    // Together with the index check in the loop this pins the numbering: the rows run from 0 for
    // NFT to 18 for FacialHair. Adding or moving a tab means changing the table as well.
    ASSERT_EQ(rows.size(), 19u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TabRow& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::size_t>(row.tab), i);
        EXPECT_EQ(NewClosetTabExtensions::DisplayName(row.tab), row.name);
        EXPECT_EQ(NewClosetTabExtensions::ToClothingGroupType(row.tab), row.group);
        // Having a group is the whole test for a clothing tab. All therefore counts as one, while
        // NFT, Looks and Pets do not.
        EXPECT_EQ(NewClosetTabExtensions::IsClothingGroupTab(row.tab), row.group.has_value());
        EXPECT_EQ(NewClosetTabExtensions::ToClothingType(row.tab), row.type);
        // A tab that stands for a type of its own is where that type goes.
        if (row.type) {
            EXPECT_EQ(NewClosetTabExtensions::ToMyClosetTab(*row.type), row.tab);
        }
    }
}

TEST_F(ClosetVocabulary, ValuesOutsideTheTabsAreRefusedNamingTheTab) {
    // The two values just outside the range: 19 follows FacialHair at 18, and -1 lies below the
    // first tab.
    for (const int value : {19, -1}) {
        SCOPED_TRACE(value);
        const auto tab = static_cast<MyClosetTab>(value);
        // Passes only for the expected exception whose message names the parameter. A call that
        // returns normally is reported through ADD_FAILURE, and an exception of another type
        // leaves the lambda and fails the case.
        const auto expectRefused = [](auto call) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const base::ArgumentOutOfRangeException& error) {
                EXPECT_NE(std::string(error.what()).find("(Parameter 'tab')"), std::string::npos)
                    << error.what();
            }
        };
        expectRefused([&] { NewClosetTabExtensions::DisplayName(tab); });
        expectRefused([&] { NewClosetTabExtensions::ToClothingGroupType(tab); });
        expectRefused([&] { NewClosetTabExtensions::IsClothingGroupTab(tab); });
        // ToMyClosetTab is not among these calls, as it takes a clothing type and answers an
        // unknown one with a tab instead of an exception.
        expectRefused([&] { NewClosetTabExtensions::ToClothingType(tab); });
    }
}

// The way back is many to one: Blush and Mole both lead to Freckles, and Jacket and Hat both lead
// to Accessories. No tab at all is a valid answer too, so callers must handle an empty optional.
TEST(ClosetTabsOfClothing, EveryClothingTypeFindsItsTab) {
    struct Case {
        T type;
        std::optional<MyClosetTab> tab;
    };
    const std::vector<Case> cases{
        {T::Eyebrow, MyClosetTab::Brows},
        {T::FaceHair, MyClosetTab::FacialHair},
        {T::Body, MyClosetTab::Skin},
        {T::HairFront, MyClosetTab::HairFront},
        {T::HairBack, MyClosetTab::HairBack},
        {T::Eye, MyClosetTab::Eyes},
        {T::Nose, MyClosetTab::Nose},
        {T::Mouth, MyClosetTab::Mouth},
        {T::Blush, MyClosetTab::Freckles},
        {T::Mole, MyClosetTab::Freckles},
        {T::Shirt, MyClosetTab::Tops},
        {T::Skirt, MyClosetTab::Bottoms},
        {T::FullSuit, MyClosetTab::OnePiece},
        // Filed with the accessories although the outfit rules take it for
        // a top.
        {T::Jacket, MyClosetTab::Accessories},
        {T::Hat, MyClosetTab::Accessories},
        {T::Sock, MyClosetTab::Shoes},
        {T::Aura, MyClosetTab::Auras},
        // Effects have no tab, though the type table groups them with the
        // accessories.
        {T::Effect, std::nullopt},
        // Outside the enumeration: an accessory, as the type table reads it.
        {static_cast<T>(90), MyClosetTab::Accessories},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(NewClosetTabExtensions::ToMyClosetTab(c.type), c.tab);
    }
}

TEST(ClosetTabsOfClothing, OnlyTheCreatorOwnItemsShopAndOutfitOfTheDayFilter) {
    // The value 7 at the end matches none of the named categories here and answers false, where
    // the tab functions throw for a value they do not know.
    const std::vector<std::pair<ClosetCategoryType, bool>> cases{
        {ClosetCategoryType::Creator, true},
        {ClosetCategoryType::Search, false},
        {ClosetCategoryType::Wishlist, false},
        {ClosetCategoryType::MyItems, true},
        {ClosetCategoryType::Shop, true},
        {ClosetCategoryType::OOTD, true},
        {ClosetCategoryType::OutfitInspector, false},
        {static_cast<ClosetCategoryType>(7), false},
    };
    for (const auto& [type, filters] : cases)
        EXPECT_EQ(NewClosetTabExtensions::SupportsFiltering(type), filters) << static_cast<int>(type);
}

TEST_F(ClosetVocabulary, ShopCategoriesCarryTheirIdIntoEverySubcategory) {
    const auto bytes = test::ReadClosetFixture("closet_categories");
    const auto* answer =
        test::ShopContentOf<fbs::networking::socket::shop::closet::GetClosetShopCategoriesResponse>(bytes);
    ASSERT_TRUE(answer);
    // Both categories are read by index below, so the count is settled first.
    ASSERT_EQ(answer->categories()->size(), 2u);

    const Closet::ClosetCategory tops(*answer->categories()->Get(0));
    EXPECT_EQ(tops.Type(), ClosetCategoryType::Shop);
    EXPECT_EQ(tops.Id(), "c1");
    EXPECT_EQ(tops.DisplayName(), "Tops");
    // Nothing is selected and no icon class is set on a category fresh from the server; both are
    // empty optionals.
    EXPECT_FALSE(tops.ActiveSubcategory());
    EXPECT_FALSE(tops.IconClass());
    ASSERT_EQ(tops.Subcategories().size(), 2u);
    std::vector<std::string> seen;
    for (const auto& subcategory : tops.Subcategories()) {
        // The category hands out its subcategories through a common base type, so the cast both
        // proves that these came from the server and gives access to their ids.
        const auto remote = std::dynamic_pointer_cast<Closet::RemoteClosetSubcategory>(subcategory);
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->CategoryId(), "c1");
        // Joins id and name so that one comparison covers both along with the order.
        seen.push_back(remote->Id() + ":" + remote->DisplayName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"s1:Tees", "s2:Hoodies"}));

    const Closet::ClosetCategory shoes(*answer->categories()->Get(1));
    // A category without subcategories is accepted and gives an empty list.
    EXPECT_TRUE(shoes.Subcategories().empty());
}

TEST_F(ClosetVocabulary, SubcategoriesAreNamedAfterTheirTabOrTheirUser) {
    // A new local subcategory starts on the NFT tab, as its first name shows. The name is worked
    // out from Tab at each call, so assigning Tab is enough to change it.
    Closet::LocalClosetSubcategory local;
    EXPECT_EQ(local.DisplayName(), "NFTs");
    local.Tab = MyClosetTab::FacialHair;
    EXPECT_EQ(local.DisplayName(), "Facial hair");

    // The name depends on the tab alone, so a null first argument does not matter here.
    EXPECT_EQ(Closet::OutfitOfTheDaySubcategory(nullptr, MyClosetTab::Shoes).DisplayName(), "Shoes");
    // Takes its name from the text it was given, not from a tab.
    EXPECT_EQ(Closet::AllItemsSubcategory("Everything").DisplayName(), "Everything");

    // The inspector takes a cache at construction, but its name needs only the user's name, so one
    // that holds nothing will do.
    EmptyCache none;
    const auto user = std::make_shared<User>("5f0000000000000000000001", "Mara");
    EXPECT_EQ(Closet::OutfitInspectorSubcategory(user, "", none).DisplayName(), "Mara's outfit");
}

}  // namespace
}  // namespace ql
