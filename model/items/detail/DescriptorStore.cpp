/*
 * Keeps the descriptors loaded so far, the ids known to be missing, the ids whose descriptors are
 * out of date, and a queue of load requests, all behind one mutex. Requests go in through Enqueue
 * and come out in batches through DrainQueue; IdsToLoad reduces a batch to the ids worth asking
 * for, and Store and MarkMissing record the outcome. A missing mark hides a descriptor from
 * lookups, while an invalidated one is still handed out until a newer one replaces it. Methods
 * lock for themselves, apart from HoldsFreshLocked, so the contents may change between two calls.
 */
#include "model/items/detail/DescriptorStore.h"

#include <algorithm>

namespace ql::detail {

namespace {

// Distinct ids in order of first occurrence, pointing into `ids`. Batches
// are a screen's worth of ids, so a linear scan beats building a set.
std::vector<const std::string*> Distinct(std::span<const std::string> ids) {
    // The pointers are good only while the caller's ids stay alive and unmoved. For a, b, a the
    // result points at the first a and at b.
    std::vector<const std::string*> distinct;
    distinct.reserve(ids.size());
    for (const auto& id : ids) {
        bool seen = false;
        for (const auto* kept : distinct) {
            if (*kept == id) {
                seen = true;
                break;
            }
        }
        if (!seen)
            distinct.push_back(&id);
    }
    return distinct;
}

}  // namespace

// Succeeds when each distinct id is either held with a matching descriptor or known to be missing.
// Missing ids add nothing to the answer, so it can be shorter than the request and must not be
// paired with the ids by index. On failure the found list is left untouched. The unanswered list
// is appended to, not cleared, and receives the missing ids even when the call succeeds.
bool DescriptorStore::TryGet(std::span<const std::string> ids, DescriptorMatch match, DescriptorList* found,
                             std::vector<std::string>* unanswered) const {
    const std::vector<const std::string*> distinct = Distinct(ids);
    DescriptorList answer;
    answer.reserve(distinct.size());
    bool complete = true;
    {
        std::lock_guard lock(_mutex);
        for (const std::string* key : distinct) {
            const std::string& id = *key;
            // A missing id counts as settled, so it does not make the answer incomplete. With a
            // held, b missing and c unknown, the unanswered list gets b and c, and c alone causes
            // the failure.
            if (_missingDescriptorIds.contains(id)) {
                if (unanswered)
                    unanswered->push_back(id);
                continue;
            }
            const auto it = _descriptors.find(id);
            if (it != _descriptors.end() && match(*it->second.descriptor)) {
                answer.push_back(it->second.descriptor);
                continue;
            }
            // An id whose descriptor is of the wrong kind lands here just like an unknown one.
            // Without a list to fill, the first such id decides the result and the scan can stop.
            complete = false;
            if (unanswered)
                unanswered->push_back(id);
            else
                break;
        }
    }
    if (complete && found)
        *found = std::move(answer);
    return complete;
}

// Unlike TryGet, a missing id is a failure here, since there is no descriptor to return. The
// output keeps its old value on failure, and an invalidated descriptor still counts as found.
bool DescriptorStore::TryGetOne(std::string_view id, DescriptorMatch match, DescriptorPtr& found) const {
    std::lock_guard lock(_mutex);
    if (_missingDescriptorIds.contains(id))
        return false;
    const auto it = _descriptors.find(id);
    if (it == _descriptors.end() || !match(*it->second.descriptor))
        return false;
    found = it->second.descriptor;
    return true;
}

bool DescriptorStore::AnyInvalidated(std::span<const std::string> ids) const {
    std::lock_guard lock(_mutex);
    if (_invalidatedDescriptorIds.empty())
        return false;
    for (const auto& id : ids)
        if (_invalidatedDescriptorIds.contains(id))
            return true;
    return false;
}

bool DescriptorStore::IsInvalidated(std::string_view id) const {
    std::lock_guard lock(_mutex);
    return _invalidatedDescriptorIds.contains(id);
}

bool DescriptorStore::IsMissing(std::string_view id) const {
    std::lock_guard lock(_mutex);
    return _missingDescriptorIds.contains(id);
}

// Stricter than TryGetOne about age, since an invalidated descriptor does not count, but it does
// not check the descriptor's kind.
bool DescriptorStore::HoldsFresh(std::string_view id) const {
    std::lock_guard lock(_mutex);
    return HoldsFreshLocked(id);
}

// The caller must hold the mutex. The id and each descriptor reached through its links have to be
// held, not missing and not invalidated; one stale link makes the whole chain stale.
bool DescriptorStore::HoldsFreshLocked(std::string_view id) const {
    const auto fresh = [this](std::string_view key) -> const Entry* {
        if (!_missingDescriptorIds.empty() && _missingDescriptorIds.contains(key))
            return nullptr;
        const auto it = _descriptors.find(key);
        if (it == _descriptors.end())
            return nullptr;
        if (!_invalidatedDescriptorIds.empty() && _invalidatedDescriptorIds.contains(key))
            return nullptr;
        return &it->second;
    };
    const Entry* entry = fresh(id);
    if (!entry)
        return false;
    const std::string* next = entry->linkedId;
    if (!next)
        return true;
    std::vector<std::string_view> passed{id};
    // Links may form a circle, so the walk stops at an id it has already passed. For a linked to b
    // and b back to a, it checks a, then b, meets a again and returns true.
    while (next && std::find(passed.begin(), passed.end(), *next) == passed.end()) {
        passed.emplace_back(*next);
        entry = fresh(*next);
        if (!entry)
            return false;
        next = entry->linkedId;
    }
    return true;
}

// Stores the whole list under one lock, so other threads see all of it or none. Null entries are
// skipped, and the last of two descriptors with the same id wins.
void DescriptorStore::Store(const DescriptorList& descriptors) {
    std::lock_guard lock(_mutex);
    for (const auto& descriptor : descriptors) {
        if (!descriptor)
            continue;
        const std::string& id = descriptor->Id();
        _descriptors.insert_or_assign(id, Entry(descriptor));
        // A new descriptor settles the id, so both marks must go. A leftover missing mark would
        // hide the descriptor from lookups, and a leftover invalidated mark would have it loaded
        // again.
        _invalidatedDescriptorIds.erase(id);
        _missingDescriptorIds.erase(id);
    }
}

void DescriptorStore::Store(const DescriptorPtr& descriptor) {
    if (!descriptor)
        return;
    std::lock_guard lock(_mutex);
    const std::string& id = descriptor->Id();
    _descriptors.insert_or_assign(id, Entry(descriptor));
    _invalidatedDescriptorIds.erase(id);
    _missingDescriptorIds.erase(id);
}

// Replaces the contents with the seed and forgets both kinds of marks, but leaves queued requests
// in place. Seed entries must not be null, as they are dereferenced without the check Store makes.
void DescriptorStore::Reset(const DescriptorList& seed) {
    std::lock_guard lock(_mutex);
    _descriptors.clear();
    for (const auto& descriptor : seed)
        _descriptors.insert_or_assign(descriptor->Id(), Entry(descriptor));
    _missingDescriptorIds.clear();
    _invalidatedDescriptorIds.clear();
}

// Merges the requests' ids and keeps those that are not held or are invalidated, each once, in
// order of first request. Missing marks are not consulted, so an id marked missing and not held is
// asked for again if a request names it.
std::vector<std::string> DescriptorStore::IdsToLoad(
    const std::vector<DescriptorLoadRequest>& requests) const {
    std::vector<std::string> all;
    for (const auto& request : requests)
        all.insert(all.end(), request.DescriptorIds.begin(), request.DescriptorIds.end());
    std::vector<std::string> toLoad;
    std::lock_guard lock(_mutex);
    for (const std::string* id : Distinct(all)) {
        if (!_descriptors.contains(*id) || _invalidatedDescriptorIds.contains(*id))
            toLoad.push_back(*id);
    }
    return toLoad;
}

// Marks the asked ids that got no descriptor and returns them in the order asked, repeats
// included. Asked a, b, c with a and c stored, it marks and returns b. A descriptor already held
// for a marked id stays in the map, hidden from lookups.
std::vector<std::string> DescriptorStore::MarkMissing(const std::vector<std::string>& asked,
                                                      const DescriptorList& stored) {
    // These views point into the ids of the stored descriptors, which the caller's list keeps
    // alive for the length of the call.
    std::unordered_set<std::string_view> answered;
    for (const auto& descriptor : stored)
        if (descriptor)
            answered.insert(descriptor->Id());
    std::vector<std::string> missing;
    std::lock_guard lock(_mutex);
    for (const auto& id : asked) {
        if (!answered.contains(id)) {
            _missingDescriptorIds.insert(id);
            missing.push_back(id);
        }
    }
    return missing;
}

void DescriptorStore::Invalidate(const std::vector<std::string>& ids) {
    std::lock_guard lock(_mutex);
    for (const auto& id : ids) {
        // An id that is not held needs no mark, because IdsToLoad picks it up anyway. The missing
        // mark is lifted in either case, so the id is no longer treated as settled.
        if (_descriptors.contains(id))
            _invalidatedDescriptorIds.insert(id);
        _missingDescriptorIds.erase(id);
    }
}

void DescriptorStore::Enqueue(DescriptorLoadRequest request) {
    std::lock_guard lock(_mutex);
    _loadRequests.push_back(std::move(request));
}

// Empties the queue in one locked step and returns the requests oldest first, so a request goes to
// one batch only, and one enqueued later waits for the next.
std::vector<DescriptorLoadRequest> DescriptorStore::DrainQueue() {
    std::lock_guard lock(_mutex);
    std::vector<DescriptorLoadRequest> batch;
    batch.reserve(_loadRequests.size());
    while (!_loadRequests.empty()) {
        batch.push_back(std::move(_loadRequests.front()));
        _loadRequests.pop_front();
    }
    return batch;
}

void DescriptorStore::ClearQueue() {
    // Declared outside the locked block so that the dropped requests are destroyed after the mutex
    // is released, and whatever their destructors run does not hold up other threads.
    std::deque<DescriptorLoadRequest> dropped;
    {
        std::lock_guard lock(_mutex);
        dropped.swap(_loadRequests);
    }
}

std::size_t DescriptorStore::QueuedCount() const {
    std::lock_guard lock(_mutex);
    return _loadRequests.size();
}

// Counts the descriptors held, including invalidated ones and those hidden by a missing mark.
std::size_t DescriptorStore::Count() const {
    std::lock_guard lock(_mutex);
    return _descriptors.size();
}

}  // namespace ql::detail
