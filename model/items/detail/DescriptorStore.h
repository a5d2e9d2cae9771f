#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/items/DescriptorLoadRequest.h"
#include "model/items/IItemDescriptor.h"

namespace ql {

namespace detail {

// The state of the descriptor manager that its load worker shares: the
// cache, the ids the server did not know, the ids it announced as changed
// and the queue of loads. One mutex guards the four; it is held only around
// reads and writes of them, never while a descriptor is built, a task is
// completed or a registration table is asked. Held by shared_ptr, so a
// worker winding down after the module went keeps what it touches.
class DescriptorStore {
public:
    // The distinct ids in order of first occurrence, without known-missing
    // ones, mapped to held descriptors that `match` accepts. True when each
    // one is; then `found` holds them in that order. `unanswered`, when
    // given, gets the distinct asked ids that are not the id of a found
    // descriptor (known-missing ones among them).
    bool TryGet(std::span<const std::string> ids, DescriptorMatch match, DescriptorList* found,
                std::vector<std::string>* unanswered) const;

    // TryGet of one id without the lists: the held descriptor `match`
    // accepts; false for a known-missing id.
    bool TryGetOne(std::string_view id, DescriptorMatch match, DescriptorPtr& found) const;

    // Whether any of the ids is marked stale.
    bool AnyInvalidated(std::span<const std::string> ids) const;
    bool IsInvalidated(std::string_view id) const;
    bool IsMissing(std::string_view id) const;

    // Stores each descriptor under its id, replacing a held one, and clears
    // both marks of the id.
    void Store(const DescriptorList& descriptors);
    void Store(const DescriptorPtr& descriptor);

    // Empties the cache and both sets, then holds `seed`.
    void Reset(const DescriptorList& seed);

    // The distinct ids of all requests, in request order, that are not held
    // or are stale: what a batch asks the server for.
    std::vector<std::string> IdsToLoad(const std::vector<DescriptorLoadRequest>& requests) const;

    // Marks each asked id that is not the id of one of `stored` as missing;
    // returns them in order.
    std::vector<std::string> MarkMissing(const std::vector<std::string>& asked, const DescriptorList& stored);

    // Marks the held ones among `ids` stale and forgets that any was missing.
    void Invalidate(const std::vector<std::string>& ids);

    void Enqueue(DescriptorLoadRequest request);
    // Moves every queued request out, including those queued while it runs.
    std::vector<DescriptorLoadRequest> DrainQueue();
    void ClearQueue();
    std::size_t QueuedCount() const;
    std::size_t Count() const;

    // Whether the id and every descriptor of its linked chain are held,
    // fresh and not known missing; the chain ends where it comes back to an
    // id it passed. One lock, nothing built.
    bool HoldsFresh(std::string_view id) const;

    // HoldsFresh for many ids under one lock, let go and taken again every
    // RelockInterval ids so that lookups on other threads wait for a part
    // of a message only. Nothing may call back into the store meanwhile.
    class FreshnessScan {
    public:
        static constexpr int RelockInterval = 256;
        explicit FreshnessScan(const DescriptorStore& store) : _store(store), _lock(store._mutex) {}
        bool HoldsFresh(std::string_view id) {
            if (++_count % RelockInterval == 0) {
                _lock.unlock();
                _lock.lock();
            }
            return _store.HoldsFreshLocked(id);
        }

    private:
        const DescriptorStore& _store;
        std::unique_lock<std::mutex> _lock;
        int _count = 0;
    };

    std::atomic<bool> IsRegistrationFlow{false};

private:
    bool HoldsFreshLocked(std::string_view id) const;

    // Lookups by string_view, without building a key.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    using IdSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

    // The descriptor with its link read once when stored, so the freshness
    // rule touches the descriptor only when it is linked.
    struct Entry {
        explicit Entry(DescriptorPtr held) : descriptor(std::move(held)) {
            const std::string* link = descriptor->LinkedId();
            linkedId = link && !link->empty() ? link : nullptr;
        }
        DescriptorPtr descriptor;
        const std::string* linkedId;
    };

    mutable std::mutex _mutex;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> _descriptors;
    IdSet _missingDescriptorIds;
    IdSet _invalidatedDescriptorIds;
    std::deque<DescriptorLoadRequest> _loadRequests;
};

}  // namespace detail
}  // namespace ql
