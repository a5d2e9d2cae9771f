/*
 * Builds the result of a spin from the server's answer, checking it before any part is read. Grab
 * and rewards are copied into model objects, while the wallet is read from the kept answer on
 * request.
 */
#include "model/items/shop/GachaSpinResult.h"

#include <utility>

#include "model/items/shop/detail/WireItems.h"
#include "protocol/ProtocolException.h"
#include "protocol/shop/GrabAnswers.h"

namespace ql::Shop {

namespace {

// Tested here because the initializer list has no room for a statement before the first
// dereference.
const fbs::networking::socket::shop::SpinGachaResponseV2& AnswerOf(
    const TableView<fbs::networking::socket::shop::SpinGachaResponseV2>& response) {
    if (!response)
        throw ProtocolException("SpinGachaResponseV2 is missing.");
    return *response;
}

}  // namespace

SpinGachaBonusReward::SpinGachaBonusReward(const fbs::networking::socket::shop::SpinGachaBonusReward& fbs)
    : _rewards(detail::ItemsOf(fbs.rewards())), _type(fbs.type()) {}

// Members initialize in declaration order, so _response must stay declared first: the ones after
// it read from it, and the parameter has been moved from by then.
GachaSpinResult::GachaSpinResult(TableView<fbs::networking::socket::shop::SpinGachaResponseV2> response,
                                 int32_t spinCount, Shop::FreeSpinType type,
                                 const ICachedDescriptorProvider* descriptorProvider)
    : _response(std::move(response)),
      // Refuses an answer without its grab before anything of it is read.
      _gacha(*GrabAnswers::CheckSpin(AnswerOf(_response)).Gacha, descriptorProvider),
      _rewards(detail::ItemsOf(_response->rewards())),
      _spinCount(spinCount),
      _freeSpinType(type) {
    if (const auto* bonus = _response->bonus_rewards()) {
        _bonusRewards.reserve(bonus->size());
        for (const auto* reward : *bonus)
            if (reward)
                _bonusRewards.emplace_back(*reward);
    }
}

const fbs::user::Wallet* GachaSpinResult::Wallet() const {
    return _response->wallet();
}

}  // namespace ql::Shop
