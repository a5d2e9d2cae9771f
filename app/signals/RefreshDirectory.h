#pragma once

namespace ql {

// Signal payload: reload the room directory.
struct RefreshDirectory {};

}  // namespace ql
