#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/content/AssetType.h"
#include "core/content/CachedAssetState.h"
#include "core/content/ObjectId.h"

namespace ql {

class Asset;
template <class T>
class SharedAsyncTask;

// The asset manager's entry for one asset identity. Every field is guarded
// by the manager's lock.
struct CachedAsset {
    ObjectId Id;
    // Set for built-in assets only: their object name.
    std::optional<std::string> Name;
    std::shared_ptr<ql::Asset> Asset;
    CachedAssetState State = CachedAssetState::None;
    AssetType Type = AssetType::Unknown;
    int Refs = 1;
    std::shared_ptr<SharedAsyncTask<std::shared_ptr<ql::Asset>>> SharedLoad;
};

}  // namespace ql
