#pragma once

#include <cstdint>
#include <memory>

namespace ql {

class EmoteItem;

// Signal payload: a looping emote started or stopped.
struct LoopingEmoteChanged {
    std::shared_ptr<EmoteItem> Emote;
    std::uint32_t ClientId = 0;
};

}  // namespace ql
