/*
 * Turns a descriptor table from the wire into shared descriptors once, at construction; later
 * reads only hand out or copy pointers.
 */
#include "model/items/GameItemDescriptor.h"

#include "model/items/DescriptorUtils.h"
#include "model/items/IItemDescriptor.h"
#include "protocol/Models_generated.h"

namespace ql {

GameItemDescriptor::GameItemDescriptor(const fbs::item::GameItemDescriptor* table)
    : _descriptor(DescriptorUtils::Deserialize(table)) {
    if (const auto* dependencies = table ? table->dependencies() : nullptr) {
        _dependencies.reserve(dependencies->size());
        // A dependency that deserializes to null keeps its place, so the list has the wire's
        // length and order, and callers must check entries.
        for (const auto* dependency : *dependencies)
            _dependencies.push_back(DescriptorUtils::Deserialize(dependency));
    }
}

DescriptorList GameItemDescriptor::AllDescriptors() const {
    DescriptorList all;
    all.reserve(1 + _dependencies.size());
    all.push_back(_descriptor);
    all.insert(all.end(), _dependencies.begin(), _dependencies.end());
    return all;
}

}  // namespace ql
