// The app's constants hold the member counts of enumerations that are
// defined above the app; each is held against its enumeration here, where
// both are seen, so a member added on one side fails the build.

#include <type_traits>

#include "app/constants/Constants.h"
#include "model/items/IItemDescriptor.h"
#include "model/items/ItemRarity.h"
#include "protocol/Geometry_generated.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

template <class Values>
constexpr int CountOf = static_cast<int>(std::extent_v<std::remove_reference_t<Values>>);

}  // namespace

static_assert(Constants::IsoDirectionCount == CountOf<decltype(fbs::geometry::EnumValuesIsoDirection())>);
static_assert(Constants::ClothingTypeCount == CountOf<decltype(fbs::clothing::EnumValuesClothingType())>);
static_assert(Constants::ClothingGroupTypeCount ==
              CountOf<decltype(fbs::clothing::EnumValuesClothingGroupType())>);
// The client's rarities are the wire's, by name and number.
static_assert(Constants::ItemRarityCount == CountOf<decltype(fbs::item::EnumValuesItemRarity())>);
static_assert(Constants::ItemRarityCount == static_cast<int>(ItemRarity::Mythical) + 1);
// Every kind but Unknown, whose value -1 sits before the others.
static_assert(Constants::ItemDescriptorTypeCount == static_cast<int>(ItemDescriptorType::Container) -
                                                        static_cast<int>(ItemDescriptorType::Unknown));

}  // namespace ql
