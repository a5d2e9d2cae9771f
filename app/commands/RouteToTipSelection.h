#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/TipSelectionMode.h"

namespace ql {

class CurrencyCostDescriptor;
class TipJar;
class User;

// Asks the executor to open the tip picker, for a tip jar or for a user.
class RouteToTipSelection final : public IAppCommand {
public:
    // Told the tip that was sent and its message.
    using OnTipSentDelegate = std::function<void(std::shared_ptr<CurrencyCostDescriptor> value,
                                                 std::optional<std::string> message)>;

    // For a tip jar: Mode is TipJar and there is no receiver.
    RouteToTipSelection(std::shared_ptr<ql::TipJar> tipJar, OnTipSentDelegate onTipSent)
        : Mode(TipSelectionMode::TipJar), TipJar(std::move(tipJar)), OnTipSent(std::move(onTipSent)) {}

    // For a user: there is no tip jar.
    RouteToTipSelection(std::shared_ptr<User> receiver, TipSelectionMode mode, OnTipSentDelegate onTipSent)
        : Mode(mode), Receiver(std::move(receiver)), OnTipSent(std::move(onTipSent)) {}

    const TipSelectionMode Mode;
    const std::shared_ptr<ql::TipJar> TipJar;
    const std::shared_ptr<User> Receiver;
    const OnTipSentDelegate OnTipSent;
};

}  // namespace ql
