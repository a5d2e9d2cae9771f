#pragma once

#include "base/Exceptions.h"
#include "core/tween/ProviderCache.h"
#include "engine/MaterialPropertyBlock.h"

namespace ql::tweening {

// The shared provider of type T for a property id, refused with
// base::InvalidOperationException ("Specified material property does not
// exist") when the block has no property with that id.
class MaterialPropertyBlockProviderUtils {
public:
    template <class T>
    static T* GetProvider(const engine::MaterialPropertyBlock* target, int propertyId) {
        if (!target || !target->HasProperty(propertyId))
            throw base::InvalidOperationException("Specified material property does not exist");
        return internals::ProviderCache<int, T>::Get(propertyId);
    }
};

}  // namespace ql::tweening
