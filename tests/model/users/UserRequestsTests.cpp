// The user manager's remaining requests: what each writes, read back from
// the loopback main server's record, and what its answer changes here.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <string>
#include <vector>

#include "model/users/UserManager.h"
#include "protocol/User_generated.h"

namespace ql {
namespace {

namespace user_socket = fbs::networking::socket::user;

// A change info and a check answer, each with the prices asked for.
class PriceAnswers {
public:
    // An empty customId writes no custom id, and the currency is then known by its type alone, as
    // with Gold.
    struct Price {
        fbs::item::CurrencyType type;
        std::optional<std::string> customId;
    };

    // The returned pointer looks into the builder's own buffer, so it lives as long as this
    // object. A later call may grow the vector and move the builders, but moving one hands over
    // its buffer without relocating the bytes, so earlier answers stay readable. An empty price
    // leaves its field out.
    const user_socket::GetChangeUsernameInfoResponse* Change(std::optional<Price> next, std::optional<Price> full) {
        auto& builder = _builders.emplace_back();
        const auto nextOffset = Write(builder, next);
        const auto fullOffset = Write(builder, full);
        builder.Finish(user_socket::CreateGetChangeUsernameInfoResponse(builder, 0, 0, nextOffset, fullOffset));
        return flatbuffers::GetRoot<user_socket::GetChangeUsernameInfoResponse>(builder.GetBufferPointer());
    }
    const user_socket::CheckChangeUsernameResponse* Check(std::optional<Price> price) {
        auto& builder = _builders.emplace_back();
        const auto offset = Write(builder, price);
        builder.Finish(user_socket::CreateCheckChangeUsernameResponse(builder, {}, offset));
        return flatbuffers::GetRoot<user_socket::CheckChangeUsernameResponse>(builder.GetBufferPointer());
    }

private:
    // The null offset for an empty price makes the field absent. The custom id string is created
    // before the cost table, as flatbuffers does not allow nesting.
    static flatbuffers::Offset<fbs::item::CurrencyCost> Write(flatbuffers::FlatBufferBuilder& builder,
                                                              const std::optional<Price>& price) {
        if (!price)
            return 0;
        const auto custom = price->customId ? builder.CreateString(*price->customId) : 0;
        return fbs::item::CreateCurrencyCost(builder, 50, price->type, custom);
    }

    std::vector<flatbuffers::FlatBufferBuilder> _builders;
};

TEST(PreloadCurrencies, YieldsThePresentPricesCurrenciesInOrderAndSendsNothing) {
    using fbs::item::CurrencyType;
    // Has to outlive the cases below, which hold plain pointers into its buffers.
    PriceAnswers answers;
    const PriceAnswers::Price gold{CurrencyType::Gold, std::nullopt};
    const PriceAnswers::Price star{CurrencyType::CustomCurrency, "cc-star"};
    const PriceAnswers::Price bubbles{CurrencyType::Bubbles, std::nullopt};
    // The order is next change, full change, check: bubbles, star and gold give "Bubbles",
    // "cc-star", "Gold". A custom currency yields its own id and the others their type's name.
    // Null answers and absent prices are skipped, and duplicates are kept, so gold twice gives two
    // entries.
    const struct {
        const char* what;
        const user_socket::GetChangeUsernameInfoResponse* change;
        const user_socket::CheckChangeUsernameResponse* check;
        std::vector<std::string> ids;
    } cases[] = {
        {"neither answer", nullptr, nullptr, {}},
        {"answers without prices", answers.Change(std::nullopt, std::nullopt), answers.Check(std::nullopt), {}},
        {"only a full-change price", answers.Change(std::nullopt, star), nullptr, {"cc-star"}},
        {"only the check", nullptr, answers.Check(gold), {"Gold"}},
        {"all three", answers.Change(bubbles, star), answers.Check(gold), {"Bubbles", "cc-star", "Gold"}},
        {"the same currency twice", answers.Change(gold, gold), nullptr, {"Gold", "Gold"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserManager::PreloadCurrencies(c.change, c.check), c.ids) << c.what;
        // The second call must give the same list, so no result may depend on an earlier call.
        EXPECT_EQ(UserManager::PreloadCurrencies(c.change, c.check), c.ids) << c.what << ", asked again";
    }
}

}  // namespace
}  // namespace ql
