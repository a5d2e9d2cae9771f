/*
 * Bundles the entry, the reward and the origin element of a closet request into one object that
 * cannot change after construction; all three shared pointers default to null, so whoever reads
 * them has to allow for a missing one.
 */
#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql::engine {
class VisualElement;
}

namespace ql {

class CurrencyCost;
class OutfitOfTheDayInfo;

// Asks the executor to open the closet for an outfit-of-the-day entry.
class OpenClosetForOOTD final : public IAppCommand {
public:
    explicit OpenClosetForOOTD(std::shared_ptr<OutfitOfTheDayInfo> info = nullptr,
                               std::shared_ptr<CurrencyCost> reward = nullptr,
                               std::shared_ptr<engine::VisualElement> origin = nullptr)
        : Info(std::move(info)), Reward(std::move(reward)), Origin(std::move(origin)) {}

    const std::shared_ptr<OutfitOfTheDayInfo> Info;
    const std::shared_ptr<CurrencyCost> Reward;
    const std::shared_ptr<engine::VisualElement> Origin;
};

}  // namespace ql
