#pragma once

#include <memory>

namespace ql {

class EventWallet;

// Signal payload: the event wallet changed.
struct EventWalletUpdated {
    const std::shared_ptr<EventWallet> Wallet;
};

}  // namespace ql
