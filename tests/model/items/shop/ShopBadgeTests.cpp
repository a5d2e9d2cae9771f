// The badge vocabulary shared by tiles, grabs and collections, and the raw
// page ids the server knows pages by.
#include <gtest/gtest.h>

#include <string>

#include "app/localization/BuiltInLocalization.h"
#include "app/palettes/Accents.h"
#include "app/palettes/Tertiary.h"
#include "base/Exceptions.h"
#include "model/items/shop/ShopBadge.h"
#include "model/items/shop/ShopPageIdentifier.h"
#include "protocol/Models_generated.h"
#include "tests/app/LocalizationFixture.h"

namespace ql::Shop {
namespace {

// Checks how badges are shown and how badges and pages translate to and from the server's values.
// The presentation tests load the built-in English texts first, because labels are compared as
// resolved strings; the wire and page id tests need no localization and use no fixture. Unknown
// values are treated differently by each conversion, and the tests pin that down.
class ShopBadgePresentation : public test::LocalizationTest {
protected:
    void SetUp() override { LoadManager(BuiltInLocalization::CreateDatabase(), "en"); }
};

TEST_F(ShopBadgePresentation, EachBadgeHasItsLabelAndColour) {
    struct Row {
        ShopBadge badge;
        const char* label;
        engine::Color colour;
    };
    // Colours are shared between badges, so a colour alone does not identify one: Event and
    // Limited are both Banana, while Sale stands apart with an accent colour.
    const Row rows[] = {
        {ShopBadge::Event, "Event", Tertiary::Banana()},
        {ShopBadge::Limited, "Limited", Tertiary::Banana()},
        {ShopBadge::Sale, "Sale", Accents::Secondary()},
        {ShopBadge::Recommended, "Recommended", Tertiary::Blueberry()},
        {ShopBadge::Featured, "Featured", Tertiary::Blueberry()},
        {ShopBadge::New, "New", Tertiary::Dragonfruit()},
        {ShopBadge::LimitedTimeReward, "Limited-time reward", Tertiary::Dragonfruit()},
    };
    for (const auto& row : rows) {
        // Names the badge by its number when a row fails, as the loop runs the same two checks for
        // each row.
        SCOPED_TRACE(static_cast<int>(row.badge));
        EXPECT_EQ(ShopBadgeExtensions::ToLocalizedString(row.badge).ToString(), row.label);
        EXPECT_EQ(ShopBadgeExtensions::ToBackgroundColor(row.badge), row.colour);
    }
}

TEST_F(ShopBadgePresentation, NoBadgeHasAnEmptyLabelAndNoColour) {
    // None counts as a valid badge for the label, giving the empty localized string, but asking
    // for its colour throws. Callers have to test for None before they ask for a background.
    EXPECT_EQ(ShopBadgeExtensions::ToLocalizedString(ShopBadge::None), LocalizedString::None);
    EXPECT_EQ(ShopBadgeExtensions::ToLocalizedString(ShopBadge::None).ToString(), "");
    EXPECT_THROW(ShopBadgeExtensions::ToBackgroundColor(ShopBadge::None), base::NotSupportedException);
}

TEST_F(ShopBadgePresentation, AnUnknownBadgeCannotBePresented) {
    for (const int value : {8, -1, 255}) {
        SCOPED_TRACE(value);
        const auto badge = static_cast<ShopBadge>(value);
        // Unlike None, a number outside the known badges has no label either, so both calls throw.
        EXPECT_THROW(ShopBadgeExtensions::ToLocalizedString(badge), base::NotSupportedException);
        EXPECT_THROW(ShopBadgeExtensions::ToBackgroundColor(badge), base::NotSupportedException);
    }
}

TEST(ShopBadgeWire, AWireBadgeKeepsItsNumber) {
    using W = fbs::shop::ShopBadge;
    EXPECT_EQ(ShopBadgeExtensions::FromFlatBuffer(W::NONE), ShopBadge::None);
    EXPECT_EQ(ShopBadgeExtensions::FromFlatBuffer(W::Sale), ShopBadge::Sale);
    // The two enumerators are named differently but stand for the same badge.
    EXPECT_EQ(ShopBadgeExtensions::FromFlatBuffer(W::LimitedTime), ShopBadge::LimitedTimeReward);
    // A badge newer than this client stays what it is instead of turning
    // into a known one.
    EXPECT_EQ(static_cast<int>(ShopBadgeExtensions::FromFlatBuffer(static_cast<W>(12))), 12);
}

TEST(ShopPageIdentifierRawId, NamesEachPageAsTheServerDoes) {
    using P = ShopPageIdentifier;
    // The raw ids do not follow the enumerator names, so renaming an enumerator must leave these
    // strings alone.
    EXPECT_EQ(ShopPageIdentifierExtensions::ToRawId(P::Clothes), "collections_combined");
    EXPECT_EQ(ShopPageIdentifierExtensions::ToRawId(P::Furniture), "interior");
    EXPECT_EQ(ShopPageIdentifierExtensions::ToRawId(P::Grabs), "gacha");
    EXPECT_EQ(ShopPageIdentifierExtensions::ToRawId(P::Storefront), "storefront");
    // An unknown page gives an empty id where an unknown badge would throw.
    EXPECT_EQ(ShopPageIdentifierExtensions::ToRawId(static_cast<P>(4)), "");
    EXPECT_EQ(ShopPageIdentifierExtensions::ToRawId(static_cast<P>(-1)), "");
}

}  // namespace
}  // namespace ql::Shop
