#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/async/AsyncTask.h"
#include "model/items/DescriptorLookups.h"

namespace ql {

// Loads through a descriptor provider, which answers from its cache when it
// can and asks the server otherwise.
class DescriptorLoads {
public:
    // The first descriptor of the answer; an empty answer fails the task
    // with MissingDescriptorException of the id.
    static std::shared_ptr<AsyncTask<DescriptorPtr>> LoadDescriptor(IDescriptorProvider& provider,
                                                                    std::string descriptorId,
                                                                    DescriptorMatch match);

    // Completed at once when the cache holds the whole chain. Otherwise loads
    // the asked id and the first missing link, then reads the chain again:
    // a chain with a second uncached link fails with MissingDescriptorException
    // of that link. The cache is kept until the load has ended.
    static std::shared_ptr<AsyncTask<DescriptorWithLinked<IItemDescriptor>>> LoadDescriptorWithLinked(
        IDescriptorProvider& provider, std::shared_ptr<const ICachedDescriptorProvider> cache,
        std::string descriptorId, DescriptorMatch match);

    template <class T>
    static std::shared_ptr<AsyncTask<std::vector<std::shared_ptr<const T>>>> LoadDescriptors(
        IDescriptorProvider& provider, std::vector<std::string> descriptorIds) {
        return provider.LoadDescriptors(std::move(descriptorIds), &IsDescriptorOf<T>)
            ->ThenReturn([](const DescriptorList& found) { return CachedDescriptorLookups::Cast<T>(found); });
    }

    template <class T>
    static std::shared_ptr<AsyncTask<std::shared_ptr<const T>>> LoadDescriptor(IDescriptorProvider& provider,
                                                                               std::string descriptorId) {
        return LoadDescriptor(provider, std::move(descriptorId), &IsDescriptorOf<T>)
            ->ThenReturn(
                [](const DescriptorPtr& found) { return std::dynamic_pointer_cast<const T>(found); });
    }

    template <class T>
    static std::shared_ptr<AsyncTask<DescriptorWithLinked<T>>> LoadDescriptorWithLinked(
        IDescriptorProvider& provider, std::shared_ptr<const ICachedDescriptorProvider> cache,
        std::string descriptorId) {
        return LoadDescriptorWithLinked(provider, std::move(cache), std::move(descriptorId),
                                        &IsDescriptorOf<T>)
            ->ThenReturn([](const DescriptorWithLinked<IItemDescriptor>& found) {
                return CachedDescriptorLookups::Cast<T>(found);
            });
    }
};

}  // namespace ql
