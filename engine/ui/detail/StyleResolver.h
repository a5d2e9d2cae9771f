#pragma once

namespace ql::engine {
class VisualElement;
}

namespace ql::engine::detail {

struct ResolveStats {
    int restyled = 0;
};

// Recomputes the resolved style of every element under `root` that is
// marked (or all of them), descending only into marked subtrees.
void ResolveStyles(VisualElement& root, bool forceAll, ResolveStats& stats);

}  // namespace ql::engine::detail
