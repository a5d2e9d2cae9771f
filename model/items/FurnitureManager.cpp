/*
 * Keeps the templates and materials given to it through setters, chooses a material from a piece's
 * layer and kind, and derives the cache ids of furniture pictures.
 */
#include "model/items/FurnitureManager.h"

#include "base/Task.h"
#include "core/HashBuilder.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// The asset kind of pictures, which prefixes their cache ids.
constexpr int32_t ImageAssetKind = 4;

}  // namespace

void FurnitureManager::SetTemplates(std::shared_ptr<engine::GameObject> furnitureTemplate,
                                    std::shared_ptr<engine::GameObject> partTemplate) {
    _furnitureTemplate = std::move(furnitureTemplate);
    _partTemplate = std::move(partTemplate);
}

const std::shared_ptr<engine::Material>& FurnitureManager::GetMaterialForLayer(RenderLayer renderLayer,
                                                                              FurnitureType furnitureType) const {
    // The kind matters only on the WallDecor layer: a Door on the Wall layer still takes the wall
    // material. The reference returned is to the stored member, so a later SetMaterials changes
    // what it shows.
    switch (renderLayer) {
        case RenderLayer::WallDecor:
            return furnitureType == FurnitureType::Door ? _materials.Door : _materials.WallDecor;
        case RenderLayer::Wall:
            return _materials.Wall;
        case RenderLayer::Floor:
            return _materials.Floor;
        default:
            return _materials.Default;
    }
}

ObjectId FurnitureManager::ImageCacheId(const FurnitureDescriptor& descriptor, std::string_view state,
                                        IsoDirection direction, bool animated) {
    // The order of these additions is part of the id. Reordering, dropping or adding a field gives
    // the same picture another id, so entries stored under the former one are no longer found.
    const uint64_t hash = HashBuilder::Create(0)
                              .AddString(descriptor.Id())
                              .AddString(state)
                              .AddInt(static_cast<int32_t>(direction))
                              .AddBool(animated)
                              .ToHash();
    return ObjectId(ImageAssetKind, hash);
}

base::Task<> FurnitureManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    return base::Task<>::CompletedTask();
}

}  // namespace ql
