#pragma once

namespace ql {

// Signal payload: the room's voice time is used up.
struct VoiceChatTimeEnded {};

}  // namespace ql
