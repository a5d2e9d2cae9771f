#pragma once

#include <memory>
#include <string>

namespace fbs::item {
struct DescriptorMetadata;
}

namespace ql {

class DescriptorMetadata;

namespace detail {

// The metadata of a container or background descriptor. A table without
// shop attributes keeps its name and takes the unknown attributes, since
// these descriptors answer for it instead of refusing the record.
std::shared_ptr<const DescriptorMetadata> ReadDescriptorMetadata(const std::string& id,
                                                                 const fbs::item::DescriptorMetadata* table);

}  // namespace detail
}  // namespace ql
