#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace ql::detail {

// One immutable value (or none) that readers use without a lock and writers
// replace as a whole. Listener lists of the signal bus and of the log event
// live in cells like this: they are read on every dispatch from any thread
// and changed rarely.
//
// Threading: Read may run on any thread at any time and never blocks, never
// allocates. Writes are serialised by a mutex that is held only while the new
// value is installed, never while a reader's or a writer's callback runs.
// A replaced value stays alive until no reader is inside Read any more; it is
// freed by the next writer, or by the last reader leaving, whichever sees the
// cell quiet first (so the destructors of replaced values may run on a
// dispatching thread).
//
// Lifetime: constexpr-constructible and trivially destructible, so a cell in
// static storage is usable from any static initialiser or destructor. The
// value current at process exit is deliberately never freed.
template <class T>
class SnapshotCell {
    struct Node {
        T value;
        Node* nextRetired = nullptr;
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
        _readers.fetch_add(1);
        ReadGuard guard{this};
        Node* node = _current.load();
        return std::forward<Fn>(fn)(node ? static_cast<const T*>(&node->value) : nullptr);
    }

    // Exclusive access for one change. Current() is what readers see until
    // Replace or Clear installs something else.
    class WriteScope {
    public:
        explicit WriteScope(SnapshotCell& cell) : _cell(cell), _lock(cell._writeLock) {}
        ~WriteScope() {
            Node* garbage = _cell.TakeReclaimableLocked();
            _lock.unlock();
            Delete(garbage);
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

        const T* Current() const {
            Node* node = _cell._current.load();
            return node ? &node->value : nullptr;
        }
        void Replace(T value) { _cell.Install(new Node{std::move(value)}); }
        void Clear() { _cell.Install(nullptr); }

    private:
        SnapshotCell& _cell;
        std::unique_lock<std::mutex> _lock;
    };

    WriteScope Write() { return WriteScope(*this); }

private:
    struct ReadGuard {
        const SnapshotCell* cell;
        ~ReadGuard() {
            if (cell->_readers.fetch_sub(1) == 1 && cell->_hasRetired.load())
                cell->TryReclaim();
        }
    };

    void Install(Node* next) {
        Node* old = _current.exchange(next);
        if (!old)
            return;
        old->nextRetired = _retired;
        _retired = old;
        _hasRetired.store(true);
    }

    // Caller holds _writeLock. A reader that could still see a retired node
    // had entered Read before the node was replaced, so a zero count read
    // after the replacement proves every such reader has left.
    Node* TakeReclaimableLocked() const {
        if (!_retired || _readers.load() != 0)
            return nullptr;
        Node* chain = _retired;
        _retired = nullptr;
        _hasRetired.store(false);
        return chain;
    }

    // The last reader out frees what writers could not; it never waits for a
    // writer (a busy lock just leaves the garbage to the next change).
    void TryReclaim() const {
        if (!_writeLock.try_lock())
            return;
        Node* garbage = TakeReclaimableLocked();
        _writeLock.unlock();
        Delete(garbage);
    }

    static void Delete(Node* chain) {
        while (chain) {
            Node* next = chain->nextRetired;
            delete chain;
            chain = next;
        }
    }

    mutable std::atomic<int> _readers{0};
    std::atomic<Node*> _current{nullptr};
    mutable std::atomic<bool> _hasRetired{false};
    mutable std::mutex _writeLock;
    mutable Node* _retired = nullptr;
};

}  // namespace ql::detail
