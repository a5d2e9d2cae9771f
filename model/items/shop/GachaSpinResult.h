#pragma once

#include <cstdint>
#include <vector>

#include "model/items/GameItem.h"
#include "model/items/shop/Gacha.h"
#include "protocol/ServerMessage.h"

namespace fbs::networking::socket::shop {
struct SpinGachaBonusReward;
struct SpinGachaResponseV2;
enum class GachaBonusRewardType : int8_t;
enum class FreeSpinType : uint8_t;
}  // namespace fbs::networking::socket::shop

namespace fbs::user {
struct Wallet;
}

namespace ql {

class ICachedDescriptorProvider;

namespace Shop {

using GachaBonusRewardType = fbs::networking::socket::shop::GachaBonusRewardType;
using FreeSpinType = fbs::networking::socket::shop::FreeSpinType;

// A reward a spin unlocked besides the items it drew.
class SpinGachaBonusReward {
public:
    explicit SpinGachaBonusReward(const fbs::networking::socket::shop::SpinGachaBonusReward& fbs);

    const std::vector<GameItem>& Rewards() const { return _rewards; }
    GachaBonusRewardType Type() const { return _type; }

private:
    std::vector<GameItem> _rewards;
    GachaBonusRewardType _type;
};

// What one spin request got back: the items drawn, what they unlocked, the
// grab as the server left it and the wallet after paying. The spin count
// and the kind of free spin are the ones the request sent.
class GachaSpinResult {
public:
    // ProtocolException when the answer carries no grab. Keeps the answer's
    // bytes for Wallet.
    GachaSpinResult(TableView<fbs::networking::socket::shop::SpinGachaResponseV2> response, int32_t spinCount,
                    FreeSpinType type, const ICachedDescriptorProvider* descriptorProvider);

    const Shop::Gacha& Gacha() const { return _gacha; }
    // The answer's wallet table, valid while this result lives; null when
    // the answer has none.
    const fbs::user::Wallet* Wallet() const;
    const std::vector<GameItem>& Rewards() const { return _rewards; }
    const std::vector<SpinGachaBonusReward>& BonusRewards() const { return _bonusRewards; }
    int32_t SpinCount() const { return _spinCount; }
    Shop::FreeSpinType FreeSpinType() const { return _freeSpinType; }

private:
    TableView<fbs::networking::socket::shop::SpinGachaResponseV2> _response;
    Shop::Gacha _gacha;
    std::vector<GameItem> _rewards;
    std::vector<SpinGachaBonusReward> _bonusRewards;
    int32_t _spinCount;
    Shop::FreeSpinType _freeSpinType;
};

}  // namespace Shop
}  // namespace ql
