/*
 * Carries out small operations on scene objects: guarded enabling and destroying, layer changes,
 * bounding boxes, transform queries and texture fills. Most calls work directly on the pointers
 * they are given and keep nothing afterwards; the exception is the path builder, which reuses one
 * static text buffer. Shorter overloads lead into fuller ones: the renderer search hands its list
 * to the overload that merges boxes, and the whole-texture fill passes its size to the rectangle
 * fill. Clearing a transform's children goes through the same alive check as destroying a single
 * object.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "core/extensions/BehaviourExtensions.h"
#include "core/extensions/GameObjectExtensions.h"
#include "core/extensions/TextureExtensions.h"
#include "core/extensions/TransformExtensions.h"
#include "engine/Behaviour.h"
#include "engine/MeshFilter.h"
#include "engine/MeshRenderer.h"
#include "engine/Renderer.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"

namespace ql {

using engine::Bounds;
using engine::Vector3;

void BehaviourExtensions::SetEnabled(engine::Behaviour* behaviour, bool enabled) {
    // The alive test comes first, so Enabled() is read only on an object that passed it. An
    // unchanged state returns early and never reaches the setter.
    if (!engine::Object::IsAlive(behaviour) || behaviour->Enabled() == enabled)
        return;
    behaviour->SetEnabled(enabled);
}

void GameObjectExtensions::DestroySafe(engine::Object* obj) {
    if (!engine::Object::IsAlive(obj))
        return;
    engine::Object::Destroy(obj);
}

// Depth-first, parent before children. Inactive children are changed too, unlike in the renderer
// search below. The object itself must not be null.
void GameObjectExtensions::SetLayerRecursively(engine::GameObject* go, int layer) {
    go->SetLayer(layer);
    for (engine::Transform* child : go->transform()->Children()) {
        if (engine::GameObject* childObject = child->gameObject())
            SetLayerRecursively(childObject, layer);
    }
}

// Collects the renderers of obj and its active descendants, then lets the list overload merge
// them. An inactive obj yields an empty list, hence a zero-size box at its position.
Bounds GameObjectExtensions::GetMaxRendererBounds(engine::GameObject* obj) {
    if (!obj)
        return GetMaxRendererBounds(obj, nullptr);
    std::vector<engine::Renderer*> renderers;
    const std::function<void(engine::GameObject*)> collect = [&](engine::GameObject* go) {
        // An inactive object ends the descent here, so its whole subtree is left out.
        if (!go->ActiveInHierarchy())
            return;
        for (const auto& renderer : go->GetComponents<engine::Renderer>())
            renderers.push_back(renderer.get());
        for (engine::Transform* child : go->transform()->Children()) {
            if (engine::GameObject* childObject = child->gameObject())
                collect(childObject);
        }
    };
    collect(obj);
    return GetMaxRendererBounds(obj, &renderers);
}

Bounds GameObjectExtensions::GetMaxRendererBounds(engine::GameObject* obj,
                                                  const std::vector<engine::Renderer*>* renderers) {
    if (!obj || !renderers)
        return {};
    // With nothing to merge, the object's position still gives callers a usable centre.
    if (renderers->empty())
        return Bounds(obj->transform()->Position(), Vector3::Zero());
    // Seeding with the first renderer's box, not an empty one, keeps the world origin out of the
    // result.
    Bounds result = renderers->front()->GetBounds();
    for (std::size_t i = 1; i < renderers->size(); ++i)
        result.Encapsulate((*renderers)[i]->GetBounds());
    return result;
}

Bounds GameObjectExtensions::GetLocalBounds(engine::GameObject* obj,
                                            const std::vector<engine::MeshRenderer*>* renderers) {
    if (!obj || !renderers || renderers->empty())
        return {};
    // The box starts as a point at obj's local origin, so the result contains that origin as well:
    // under an identity transform, a mesh spanning x 2 to 4 gives x 0 to 4.
    Bounds result(Vector3::Zero(), Vector3::Zero());
    const engine::Matrix4x4 worldToLocal = obj->transform()->WorldToLocalMatrix();
    for (engine::MeshRenderer* renderer : *renderers) {
        auto filter = renderer->GetComponent<engine::MeshFilter>();
        if (!filter || !filter->SharedMesh())
            continue;
        // Applied right to left: mesh space to world, then world to obj's local space.
        const engine::Matrix4x4 m = worldToLocal * filter->transform()->LocalToWorldMatrix();
        const Bounds mesh = filter->SharedMesh()->GetBounds();
        const Vector3 c = m.MultiplyPoint3x4(mesh.center);
        const Vector3 s = m.MultiplyVector(mesh.Size());
        const Vector3 half = Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)) / 2;
        result.Encapsulate(c - half);
        result.Encapsulate(c + half);
    }
    return result;
}

void TransformExtensions::LookAtXZ(engine::Transform* transform, const Vector3& position) {
    const Vector3 from = transform->Position();
    const Vector3 d(position.x - from.x, 0, position.z - from.z);
    // FLT_TRUE_MIN is the smallest positive float, so this holds only when the squared length is
    // exactly zero, where there is no direction to normalize.
    if (d.SqrMagnitude() < FLT_TRUE_MIN)
        return;
    transform->SetRotation(engine::Quaternion::LookRotation(d.Normalized(), Vector3::Up()));
}

void TransformExtensions::CopyFrom(engine::Transform* transform, const engine::Transform* other) {
    transform->SetPositionAndRotation(other->Position(), other->Rotation());
    transform->SetLocalScale(other->LocalScale());
}

// Walks up from the transform, then joins the names in reverse. For A/B/C with root A the result
// is "B/C"; when transform is root it is empty. A root that is not an ancestor never stops the
// walk, so the path then begins at the topmost parent.
std::string TransformExtensions::GetPath(const engine::Transform* transform, const engine::Transform* root) {
    static std::string* builder = [] {
        auto* text = new std::string();
        text->reserve(1024);
        return text;
    }();
    builder->clear();
    std::vector<const engine::Transform*> chain;
    for (const engine::Transform* t = transform; t && t != root; t = t->Parent())
        chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!builder->empty())
            builder->push_back('/');
        builder->append((*it)->Name());
    }
    // Returned by value, so the caller's text survives the next call, which clears the buffer.
    return *builder;
}

// Null components and those without a transform are passed over; an empty list gives false.
bool TransformExtensions::IsChildOf(const engine::Transform* transform,
                                    const std::vector<engine::Component*>& behaviours) {
    return std::any_of(behaviours.begin(), behaviours.end(), [transform](const engine::Component* c) {
        return c && c->transform() && transform->IsChildOf(c->transform());
    });
}

bool TransformExtensions::IsDescendentOf(const engine::Transform* transform,
                                         const engine::Transform* ancestor) {
    if (!ancestor)
        return false;
    for (const engine::Transform* t = transform->Parent(); t; t = t->Parent()) {
        if (t == ancestor)
            return true;
    }
    return false;
}

void TransformExtensions::DestroyAllChildren(engine::Transform* transform) {
    // Counting down keeps the remaining indices valid even if a destroyed child leaves the list at
    // once: three children are visited as 2, 1, 0. The decrement inside the test also lets the
    // unsigned index stop cleanly at zero.
    for (std::size_t i = transform->ChildCount(); i-- > 0;) {
        GameObjectExtensions::DestroySafe(transform->GetChild(i)->gameObject());
    }
}

Vector3 TransformExtensions::GetScaledRight(const engine::Transform* transform) {
    return transform->LocalToWorldMatrix().MultiplyVector(Vector3::Right());
}

Vector3 TransformExtensions::GetScaledUp(const engine::Transform* transform) {
    return transform->LocalToWorldMatrix().MultiplyVector(Vector3::Up());
}

void TextureExtensions::FillSolidColor(engine::Texture2D* texture, const engine::Color& color) {
    FillSolidColor(texture, 0, 0, texture->Width(), texture->Height(), color);
}

// A zero or negative width or height writes nothing.
void TextureExtensions::FillSolidColor(engine::Texture2D* texture, int x, int y, int width, int height,
                                       const engine::Color& color) {
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j)
            texture->SetPixel(x + i, y + j, color);
    }
}

}  // namespace ql
