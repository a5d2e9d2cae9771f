#pragma once

namespace ql {

// Marks a field as read-only in the editor's inspector, by default only
// while the game runs in the editor. No effect at run time.
struct ReadOnlyAttribute {
    bool PlayModeOnly = true;
};

}  // namespace ql
