#pragma once

#include <optional>

#include "model/worlds/ReconnectInfo.h"

namespace ql {

// The typed value of the settings' "Quillmar.ReconnectInfo": the last room
// to offer a rejoin, as JSON. The settings sit below the world models that
// own this record and keep only its raw text, so the typed read and write
// live here, beside the record.
// Absent, empty or unreadable text (logged) reads as none; none stores an
// empty value. Logging out clears it with the rest of the user's data.
// Main thread only, like the settings.
class ReconnectInfoSetting {
public:
    static std::optional<ReconnectInfo> Get();
    static void Set(const std::optional<ReconnectInfo>& value);
};

}  // namespace ql
