/*
 * Resolves a descriptor and the chain it links to, from the cache alone or with one load in
 * between. Both cache reads of a chain end in the same link walk, which either fills the whole
 * result or names the first id it could not find. The loading form builds on that: a failed chain
 * read supplies the id to ask for, and the chain is read again once the load has completed.
 * Nothing is kept between calls, and a missing id reaches callers as false or as
 * MissingDescriptorException.
 */
#include "model/items/DescriptorLookups.h"

#include <unordered_set>

#include "app/networking/MissingDescriptorException.h"
#include "model/items/DescriptorLoads.h"

namespace ql {

bool CachedDescriptorLookups::TryGetDescriptor(const ICachedDescriptorProvider* provider,
                                               const std::string& descriptorId, DescriptorMatch match,
                                               DescriptorPtr& descriptor) {
    // Cleared first so that the out-parameter is null on the path without a provider too.
    descriptor = nullptr;
    if (!provider)
        return false;
    return provider->TryGetDescriptor(descriptorId, match, descriptor);
}

bool CachedDescriptorLookups::TryGetDescriptorWithLinked(const ICachedDescriptorProvider* provider,
                                                         const std::string& descriptorId,
                                                         DescriptorMatch match,
                                                         DescriptorWithLinked<IItemDescriptor>& result,
                                                         std::string& missingDescriptorId) {
    result = {};
    missingDescriptorId.clear();
    DescriptorPtr descriptor;
    if (!TryGetDescriptor(provider, descriptorId, match, descriptor)) {
        missingDescriptorId = descriptorId;
        return false;
    }
    return TryFollowLinks(provider, descriptorId, std::move(descriptor), match, result, missingDescriptorId);
}

bool CachedDescriptorLookups::TryFollowLinks(const ICachedDescriptorProvider* provider,
                                             const std::string& descriptorId, DescriptorPtr descriptor,
                                             DescriptorMatch match, DescriptorWithLinked<IItemDescriptor>& result,
                                             std::string& missingDescriptorId) {
    // descriptor is dereferenced unchecked, so it must not be null; TryGetDescriptorWithLinked
    // comes here only after its own read has succeeded.
    const std::string* next = descriptor->LinkedId();
    // Without a link, Linked stays as the caller left it, empty, and the list and set below are
    // not built.
    if (!next || next->empty()) {
        result.Descriptor = std::move(descriptor);
        return true;
    }

    DescriptorList linked;
    linked.reserve(4);
    // A chain may loop without coming back to the asked id (A→B→C→B): it
    // ends at the first id it has already passed.
    std::unordered_set<std::string> passed{descriptorId};
    // Starting passed with the asked id makes A→B→A end with Linked {B}, and a self-link A→A with
    // none. For A→B→C→B the inserts of B and C succeed and the second B fails, which gives Linked
    // {B, C}. The null and empty tests must stay ahead of the insert, which dereferences next.
    while (next && !next->empty() && passed.insert(*next).second) {
        DescriptorPtr link;
        if (!TryGetDescriptor(provider, *next, match, link)) {
            // Only locals have been filled so far, so result stays empty even if earlier links
            // were found.
            missingDescriptorId = *next;
            return false;
        }
        // Pushed as a copy: the next line still needs link, and the share in linked keeps that
        // descriptor alive while next points at its link id.
        linked.push_back(link);
        next = link->LinkedId();
    }
    result.Descriptor = std::move(descriptor);
    result.Linked = std::move(linked);
    return true;
}

DescriptorWithLinked<IItemDescriptor> CachedDescriptorLookups::GetDescriptorWithLinked(
    const ICachedDescriptorProvider* provider, const std::string& descriptorId, DescriptorMatch match) {
    DescriptorWithLinked<IItemDescriptor> result;
    std::string missing;
    if (!TryGetDescriptorWithLinked(provider, descriptorId, match, result, missing))
        throw MissingDescriptorException(missing);
    return result;
}

DescriptorWithLinked<IItemDescriptor> CachedDescriptorLookups::GetLinked(const ICachedDescriptorProvider* provider,
                                                                        const std::string& descriptorId,
                                                                        DescriptorPtr descriptor,
                                                                        DescriptorMatch match) {
    // Both start empty, as the walk requires, since it clears neither of them itself.
    DescriptorWithLinked<IItemDescriptor> result;
    std::string missing;
    if (!TryFollowLinks(provider, descriptorId, std::move(descriptor), match, result, missing))
        throw MissingDescriptorException(missing);
    return result;
}

std::shared_ptr<AsyncTask<DescriptorPtr>> DescriptorLoads::LoadDescriptor(IDescriptorProvider& provider,
                                                                          std::string descriptorId,
                                                                          DescriptorMatch match) {
    // The id is copied here because the continuation needs it as well, to name it when the answer
    // is empty.
    std::vector<std::string> ids{descriptorId};
    return provider.LoadDescriptors(std::move(ids), match)
        ->ThenReturn([descriptorId = std::move(descriptorId)](const DescriptorList& found) {
            if (found.empty())
                throw MissingDescriptorException(descriptorId);
            return found.front();
        });
}

std::shared_ptr<AsyncTask<DescriptorWithLinked<IItemDescriptor>>> DescriptorLoads::LoadDescriptorWithLinked(
    IDescriptorProvider& provider, std::shared_ptr<const ICachedDescriptorProvider> cache,
    std::string descriptorId, DescriptorMatch match) {
    using Result = DescriptorWithLinked<IItemDescriptor>;
    Result result;
    std::string missing;
    if (CachedDescriptorLookups::TryGetDescriptorWithLinked(cache.get(), descriptorId, match, result,
                                                            missing))
        return AsyncTask<Result>::Completed(std::move(result));
    // For A→B→C with only B uncached this asks for A and B; when A itself is uncached, missing
    // equals it and the list holds A twice.
    std::vector<std::string> ids{descriptorId, missing};
    return provider.LoadDescriptors(std::move(ids), match)
        ->ThenReturn(
            [cache = std::move(cache), descriptorId = std::move(descriptorId), match](const DescriptorList&) {
                // The loaded list is ignored, because the chain may also run through entries
                // cached earlier. With a null cache both reads fail, so even a successful load
                // ends in MissingDescriptorException of the asked id.
                return CachedDescriptorLookups::GetDescriptorWithLinked(cache.get(), descriptorId, match);
            });
}

}  // namespace ql
