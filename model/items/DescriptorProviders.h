#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/items/IItemDescriptor.h"

namespace ql {

template <class T>
class AsyncTask;

using DescriptorListTask = std::shared_ptr<AsyncTask<DescriptorList>>;

// Loads descriptors, from the cache when it can and from the server when it
// must. The typed forms are in DescriptorLookups.h.
class IDescriptorProvider {
public:
    virtual ~IDescriptorProvider() = default;

    // The descriptors among the answer that `match` accepts. Ids are passed
    // as given, duplicates kept.
    virtual DescriptorListTask LoadDescriptors(std::vector<std::string> descriptorIds,
                                               DescriptorMatch match) = 0;
    virtual void ClearCache() = 0;
    // The server said it has no descriptor of this id.
    virtual bool IsDescriptorMissing(std::string_view descriptorId) const = 0;
};

// Synchronous reads of the descriptor cache; they never touch the network
// and may be called from any thread.
class ICachedDescriptorProvider {
public:
    virtual ~ICachedDescriptorProvider() = default;

    virtual void Prepopulate(const DescriptorList& descriptors) = 0;
    // Whether every id (ids the server reported missing are skipped) maps to
    // a cached descriptor that `match` accepts. On success `descriptors`
    // holds them in id order, one per distinct id; on failure it is cleared.
    virtual bool TryGetDescriptors(std::span<const std::string> descriptorIds, DescriptorMatch match,
                                   DescriptorList& descriptors) const = 0;
    // The one id through TryGetDescriptors: false for a known-missing id as
    // for one not cached. Providers that can answer one id without building
    // a list override it; the answer must stay the same.
    virtual bool TryGetDescriptor(const std::string& descriptorId, DescriptorMatch match,
                                  DescriptorPtr& descriptor) const {
        DescriptorList found;
        descriptor = TryGetDescriptors(std::span<const std::string>(&descriptorId, 1), match, found) && !found.empty()
                         ? found.front()
                         : nullptr;
        return descriptor != nullptr;
    }
    // The server changed the cached descriptor of this id.
    virtual bool IsInvalidated(std::string_view descriptorId) const = 0;
};

}  // namespace ql
