#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "model/items/DescriptorProviders.h"

namespace ql {

// A cached descriptor read for an item whose descriptor the server changed.
class InvalidatedItemDescriptorException : public base::Exception {
public:
    explicit InvalidatedItemDescriptorException(const std::string& itemId)
        : base::Exception("Invalidated lazy item descriptor access: " + itemId) {}
};

// A descriptor with the chain of descriptors it links to, in chain order;
// the descriptor itself is not among them.
template <class T>
struct DescriptorWithLinked {
    std::shared_ptr<const T> Descriptor;
    std::vector<std::shared_ptr<const T>> Linked;
};

// Reads of the descriptor cache. The untyped forms do the work; the typed
// ones only pass their class and cast what was found.
class CachedDescriptorLookups {
public:
    // With no provider: false. Otherwise the one id through TryGetDescriptors.
    static bool TryGetDescriptor(const ICachedDescriptorProvider* provider, const std::string& descriptorId,
                                 DescriptorMatch match, DescriptorPtr& descriptor);

    // Follows LinkedId from the descriptor until the chain ends, comes back
    // to the asked id or repeats an id it has already passed. Fails when the
    // asked id or a link is not cached (as a descriptor `match` accepts), with
    // that id in missingDescriptorId and nothing in the results.
    static bool TryGetDescriptorWithLinked(const ICachedDescriptorProvider* provider,
                                           const std::string& descriptorId, DescriptorMatch match,
                                           DescriptorWithLinked<IItemDescriptor>& result,
                                           std::string& missingDescriptorId);

    // The same, throwing MissingDescriptorException of the first id that
    // could not be resolved.
    static DescriptorWithLinked<IItemDescriptor> GetDescriptorWithLinked(
        const ICachedDescriptorProvider* provider, const std::string& descriptorId, DescriptorMatch match);

    // GetDescriptorWithLinked for a caller that has just read `descriptor`
    // (not null) under descriptorId with the same match: only the links are
    // read.
    static DescriptorWithLinked<IItemDescriptor> GetLinked(const ICachedDescriptorProvider* provider,
                                                           const std::string& descriptorId,
                                                           DescriptorPtr descriptor, DescriptorMatch match);

    template <class T>
    static bool TryGetDescriptor(const ICachedDescriptorProvider* provider, const std::string& descriptorId,
                                 std::shared_ptr<const T>& descriptor) {
        DescriptorPtr found;
        const bool ok = TryGetDescriptor(provider, descriptorId, &IsDescriptorOf<T>, found);
        descriptor = ok ? std::dynamic_pointer_cast<const T>(found) : nullptr;
        return ok;
    }

    template <class T>
    static bool TryGetDescriptors(const ICachedDescriptorProvider& provider, std::span<const std::string> ids,
                                  std::vector<std::shared_ptr<const T>>& descriptors) {
        DescriptorList found;
        const bool ok = provider.TryGetDescriptors(ids, &IsDescriptorOf<T>, found);
        descriptors = Cast<T>(found);
        return ok;
    }

    template <class T>
    static bool TryGetDescriptorWithLinked(const ICachedDescriptorProvider* provider,
                                           const std::string& descriptorId, DescriptorWithLinked<T>& result,
                                           std::string& missingDescriptorId) {
        DescriptorWithLinked<IItemDescriptor> found;
        const bool ok = TryGetDescriptorWithLinked(provider, descriptorId, &IsDescriptorOf<T>, found,
                                                   missingDescriptorId);
        result = Cast<T>(found);
        return ok;
    }

    template <class T>
    static bool TryGetDescriptorWithLinked(const ICachedDescriptorProvider* provider,
                                           const std::string& descriptorId, DescriptorWithLinked<T>& result) {
        std::string missing;
        return TryGetDescriptorWithLinked(provider, descriptorId, result, missing);
    }

    template <class T>
    static DescriptorWithLinked<T> GetDescriptorWithLinked(const ICachedDescriptorProvider* provider,
                                                           const std::string& descriptorId) {
        return Cast<T>(GetDescriptorWithLinked(provider, descriptorId, &IsDescriptorOf<T>));
    }

    template <class T>
    static std::vector<std::shared_ptr<const T>> Cast(const DescriptorList& descriptors) {
        std::vector<std::shared_ptr<const T>> typed;
        typed.reserve(descriptors.size());
        for (const DescriptorPtr& descriptor : descriptors)
            typed.push_back(std::dynamic_pointer_cast<const T>(descriptor));
        return typed;
    }

    template <class T>
    static DescriptorWithLinked<T> Cast(const DescriptorWithLinked<IItemDescriptor>& found) {
        return {std::dynamic_pointer_cast<const T>(found.Descriptor), Cast<T>(found.Linked)};
    }

private:
    // The chain after `descriptor`; result and missingDescriptorId as in
    // TryGetDescriptorWithLinked, which must have cleared them.
    static bool TryFollowLinks(const ICachedDescriptorProvider* provider, const std::string& descriptorId,
                               DescriptorPtr descriptor, DescriptorMatch match,
                               DescriptorWithLinked<IItemDescriptor>& result, std::string& missingDescriptorId);
};

}  // namespace ql
