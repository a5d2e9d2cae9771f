#pragma once

namespace ql::engine {
class VisualElement;
}

namespace ql::engine::detail {

// Lays out the tree under `root` as flexbox on the resolved styles: the root
// takes its own definite size or the given one, every descendant gets its
// border box relative to its parent's. No rounding.
void LayoutTree(VisualElement& root, float width, float height);

}  // namespace ql::engine::detail
