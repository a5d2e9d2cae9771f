#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/async/AsyncTask.h"
#include "model/items/IItemDescriptor.h"

namespace ql {

// One load the descriptor cache could not answer: the ids as the caller gave
// them (order and duplicates kept) and the task the manager completes with
// the descriptors, or fails.
struct DescriptorLoadRequest {
    std::vector<std::string> DescriptorIds;
    std::shared_ptr<AsyncTask<DescriptorList>> Task;
};

}  // namespace ql
