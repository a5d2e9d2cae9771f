#pragma once

#include <vector>

#include "protocol/Shop_generated.h"

namespace ql {

namespace shop_fbs = fbs::networking::socket::shop;

// A spin answer that passed CheckSpin: everything the shop manager applies,
// with the grab known to be there. Views into the answer's buffer.
struct CheckedSpin {
    const shop_fbs::SpinGachaResponseV2* Answer = nullptr;
    const fbs::shop::Gacha* Gacha = nullptr;  // never null
    // Absent balances are passed on as absent.
    const fbs::user::Wallet* Wallet = nullptr;
    const fbs::events::EventWallet* EventWallet = nullptr;
};

class GrabAnswers {
public:
    // The whole spin answer, checked before any of it is applied: the grab
    // after the spin is always sent, and an answer without it is refused
    // here (ProtocolException "SpinGachaResponseV2 has no Gacha."), so the
    // caller fails the spin before it credits a reward or sets a wallet
    // instead of half-applying it. Reads nothing else and changes nothing.
    static CheckedSpin CheckSpin(const shop_fbs::SpinGachaResponseV2& answer);

    // The swap table; an answer without one gives an empty table, not none.
    static const fbs::shop::GachaSwapRewards& SwapTable(const shop_fbs::GetGachaSwapRewardsResponse& answer);
};

// The items of a spin answer, one per element, in wire order.
class SpinGachaResponseV2Extensions {
public:
    // The draws, then the items of every bonus element, elements in order.
    static std::vector<const fbs::item::GameItem*> AllRewardItems(const shop_fbs::SpinGachaResponseV2& answer);
    static std::vector<const fbs::item::GameItem*> StandardRewardItems(const shop_fbs::SpinGachaResponseV2& answer);
    // The items of every bonus element of `type`, elements in order; an
    // element without a type counts as Progress.
    static std::vector<const fbs::item::GameItem*> BonusRewardItems(const shop_fbs::SpinGachaResponseV2& answer,
                                                                   shop_fbs::GachaBonusRewardType type);
};

}  // namespace ql
