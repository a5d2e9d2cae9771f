/*
 * Picks out of a message's wire tables the descriptors the cache needs, converts those and hands
 * them to the provider as one list. The vector and game item overloads run Collect through
 * CollectAll, which supplies the rule that decides by id whether an entry is worth converting. Ids
 * are read straight from the tables, so an entry the rule turns down is never built. The provider
 * receives the list only after the whole message has been walked, and an empty list is not handed
 * over.
 */
#include "model/items/DescriptorPrepopulation.h"

#include <string>

#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorManager.h"
#include "model/items/DescriptorUtils.h"
#include "model/items/Item.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Accepts each descriptor kind, so a failed lookup below speaks of the id and not of a kind
// mismatch.
bool AnyKind(const IItemDescriptor&) {
    return true;
}

// Converts the entry when the rule says so, then each dependency under the
// same rule.
template <class Rule, class Table>
void Collect(Rule& shouldTake, const Table* table, DescriptorList& out) {
    // The cheap id test comes first and the conversion last. Deserialize can still give null, for
    // a kind the client does not build, and then nothing is added.
    if (const auto id = DescriptorUtils::DescriptorId(table); id && !id->empty() && shouldTake(*id))
        if (auto descriptor = DescriptorUtils::Deserialize(table))
            out.push_back(std::move(descriptor));
    // Reached also when the entry itself was turned down, since a held entry may name a dependency
    // the cache lacks. Only this one level is followed.
    if (const auto* dependencies = table->dependencies()) {
        for (const auto* dependency : *dependencies) {
            const auto id = DescriptorUtils::DescriptorId(dependency);
            if (!id || id->empty() || !shouldTake(*id))
                continue;
            if (auto descriptor = DescriptorUtils::Deserialize(dependency))
                out.push_back(std::move(descriptor));
        }
    }
}

// Collects what the tables hold that the provider should take. The manager
// answers the rule for the whole message under one lock.
template <class Each>
DescriptorList CollectAll(const ICachedDescriptorProvider& provider, Each&& each) {
    DescriptorList converted;
    if (const auto* manager = dynamic_cast<const DescriptorManager*>(&provider)) {
        // The scan lives only inside this branch, so it is gone before the callers pass the list
        // to provider.Prepopulate.
        DescriptorManager::FreshnessScan scan(*manager);
        auto rule = [&scan](std::string_view id) { return !scan.HoldsFresh(id); };
        each(rule, converted);
    } else {
        auto rule = [&provider](std::string_view id) {
            return DescriptorPrepopulation::ShouldPrepopulate(provider, id);
        };
        each(rule, converted);
    }
    return converted;
}

}  // namespace

bool DescriptorPrepopulation::ShouldPrepopulate(const ICachedDescriptorProvider& provider,
                                                std::string_view descriptorId) {
    // The manager answers the whole rule under one lock, without building
    // the id or the chain.
    if (const auto* manager = dynamic_cast<const DescriptorManager*>(&provider))
        return !manager->HoldsFresh(descriptorId);
    const std::string id(descriptorId);
    DescriptorWithLinked<IItemDescriptor> found;
    std::string missing;
    if (!CachedDescriptorLookups::TryGetDescriptorWithLinked(&provider, id, &AnyKind, found, missing))
        return true;
    if (provider.IsInvalidated(id))
        return true;
    // A fresh descriptor is still replaced when one link of its chain is invalidated. Null links
    // are passed over.
    for (const auto& linked : found.Linked)
        if (linked && provider.IsInvalidated(linked->Id()))
            return true;
    return false;
}

void DescriptorPrepopulation::Prepopulate(ICachedDescriptorProvider& provider, std::size_t count,
                                          const Getter& getter) {
    const DescriptorList converted = CollectAll(provider, [&](auto& rule, DescriptorList& out) {
        for (std::size_t i = 0; i < count; ++i)
            if (const auto* entry = getter(i))
                Collect(rule, entry, out);
    });
    if (!converted.empty())
        provider.Prepopulate(converted);
}

void DescriptorPrepopulation::Prepopulate(ICachedDescriptorProvider& provider,
                                          const fbs::item::GameItem* item) {
    if (!item)
        return;
    const DescriptorList converted =
        CollectAll(provider, [&](auto& rule, DescriptorList& out) { Collect(rule, item, out); });
    if (!converted.empty())
        provider.Prepopulate(converted);
}

void DescriptorPrepopulation::Prepopulate(ICachedDescriptorProvider& provider, DescriptorPtr descriptor) {
    // No rule is asked here, so the descriptor goes to the provider even when a fresh one is held.
    provider.Prepopulate(DescriptorList{std::move(descriptor)});
}

void DescriptorPrepopulation::PrepopulateLoaded(
    const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItemDescriptor>>* descriptors) {
    const auto provider = ItemDescriptorProvider();
    if (!provider || !descriptors)
        return;
    Prepopulate(*provider, descriptors->size(), [descriptors](std::size_t index) {
        // The index stays below size(), which is itself a uoffset_t, so the narrowing loses
        // nothing.
        return descriptors->Get(static_cast<flatbuffers::uoffset_t>(index));
    });
}

}  // namespace ql
