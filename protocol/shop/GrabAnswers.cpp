/*
 * Checks a spin answer and gathers its reward items into flat lists of pointers. Nothing is copied
 * out of an answer: the pointers and references lead into its buffer, which must outlive them. The
 * one exception is the swap table's fallback, which lives in a static buffer of its own. The three
 * list builders share one helper that treats an absent vector as empty, so a spin without rewards
 * gives an empty list.
 */
#include "protocol/shop/GrabAnswers.h"

#include <cstdint>

#include "protocol/RequirePresent.h"

namespace ql {

namespace {

using Items = flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItem>>;

void Append(std::vector<const fbs::item::GameItem*>& into, const Items* items) {
    if (items == nullptr)
        return;
    // Dereferencing the vector's iterators yields a pointer to each table, so this adds pointers
    // in wire order after what is already in the list.
    into.insert(into.end(), items->begin(), items->end());
}

// Built once: a table without fields, whose vectors all read as absent.
const fbs::shop::GachaSwapRewards& EmptySwapTable() {
    // The builder dies when the lambda returns, so its finished bytes are copied into a static
    // vector; the table returned below points into that vector and stays valid for later calls.
    static const std::vector<uint8_t> bytes = [] {
        flatbuffers::FlatBufferBuilder builder(64);
        builder.Finish(fbs::shop::CreateGachaSwapRewards(builder));
        return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    }();
    return *flatbuffers::GetRoot<fbs::shop::GachaSwapRewards>(bytes.data());
}

}  // namespace

CheckedSpin GrabAnswers::CheckSpin(const shop_fbs::SpinGachaResponseV2& answer) {
    CheckedSpin checked;
    checked.Answer = &answer;
    // RequirePresent throws on a null grab, so no CheckedSpin without one reaches the caller.
    checked.Gacha = &RequirePresent(answer.gacha(), "SpinGachaResponseV2", "Gacha");
    checked.Wallet = answer.wallet();
    checked.EventWallet = answer.event_wallet();
    return checked;
}

const fbs::shop::GachaSwapRewards& GrabAnswers::SwapTable(const shop_fbs::GetGachaSwapRewardsResponse& answer) {
    if (const auto* table = answer.swap_table())
        return *table;
    return EmptySwapTable();
}

std::vector<const fbs::item::GameItem*> SpinGachaResponseV2Extensions::AllRewardItems(
    const shop_fbs::SpinGachaResponseV2& answer) {
    std::vector<const fbs::item::GameItem*> items;
    Append(items, answer.rewards());
    // Draws a, b with bonus elements holding c and then d, e give a, b, c, d, e.
    if (const auto* bonuses = answer.bonus_rewards()) {
        for (const auto* bonus : *bonuses)
            Append(items, bonus->rewards());
    }
    return items;
}

std::vector<const fbs::item::GameItem*> SpinGachaResponseV2Extensions::StandardRewardItems(
    const shop_fbs::SpinGachaResponseV2& answer) {
    std::vector<const fbs::item::GameItem*> items;
    Append(items, answer.rewards());
    return items;
}

std::vector<const fbs::item::GameItem*> SpinGachaResponseV2Extensions::BonusRewardItems(
    const shop_fbs::SpinGachaResponseV2& answer, shop_fbs::GachaBonusRewardType type) {
    std::vector<const fbs::item::GameItem*> items;
    if (const auto* bonuses = answer.bonus_rewards()) {
        for (const auto* bonus : *bonuses) {
            // Elements of another type are skipped whole; several matching ones are joined into
            // one list.
            if (bonus->type() == type)
                Append(items, bonus->rewards());
        }
    }
    return items;
}

}  // namespace ql
