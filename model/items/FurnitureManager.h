#pragma once

#include <memory>
#include <string_view>

#include "core/content/ObjectId.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/items/FurnitureDescriptor.h"

namespace ql::engine {
class GameObject;
class Material;
}  // namespace ql::engine

namespace ql {

// What the room scene builds furniture from: the templates it copies for a
// piece and for each drawn part, the material of each render layer, and
// the settings by which it extrudes floors and lifts flat pieces. Also
// names the pictures of furniture in the asset cache. Its fields are set
// before it is bound; it keeps no other state. Main thread only.
class FurnitureManager final : public Module<FurnitureManager>, public IModule {
public:
    struct Materials {
        std::shared_ptr<engine::Material> Default;
        std::shared_ptr<engine::Material> Floor;
        std::shared_ptr<engine::Material> Wall;
        std::shared_ptr<engine::Material> WallDecor;
        std::shared_ptr<engine::Material> Door;
    };

    static constexpr int DefaultFloorExtrusionPixels = 4;
    static constexpr float DefaultFlatFurnitureThreshold = 0.02f;

    const std::shared_ptr<engine::GameObject>& FurnitureTemplate() const { return _furnitureTemplate; }
    const std::shared_ptr<engine::GameObject>& PartTemplate() const { return _partTemplate; }
    int FloorExtrusionPixels() const { return _floorExtrusionPixels; }
    float FlatFurnitureThreshold() const { return _flatFurnitureThreshold; }

    void SetTemplates(std::shared_ptr<engine::GameObject> furnitureTemplate,
                      std::shared_ptr<engine::GameObject> partTemplate);
    void SetMaterials(Materials materials) { _materials = std::move(materials); }
    void SetFloorExtrusionPixels(int pixels) { _floorExtrusionPixels = pixels; }
    void SetFlatFurnitureThreshold(float threshold) { _flatFurnitureThreshold = threshold; }

    // Doors hang on walls but take the door material; any layer outside the
    // four takes the default one.
    const std::shared_ptr<engine::Material>& GetMaterialForLayer(RenderLayer renderLayer,
                                                                 FurnitureType furnitureType) const;

    // The asset-cache id of a picture of the descriptor in a state and
    // direction, still or animated.
    static ObjectId ImageCacheId(const FurnitureDescriptor& descriptor, std::string_view state,
                                 IsoDirection direction, bool animated);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override {}

    std::shared_ptr<engine::GameObject> _furnitureTemplate;
    std::shared_ptr<engine::GameObject> _partTemplate;
    Materials _materials;
    int _floorExtrusionPixels = DefaultFloorExtrusionPixels;
    float _flatFurnitureThreshold = DefaultFlatFurnitureThreshold;
};

}  // namespace ql
