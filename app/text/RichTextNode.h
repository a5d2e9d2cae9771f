#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "app/text/IRichTextElement.h"

namespace ql {

// A node of a rich-text tree. A node owns its children; Parent is a plain
// back pointer, valid while the owning tree lives (null for the root and for
// nodes made outside a tree). Not thread-safe; a tree belongs to whoever
// parsed it.
class RichTextNode {
public:
    explicit RichTextNode(std::unique_ptr<IRichTextElement> value, RichTextNode* parent = nullptr)
        : Value(std::move(value)), Parent(parent) {}

    // Frees the subtree without recursion, so a tree of any depth is safe.
    ~RichTextNode();

    // Nodes come from a per-thread cache of freed blocks.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    RichTextNode(const RichTextNode&) = delete;
    RichTextNode& operator=(const RichTextNode&) = delete;

    std::span<const std::unique_ptr<RichTextNode>> Children() const { return _children; }
    RichTextNode& operator[](size_t index) const { return *_children.at(index); }

    // Makes a node for the value as this node's last child and returns it.
    RichTextNode& AddChild(std::unique_ptr<IRichTextElement> value) {
        _children.push_back(std::make_unique<RichTextNode>(std::move(value), this));
        return *_children.back();
    }

    // Replaces the children with the given nodes, in order.
    void SetChildren(std::vector<std::unique_ptr<RichTextNode>> nodes) {
        _children = std::move(nodes);
        for (auto& node : _children) {
            node->Parent = this;
        }
    }

    std::unique_ptr<IRichTextElement> Value;
    RichTextNode* Parent = nullptr;

private:
    std::vector<std::unique_ptr<RichTextNode>> _children;
};

}  // namespace ql
