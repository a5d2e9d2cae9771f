#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the posts with a hashtag.
class RouteToHashtag final : public IAppCommand {
public:
    explicit RouteToHashtag(std::optional<std::string> hashtag) : Hashtag(std::move(hashtag)) {}

    const std::optional<std::string> Hashtag;
};

}  // namespace ql
