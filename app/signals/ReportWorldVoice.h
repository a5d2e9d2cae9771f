#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ql {

class WorldInfo;

// Signal payload: report a world's voice chat.
struct ReportWorldVoice {
    const std::shared_ptr<ql::WorldInfo> WorldInfo;
    const std::optional<std::string> OwnerId;
};

}  // namespace ql
