/*
 * Holds the rewards to reveal and the options of the reveal, all fixed at construction. A single
 * item is wrapped into a one-element vector and forwarded to the vector constructor, so readers
 * deal with one shape only.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/IPopupRoute.h"

namespace ql {

class GameItem;

// Asks the executor to show the reward reveal as a modal that fades in.
class OpenRewardPopup final : public IPopupRoute {
public:
    using Giftables = std::map<std::string, std::vector<std::shared_ptr<GameItem>>>;

    // One reward.
    explicit OpenRewardPopup(std::shared_ptr<GameItem> item, bool addToQueue = false)
        : OpenRewardPopup(std::vector<std::shared_ptr<GameItem>>{std::move(item)}, false, addToQueue) {}

    // The second argument differs between the constructors: true after a vector sets AllowOpenAll,
    // while true after a single item queues the popup.
    explicit OpenRewardPopup(std::vector<std::shared_ptr<GameItem>> items, bool allowOpenAll = false,
                             bool addToQueue = false,
                             std::optional<Giftables> claimedGiftables = std::nullopt,
                             std::optional<std::vector<std::string>> promptSellItemIds = std::nullopt)
        : Rewards(std::move(items)),
          AllowOpenAll(allowOpenAll),
          ClaimedGiftables(std::move(claimedGiftables)),
          PromptSellItemIds(std::move(promptSellItemIds)),
          _shouldBeQueued(addToQueue) {}

    bool ShouldBeQueued() const override { return _shouldBeQueued; }

    // A null item passed to the single-reward constructor still gives a vector of size 1, holding
    // null.
    const std::vector<std::shared_ptr<GameItem>> Rewards;
    const bool AllowOpenAll;
    const std::optional<Giftables> ClaimedGiftables;
    const std::optional<std::vector<std::string>> PromptSellItemIds;

private:
    const bool _shouldBeQueued;
};

}  // namespace ql
