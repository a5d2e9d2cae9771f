#pragma once

#include <memory>

#include "core/content/Asset.h"

namespace ql {

// Taking one's own reference on an asset another holder gave.
class AssetExtensions {
public:
    // Null for a null, destroyed or disposed asset; otherwise the asset as a
    // T with a reference added when it is managed.
    template <class T>
    static std::shared_ptr<T> Get(const std::shared_ptr<Asset>& asset) {
        if (!engine::Object::IsAlive(asset))
            return nullptr;
        if (asset->Id() != ObjectId::Empty) {
            if (asset->IsDisposed())
                return nullptr;
            asset->AddRef();
        }
        return std::dynamic_pointer_cast<T>(asset);
    }
};

}  // namespace ql
