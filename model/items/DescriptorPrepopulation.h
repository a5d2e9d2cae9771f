#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include <flatbuffers/flatbuffers.h>

#include "model/items/DescriptorProviders.h"

namespace fbs::item {
struct GameItem;
struct GameItemDescriptor;
}  // namespace fbs::item

namespace ql {

// Feeds the descriptor cache from wire data before models are built from a
// message. A wire descriptor is converted only when the cache lacks it or
// holds it, or a descriptor of its linked chain, stale or not at all; the
// many messages that repeat descriptors the client holds cost an id read
// and a lookup per entry. The tables must come from a verified buffer.
class DescriptorPrepopulation {
public:
    using Getter = std::function<const fbs::item::GameItemDescriptor*(std::size_t index)>;

    // Whether a wire descriptor of this id should replace what is held.
    static bool ShouldPrepopulate(const ICachedDescriptorProvider& provider, std::string_view descriptorId);

    // Entries 0 to count-1 of a message's descriptor vector, each followed
    // by its dependencies; an absent entry or one of a kind without an id
    // is skipped.
    static void Prepopulate(ICachedDescriptorProvider& provider, std::size_t count, const Getter& getter);
    // One game item's descriptor, then its dependencies.
    static void Prepopulate(ICachedDescriptorProvider& provider, const fbs::item::GameItem* item);
    // Handed to the provider as it is.
    static void Prepopulate(ICachedDescriptorProvider& provider, DescriptorPtr descriptor);
    // A message's descriptor vector, handed to the loaded item descriptor
    // provider before any model is built from the message; nothing without
    // a provider or a vector.
    static void PrepopulateLoaded(
        const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItemDescriptor>>* descriptors);
};

}  // namespace ql
