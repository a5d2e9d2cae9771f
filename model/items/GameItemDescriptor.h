#pragma once

#include <memory>
#include <vector>

#include "model/items/IItemDescriptor.h"

namespace fbs::item {
struct GameItemDescriptor;
}

namespace ql {

// A descriptor with the descriptors it depends on, as a descriptor
// response carries them. Either may be null where the wire named a kind
// the client does not build.
class GameItemDescriptor {
public:
    explicit GameItemDescriptor(const fbs::item::GameItemDescriptor* table);

    const DescriptorPtr& Descriptor() const { return _descriptor; }
    const DescriptorList& Dependencies() const { return _dependencies; }
    // Descriptor followed by Dependencies.
    DescriptorList AllDescriptors() const;

private:
    DescriptorPtr _descriptor;
    DescriptorList _dependencies;
};

}  // namespace ql
