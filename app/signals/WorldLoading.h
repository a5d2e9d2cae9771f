#pragma once

#include <memory>

namespace ql {

class LoadingInfo;

// Signal payload: a 3D world started loading.
struct WorldLoading {
    const std::shared_ptr<ql::LoadingInfo> LoadingInfo;
};

}  // namespace ql
