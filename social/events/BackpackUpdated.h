#pragma once

namespace ql {

// Signal payload: the event backpack's collectibles changed; a listener
// rereads the backpack.
struct BackpackUpdated {};

}  // namespace ql
