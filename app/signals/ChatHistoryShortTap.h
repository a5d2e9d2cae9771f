#pragma once

#include <memory>

namespace ql {

class TapEvent;

// Signal payload: the chat history was tapped.
struct ChatHistoryShortTap {
    std::shared_ptr<ql::TapEvent> TapEvent;
};

}  // namespace ql
