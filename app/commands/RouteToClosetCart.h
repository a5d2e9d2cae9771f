#pragma once

#include <memory>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

class IClosetItemSelectionController;
class IClosetOutfitProvider;

// Asks for the closet cart; the executor has no handler for it yet.
class RouteToClosetCart final : public IAppCommand {
public:
    RouteToClosetCart(std::shared_ptr<IClosetOutfitProvider> provider,
                      std::shared_ptr<IClosetItemSelectionController> selectionController)
        : Provider(std::move(provider)), SelectionController(std::move(selectionController)) {}

    std::shared_ptr<IClosetOutfitProvider> Provider;
    std::shared_ptr<IClosetItemSelectionController> SelectionController;
};

}  // namespace ql
