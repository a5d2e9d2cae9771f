/*
 * Checks how prices are worded in English. The fixture loads the built-in localization database
 * before each test, and two helpers pair a cost with its currency descriptor, one for fixed
 * currencies and one for a custom currency called "stars". The tests then read names, prompts and
 * multiples from that pair.
 */
#include <gtest/gtest.h>

#include "app/localization/BuiltInLocalization.h"
#include "model/items/Currencies.h"
#include "protocol/Models_generated.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

using C = fbs::item::CurrencyType;

class CurrencyDisplay : public test::LocalizationTest {
protected:
    void SetUp() override { LoadManager(BuiltInLocalization::CreateDatabase(), "en"); }

    static CurrencyCostDescriptor Priced(C type, int32_t amount) {
        return CurrencyCostDescriptor(std::make_shared<const CurrencyCost>(type, amount),
                                      std::make_shared<const CurrencyDescriptor>(type));
    }

    static CurrencyCostDescriptor Stars(int32_t amount) {
        // The builder is local, so the descriptor returned must not point into its buffer.
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(fbs::item::CreateCustomCurrencyDescriptorDirect(builder, "stars", "Stars"));
        return CurrencyCostDescriptor(
            std::make_shared<const CurrencyCost>(C::CustomCurrency, amount, "stars"),
            std::make_shared<const CurrencyDescriptor>(
                "stars",
                *flatbuffers::GetRoot<fbs::item::CustomCurrencyDescriptor>(builder.GetBufferPointer())));
    }
};

TEST_F(CurrencyDisplay, NamesWithAndWithoutTheAmount) {
    EXPECT_EQ(Priced(C::Gold, 5).DisplayName(true), "5 gold");
    // An amount of 1 takes the singular, and a name after an amount is lower case for built-in
    // currencies, unlike the bare "Bubbles".
    EXPECT_EQ(Priced(C::Bubbles, 1).DisplayName(true), "1 bubble");
    EXPECT_EQ(Priced(C::Bubbles, 2).DisplayName(false), "Bubbles");
    // Energy gives an empty name instead of an error, with or without the amount.
    EXPECT_EQ(Priced(C::Energy, 3).DisplayName(true), "");
    EXPECT_EQ(Priced(C::Energy, 3).DisplayName(false), "");
    EXPECT_EQ(Stars(2).DisplayName(true), "2 Stars");
    EXPECT_EQ(Stars(2).DisplayName(false), "Stars");
}

TEST_F(CurrencyDisplay, PromptsNameTheCurrencyExceptForGold) {
    EXPECT_EQ(Priced(C::Gold, 5).NotEnoughString(), "Not enough gold");
    EXPECT_EQ(Priced(C::Bubbles, 5).NotEnoughString(), "Not enough Bubbles");
    EXPECT_EQ(Priced(C::Gold, 5).DoYouWantToBuyMoreString(), "Do you want to get more gold?");
    EXPECT_EQ(Stars(1).DoYouWantToBuyMoreString(), "Do you want to get more Stars?");
}

TEST_F(CurrencyDisplay, AMultipleKeepsTheCurrency) {
    const auto stars = Stars(2);
    // 2 times 3 gives a new cost of 6 that shares the descriptor object; the original stays at 2.
    const auto six = stars.MultipliedBy(3);
    EXPECT_EQ(six->Cost()->Amount(), 6);
    EXPECT_EQ(six->Cost()->CustomCurrencyId(), "stars");
    EXPECT_EQ(six->Descriptor(), stars.Descriptor());
    EXPECT_EQ(stars.Cost()->Amount(), 2);
}

}  // namespace
}  // namespace ql
