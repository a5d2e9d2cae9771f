#pragma once

namespace ql {

// Signal payload: the conversation list must be reloaded.
struct InvalidateConversations {
    bool ForceRefresh = false;
    bool ShouldScrollToBeginning = false;
};

}  // namespace ql
