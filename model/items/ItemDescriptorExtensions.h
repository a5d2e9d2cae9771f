#pragma once

#include "model/items/IItemDescriptor.h"
#include "model/items/ItemKinds.h"

namespace ql {

class ItemDescriptorExtensions {
public:
    // Every avatar has the items of rarity None; others are free only when
    // the avatar creator hands them out.
    static bool IsFree(const IItemDescriptor& descriptor);
    // A currency's own kind; otherwise by descriptor kind, Unknown for kinds
    // that have no game item of their own.
    static GameItemType ToGameItemType(const IItemDescriptor& descriptor);
};

}  // namespace ql
