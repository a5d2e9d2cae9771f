#pragma once

#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/math/Bounds.h"

namespace ql::engine {
class MeshRenderer;
class Renderer;
}  // namespace ql::engine

namespace ql {

// Helpers on scene objects. Sequences are passed by pointer where a null
// sequence and an empty one give different results. Main thread only.
class GameObjectExtensions {
public:
    // Destroys the object at the end of the frame; null and dead objects
    // are ignored.
    static void DestroySafe(engine::Object* obj);
    static void DestroySafeWithUndo(engine::Object* obj) { DestroySafe(obj); }

    template <class T>
    static std::shared_ptr<T> GetOrAddComponent(engine::GameObject* go) {
        if (auto existing = go->GetComponent<T>())
            return existing;
        return go->AddComponent<T>();
    }

    // The object, then each child in order, depth first.
    static void SetLayerRecursively(engine::GameObject* go, int layer);

    // Over the renderers of the object and its descendants that are active
    // in the hierarchy.
    static engine::Bounds GetMaxRendererBounds(engine::GameObject* obj);
    // The world box around all given renderers; zero bounds for a null
    // object or sequence, and a zero box at the object's position for an
    // empty sequence.
    static engine::Bounds GetMaxRendererBounds(engine::GameObject* obj,
                                               const std::vector<engine::Renderer*>* renderers);
    // The box of the given mesh renderers' meshes in the object's local
    // space, always holding the local origin; renderers without a mesh
    // filter are skipped. Zero bounds for a null object or a null or empty
    // sequence.
    static engine::Bounds GetLocalBounds(engine::GameObject* obj,
                                         const std::vector<engine::MeshRenderer*>* renderers);
};

}  // namespace ql
