#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "base/Exceptions.h"

namespace ql {

// A body read or an unpacking that failed; carries the cause as its inner
// exception. The worker unwraps it before the manager sees the failure.
class DownloadCorruptedException : public base::Exception {
public:
    enum class ActionType : int32_t { Fetch = 0, Transform = 1 };

    DownloadCorruptedException(std::exception_ptr inner, const std::string& url, ActionType action)
        : base::Exception("Download of " + url + " failed while " + ActionDescription(action).value_or("") +
                              ", reason: " + base::ExceptionMessage(inner),
                          inner),
          _action(action) {}

    ActionType Action() const { return _action; }

    static std::optional<std::string> ActionDescription(ActionType action) {
        switch (action) {
            case ActionType::Fetch:
                return "fetching response";
            case ActionType::Transform:
                return "transforming file";
        }
        return std::nullopt;
    }

private:
    ActionType _action;
};

}  // namespace ql
