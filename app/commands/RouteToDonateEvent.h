#pragma once

#include <memory>
#include <utility>

#include "app/commands/DonateTrack.h"
#include "app/commands/IAppCommand.h"

namespace ql {

class DonateOrder;
class User;

// Asks the executor to open the donation screen of an event: the bot that
// collects, the order and the track, as a donate indicator configures them.
class RouteToDonateEvent final : public IAppCommand {
public:
    RouteToDonateEvent(std::shared_ptr<User> bot, std::shared_ptr<ql::DonateOrder> donateOrder,
                       DonateTrack track)
        : Bot(std::move(bot)), DonateOrder(std::move(donateOrder)), Track(track) {}

    const std::shared_ptr<User> Bot;
    const std::shared_ptr<ql::DonateOrder> DonateOrder;
    const DonateTrack Track;
};

}  // namespace ql
