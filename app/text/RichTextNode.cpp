#include "app/text/RichTextNode.h"

#include <sanitizer/asan_interface.h>

#include <new>
#include <vector>

#include "app/text/RichTextCharValue.h"
#include "app/text/RichTextParser.h"
#include "app/text/TextLimits.h"

namespace ql {

namespace {

// A parsed text is one node and one character value per character, and
// right-to-left shaping parses every paragraph it shows, so the general
// allocator's cost per block dominates parsing. Freed blocks of the two
// classes are kept on the thread that frees them and reused, up to what
// one tree of the longest text needs; anything beyond goes back at once.
class BlockCache {
public:
    BlockCache(size_t blockSize, size_t limit) : _blockSize(blockSize), _limit(limit) {}

    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    ~BlockCache() {
        for (void* block : _free) {
            ASAN_UNPOISON_MEMORY_REGION(block, _blockSize);
            ::operator delete(block);
        }
    }

    void* Take(size_t size) {
        if (size != _blockSize || _free.empty()) {
            return ::operator new(size);
        }
        void* block = _free.back();
        _free.pop_back();
        ASAN_UNPOISON_MEMORY_REGION(block, _blockSize);
        return block;
    }

    void Give(void* block, size_t size) {
        if (size != _blockSize || _free.size() == _limit) {
            ::operator delete(block);
            return;
        }
        _free.push_back(block);
        // A cached block stays out of bounds for the address sanitizer until
        // it is handed out again, so a use after free is still caught.
        ASAN_POISON_MEMORY_REGION(block, _blockSize);
    }

private:
    size_t _blockSize;
    size_t _limit;
    std::vector<void*> _free;
};

constexpr size_t kCachedBlocks = TextLimits::MaxInputLength + RichTextParser::MaxDepth + 1;

// Blocks freed while the thread's caches are being destroyed, or after,
// bypass them.
thread_local bool t_cachesGone = false;

struct Caches {
    BlockCache nodes{sizeof(RichTextNode), kCachedBlocks};
    BlockCache chars{sizeof(RichTextCharValue), kCachedBlocks};
    ~Caches() { t_cachesGone = true; }
};

Caches* ThreadCaches() {
    if (t_cachesGone) {
        return nullptr;
    }
    thread_local Caches caches;
    return &caches;
}

}  // namespace

void* RichTextNode::operator new(size_t size) {
    Caches* caches = ThreadCaches();
    return caches != nullptr ? caches->nodes.Take(size) : ::operator new(size);
}

void RichTextNode::operator delete(void* p, size_t size) noexcept {
    if (Caches* caches = ThreadCaches()) {
        caches->nodes.Give(p, size);
    } else {
        ::operator delete(p);
    }
}

void* RichTextCharValue::operator new(size_t size) {
    Caches* caches = ThreadCaches();
    return caches != nullptr ? caches->chars.Take(size) : ::operator new(size);
}

void RichTextCharValue::operator delete(void* p, size_t size) noexcept {
    if (Caches* caches = ThreadCaches()) {
        caches->chars.Give(p, size);
    } else {
        ::operator delete(p);
    }
}

RichTextNode::~RichTextNode() {
    // Children that have children of their own are detached and freed from
    // a list instead of by recursion; every other node is a leaf, whose
    // destructor has nothing to walk.
    std::vector<std::unique_ptr<RichTextNode>> pending;
    auto detachInner = [&pending](std::vector<std::unique_ptr<RichTextNode>>& children) {
        for (auto& child : children) {
            if (child && !child->_children.empty()) {
                pending.push_back(std::move(child));
            }
        }
        children.clear();
    };
    detachInner(_children);
    while (!pending.empty()) {
        std::unique_ptr<RichTextNode> node = std::move(pending.back());
        pending.pop_back();
        detachInner(node->_children);
    }
}

}  // namespace ql
