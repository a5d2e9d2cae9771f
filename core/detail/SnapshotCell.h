#pragma once

#include <atomic>
#include <mutex>
#include <utility>

#include "core/detail/ReadSection.h"

namespace ql::detail {

// One immutable value (or none) that readers use without a lock and writers
// replace as a whole. Listener lists of the signal bus and of the log event
// live in cells like this: they are read on every dispatch from any thread
// and changed rarely.
//
// Threading: Read may run on any thread at any time and never blocks; it
// writes nothing that another thread's Read writes (see ReadSection), so
// readers on many threads do not slow each other down. A thread's first Read
// takes a reader slot, which may allocate once; later reads never allocate.
// Writes are serialised by a mutex that is held only while the new value is
// installed, never while a reader's or a writer's callback runs.
// A replaced value stays alive until no read section that could see it is
// left: the writer that replaced it frees it at once when none is, otherwise
// the first reader to leave afterwards does, so the destructors of replaced
// values may run on a dispatching thread.
//
// Lifetime: constexpr-constructible and trivially destructible, so a cell in
// static storage is usable from any static initialiser or destructor. The
// value current at process exit is deliberately never freed.
template <class T>
class SnapshotCell {
    struct Node : RetiredValue {
        explicit Node(T v) : value(std::move(v)) { destroy = &Destroy; }
        static void Destroy(RetiredValue* retired) noexcept { delete static_cast<Node*>(retired); }
        T value;
    };

public:
    constexpr SnapshotCell() = default;
    SnapshotCell(const SnapshotCell&) = delete;
    SnapshotCell& operator=(const SnapshotCell&) = delete;

    // Calls fn with a pointer to the value current at the call's start (null
    // when there is none); the value stays valid until fn returns, whatever
    // writers do meanwhile.
    template <class Fn>
    decltype(auto) Read(Fn&& fn) const {
        ReadSection section;
        // Sequentially consistent, like the writers' exchange: see ReadSection.
        Node* node = _current.load(std::memory_order_seq_cst);
        return std::forward<Fn>(fn)(node ? static_cast<const T*>(&node->value) : nullptr);
    }

    // Exclusive access for one change. Current() is what readers see until
    // Replace or Clear installs something else.
    class WriteScope {
    public:
        explicit WriteScope(SnapshotCell& cell) : _cell(cell), _lock(cell._writeLock) {}
        ~WriteScope() {
            _lock.unlock();
            if (_retired)
                ReclaimRetired();
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

        const T* Current() const {
            Node* node = _cell._current.load(std::memory_order_relaxed);
            return node ? &node->value : nullptr;
        }
        void Replace(T value) { Install(new Node(std::move(value))); }
        void Clear() { Install(nullptr); }

    private:
        void Install(Node* next) {
            if (Node* old = _cell._current.exchange(next, std::memory_order_seq_cst)) {
                Retire(old);
                _retired = true;
            }
        }

        SnapshotCell& _cell;
        std::unique_lock<std::mutex> _lock;
        bool _retired = false;
    };

    WriteScope Write() { return WriteScope(*this); }

private:
    std::atomic<Node*> _current{nullptr};
    mutable std::mutex _writeLock;
};

}  // namespace ql::detail
